#pragma once
// What the monitor engine reports, as JSON: one object per decoded reading, error report, dropped
// station and port that cannot be opened, each on a line of its own. This is the one place where
// korvan-cli meets the engine's observer interface.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "monitor/monitor_hooks.hpp"
#include "monitor/monitor_state.hpp"
#include "traffic/bus_statistics.hpp"

namespace korvan::cli {

// Prints each report up to `limit` lines (none: no limit); each line is flushed at once so that a
// reader of the pipe sees it as it happens. Readings and events end with their "time" (ISO 8601,
// UTC, milliseconds) from `clockMs`, the milliseconds since 1970 of the line's clock.
class JsonLinePrinter : public monitor::MonitorObserver {
public:
    using ClockMs = std::function<std::int64_t()>;
    JsonLinePrinter(std::ostream& out, const monitor::MonitorState& state, std::optional<long> limit, ClockMs clockMs)
        : out_(out), state_(state), limit_(limit), clockMs_(std::move(clockMs)) {}

    bool full() const { return limit_ && printed_ >= *limit_; }

    void reading(const monitor::Reading& reading) override;
    void event(const monitor::Event& event) override;
    // One line per station of the run: its requests and errors (the debug line's counters),
    // whatever the limit.
    void stats(int stationCount);
    // One line per address the run talked to: the bus statistics, whatever the limit.
    void busStats(const traffic::BusStatistics& statistics);

private:
    void print(const std::string& line);

    std::ostream& out_;
    const monitor::MonitorState& state_;
    std::optional<long> limit_;
    ClockMs clockMs_;
    long printed_ = 0;
};

}  // namespace korvan::cli
