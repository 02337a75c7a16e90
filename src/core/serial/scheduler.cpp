/*
 * Builds a repeating timer from one-shot scheduler callbacks: each firing schedules the next
 * before running the handler, and the pending callback's id, nonzero only while armed, is the
 * enabled flag.
 */
#include "serial/scheduler.hpp"

namespace korvan::serial {

IntervalTimer::IntervalTimer(Scheduler& scheduler, std::function<void()> onTimer)
    : scheduler_(scheduler), onTimer_(std::move(onTimer)) {}

IntervalTimer::~IntervalTimer() { setEnabled(false); }

void IntervalTimer::setInterval(std::int64_t ms) {
    // Zero or negative becomes 1 ms; while enabled, the count restarts from now.
    intervalMs_ = ms > 0 ? ms : 1;
    if (enabled()) {
        scheduler_.cancel(pending_);
        arm();
    }
}

void IntervalTimer::setEnabled(bool enabled) {
    if (enabled == this->enabled()) return;
    if (enabled) {
        arm();
    } else {
        scheduler_.cancel(pending_);
        pending_ = 0;
    }
}

void IntervalTimer::arm() {
    pending_ = scheduler_.schedule(intervalMs_, [this] {
        arm();  // re-arm first, so the handler may disable the timer
        onTimer_();
    });
}

}  // namespace korvan::serial
