/*
 * Waits for a serial device that failed while open to come back, then connects its stations again
 * at their old addresses. A failure event records the addresses of the connected stations. A timer
 * then calls the probe every kProbeIntervalMs until it succeeds. In automatic mode the stations
 * are connected at once; otherwise the offer callback is told once, and connectAgain waits for the
 * user.
 */
#include "monitor/reconnect.hpp"

namespace korvan::monitor {

LineReturn::LineReturn(MonitorEngine& engine, serial::Scheduler& scheduler, Probe probe)
    : engine_(engine), scheduler_(scheduler), probe_(std::move(probe)), subscription_(engine.subscribe(*this)) {}

LineReturn::~LineReturn() { scheduler_.cancel(timer_); }

void LineReturn::event(const Event& e) {
    if (e.kind != EventKind::PortFailed) return;
    // Told before the stations are dropped, so the engine still shows which were connected. An
    // open that fails while connecting again finds none, and the stations still wait.
    Lost lost{};
    bool any = false;
    for (int s = 0; s < kStationCount; ++s) {
        if (!engine_.state().connected(s)) continue;
        lost[static_cast<std::size_t>(s)] = engine_.state().stations[static_cast<std::size_t>(s)].stationAddress;
        any = true;
    }
    // A failure with no station connected, such as one while connecting again, keeps the earlier
    // list.
    if (any) {
        lost_ = lost;
        offered_ = false;
    }
    if (waiting()) watch();
}

void LineReturn::watch() {
    if (timer_ != 0) return;
    timer_ = scheduler_.schedule(kProbeIntervalMs, [this] {
        // Cleared first so probeNow can schedule the next check.
        timer_ = 0;
        probeNow();
    });
}

void LineReturn::probeNow() {
    if (!waiting()) return;
    if (!probe_()) {
        watch();
        return;
    }
    if (automatic_) {
        if (!connectAgain()) watch();
        return;
    }
    if (!offered_) {
        offered_ = true;
        if (offer_) offer_();
    }
}

bool LineReturn::connectAgain() {
    if (!waiting()) return true;
    const Lost lost = lost_;
    bool connected = false;
    for (int s = 0; s < kStationCount; ++s) {
        const auto& address = lost[static_cast<std::size_t>(s)];
        if (!address) continue;
        if (!engine_.state().connected(s)) {
            engine_.ComAddr0Change(s, *address);
            engine_.RunBt0Click(s);
        }
        connected = connected || engine_.state().connected(s);
    }
    // Success needs only one lost station to connect; otherwise the list stays for the next try.
    if (connected) {
        lost_ = {};
        offered_ = false;
    }
    return connected;
}

}  // namespace korvan::monitor
