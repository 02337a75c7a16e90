/*
 * Turns a station's state into a compact sample and keeps each station's samples in a ring that
 * grows to its capacity and then overwrites the oldest entry.
 */
#include "monitor/trend_history.hpp"

#include <algorithm>

namespace korvan::monitor {

int TrendSample::tenths() const {
    // The PV word is read as a signed 16-bit value and brought to tenths by its decimals: 1234
    // with 2 decimals means 12.34 and is returned as 123.
    const int v = static_cast<std::int16_t>(pv);
    switch (decimals) {
        case 0: return v * 10;
        case 1: return v;
        case 2: return v / 10;
        default: return v / 100;
    }
}

TrendSample TrendSample::Of(const StationState& s, std::int64_t nowMs) {
    TrendSample t;
    t.ms = nowMs;
    t.pv = static_cast<std::uint16_t>(s.processValue);
    // decimals is clamped to 0..3, so the default case in tenths means 3 decimals. Program, step
    // and remaining time saturate at their field's maximum and are filled in only when the
    // position is known.
    t.decimals = static_cast<std::uint8_t>(std::clamp(s.decimals, 0, 3));
    if (s.pvErrorCode != 0) t.flags |= kPvError;
    if (s.programActive != 0) {
        t.flags |= kProgramRuns;
        if (s.programPositionKnown) {
            t.flags |= kPositionKnown;
            t.program = static_cast<std::uint8_t>(std::min<std::uint16_t>(s.programPattern, 255));
            t.step = static_cast<std::uint8_t>(std::min<std::uint16_t>(s.programStep, 255));
            t.remainingSeconds = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.programRemainingSeconds, 0xFFFF));
        }
    }
    return t;
}

void TrendHistory::add(int station, const TrendSample& sample) {
    Ring& r = ring(station);
    // A capacity of 0 keeps nothing.
    if (capacity_ == 0) return;
    if (r.samples.size() < capacity_) {
        r.samples.push_back(sample);
        return;
    }
    r.samples[r.oldest] = sample;
    r.oldest = (r.oldest + 1) % capacity_;
}

void TrendHistory::clear(int station) {
    Ring& r = ring(station);
    r.samples.clear();
    r.oldest = 0;
}

std::size_t TrendHistory::size(int station) const { return ring(station).samples.size(); }

const TrendSample& TrendHistory::at(int station, std::size_t i) const {
    const Ring& r = ring(station);
    // Index 0 maps to oldest, so samples come out in age order whether or not the ring has
    // wrapped.
    return r.samples[(r.oldest + i) % r.samples.size()];
}

}  // namespace korvan::monitor
