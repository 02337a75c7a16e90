#pragma once
// The process value of every connected station once a second, kept for a day: the trend graph
// takes its samples, and the program editor draws a running program's PV from them, so that the
// editor opened in the middle of a program still shows the PV since korvan first saw it run. Each
// sample also says whether the station ran a program then and where the controller said it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "monitor/monitor_state.hpp"

namespace korvan::monitor {

struct TrendSample {
    static constexpr std::uint8_t kProgramRuns = 1;    // the station's program-active word was set
    static constexpr std::uint8_t kPositionKnown = 2;  // program, step and remaining time are the controller's
    static constexpr std::uint8_t kPvError = 4;        // the PV word is an error code, not a value

    std::int64_t ms = 0;                 // the monitor's clock
    std::uint16_t pv = 0;                // the PV word as read
    std::uint16_t remainingSeconds = 0;  // in the present step
    std::uint8_t decimals = 0;
    std::uint8_t program = 0;
    std::uint8_t step = 0;
    std::uint8_t flags = 0;

    bool programRuns() const { return (flags & kProgramRuns) != 0; }
    bool positionKnown() const { return (flags & kPositionKnown) != 0; }
    // The PV in tenths of the display unit, as program set points are.
    int tenths() const;
    // What station `s` shows at `nowMs`.
    static TrendSample Of(const StationState& s, std::int64_t nowMs);
};

class TrendHistory {
public:
    static constexpr std::size_t kDay = 24 * 3600;
    explicit TrendHistory(std::size_t capacity = kDay) : capacity_(capacity) {}

    // Beyond the capacity the oldest sample goes.
    void add(int station, const TrendSample& sample);
    void clear(int station);
    std::size_t size(int station) const;
    // Sample i of the station, 0 the oldest kept.
    const TrendSample& at(int station, std::size_t i) const;

private:
    struct Ring {
        std::vector<TrendSample> samples;  // grows to the capacity, then wraps at `oldest`
        std::size_t oldest = 0;
    };
    Ring& ring(int s) { return rings_[static_cast<std::size_t>(s) % rings_.size()]; }
    const Ring& ring(int s) const { return rings_[static_cast<std::size_t>(s) % rings_.size()]; }

    std::size_t capacity_;
    std::array<Ring, kStationCount> rings_;
};

}  // namespace korvan::monitor
