#pragma once
// The line coming back: after the device failed while open (an adapter pulled), the monitor
// watches for it to appear again and connects the stations that were connected, with the same
// addresses. By itself (korvan-cli monitor --reconnect) or on the user's word: `offer` is told
// once when the device is there again and connectAgain() does it (a button in a window).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "monitor/monitor_engine.hpp"
#include "serial/scheduler.hpp"

namespace korvan::monitor {

// The question a window asks when the device is back.
inline constexpr const char* kLineBackText = "串行设备已重新接上, 是否重新联机?";

class LineReturn : public MonitorObserver {
public:
    // Whether the device can be opened again (its path, or its /dev/serial/by-id name, is there).
    using Probe = std::function<bool()>;
    static constexpr std::int64_t kProbeIntervalMs = 500;

    LineReturn(MonitorEngine& engine, serial::Scheduler& scheduler, Probe probe);
    ~LineReturn() override;
    LineReturn(const LineReturn&) = delete;
    LineReturn& operator=(const LineReturn&) = delete;

    // On: connect as soon as the device is back. Off: call `offer` and wait for connectAgain().
    void setAutomatic(bool on) { automatic_ = on; }
    void setOffer(std::function<void()> offer) { offer_ = std::move(offer); }

    // Connects the stations lost with the device; false when the port could not be opened (the
    // engine has said why) and the watch goes on.
    bool connectAgain();
    // The device failed and its stations wait to be connected again.
    bool waiting() const { return lost_ != Lost{}; }
    bool offered() const { return offered_; }

    void event(const Event& e) override;

private:
    using Lost = std::array<std::optional<int>, kStationCount>;  // address per station tag
    void watch();
    void probeNow();

    MonitorEngine& engine_;
    serial::Scheduler& scheduler_;
    Probe probe_;
    Subscription subscription_;
    bool automatic_ = false;
    std::function<void()> offer_;
    Lost lost_{};
    bool offered_ = false;
    serial::TimerId timer_ = 0;
};

}  // namespace korvan::monitor
