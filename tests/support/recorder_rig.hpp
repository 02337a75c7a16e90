/*
 * Wires a recording engine to a virtual line rig through a port that can be made to fail, with
 * RecorderLog as its observer. The engine's time-of-day source reads the rig's clock. The log
 * reads the same clock to stamp completed and missed samples. Tests move time with runSamples,
 * which runs the clock until enough samples have completed.
 */
#pragma once
// The recording engine on a simulated line in virtual time, with an observer that keeps what the
// engine reported. The time of day follows the virtual clock from 10:00:00.000.
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/recorder_engine.hpp"
#include "support/line_rig.hpp"

namespace korvan::testing {

struct RecorderLog : recorder::RecorderObserver {
    std::vector<recorder::Sample> samples;
    std::vector<std::int64_t> completedAtMs;
    std::vector<std::string> failures;
    std::vector<int> dropped;
    std::vector<std::pair<std::int64_t, int>> missed;  // (time, status)
    int stopped = 0;
    // Keyed by sample first, so iteration goes sample by sample, then position by position. A
    // second value for the same pair overwrites the first.
    std::map<std::pair<std::uint64_t, int>, std::int16_t> values;  // (sample, position) -> value
    // Set by RecorderRig after the engine is made; sampleCompleted and sampleMissed dereference
    // it.
    platform::VirtualScheduler* clock = nullptr;

    void valueReceived(int position, std::uint64_t sample, std::int16_t value) override {
        values[{sample, position}] = value;
    }

    void requestFailed(int, int, const std::string& text) override { failures.push_back(text); }
    void addressDropped(int position, std::uint64_t) override { dropped.push_back(position); }
    void sampleCompleted(std::uint64_t number, const recorder::Sample& sample) override {
        // Sample numbers must run 0, 1, 2 and so on, with none skipped or repeated, since each
        // must equal the count kept so far.
        EXPECT_EQ(number, samples.size());
        samples.push_back(sample);
        completedAtMs.push_back(clock->nowMs());
    }
    void sampleMissed(int status) override { missed.emplace_back(clock->nowMs(), status); }
    void recordingStopped() override { ++stopped; }
};

inline recorder::TimeOfDay VirtualTimeOfDay(const platform::VirtualScheduler& clock) {
    // 10:00 is 36,000,000 ms. With the clock at 3,723,456 ms the total is 39,723,456, giving 11 h,
    // 2 min, 3 s and 456 ms. Hours wrap at 24.
    const std::int64_t ms = 10 * 3'600'000 + clock.nowMs();
    return {static_cast<int>(ms / 3'600'000 % 24), static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60),
            static_cast<int>(ms % 1000)};
}

// A port whose device can fail while open (an adapter pulled).
struct FailablePort : RecordingPort {
    using RecordingPort::RecordingPort;
    void fail(const std::string& why) { reportDeviceError(why); }
};

struct RecorderRig {
    explicit RecorderRig(std::string_view lineText)
        : rig(lineText), port(std::make_unique<FailablePort>(*rig.line, rig.clock, rig.config.framing)) {
        engine = std::make_unique<recorder::RecorderEngine>(rig.app, rig.clock, *port, rig.host,
                                                            [this] { return VirtualTimeOfDay(rig.clock); });
        engine->takePortEvents();
        engine->setObserver(&log);
        // The log must have the clock before any sample completes or is missed.
        log.clock = &rig.clock;
    }
    // A controller whose process value stays at `tenths`.
    sim::Controller& add(sim::Family family, int address, std::int16_t tenths) {
        sim::Controller& c = rig.add(family, address);
        // Speed 0 keeps the process value where it is set, so every sample reads `tenths`.
        c.setSpeed(0);
        // A negative `tenths` is stored as its 16-bit two's complement, for example -5 as 0xFFFB.
        c.setReg(sim::kRegProcessValue, static_cast<std::uint16_t>(tenths));
        return c;
    }
    bool runSamples(std::size_t n, std::int64_t limitMs = 600'000) {
        // n counts every sample since the rig started, not only new ones.
        return rig.runUntil([&] { return log.samples.size() >= n; }, limitMs);
    }

    // Members are built in order, rig then port then engine, and destroyed in reverse, so the
    // engine goes before the port and line it uses.
    VirtualLineRig rig;
    std::unique_ptr<FailablePort> port;
    RecorderLog log;
    std::unique_ptr<recorder::RecorderEngine> engine;
};

inline recorder::Addresses At(std::initializer_list<std::pair<int, int>> positionAddress) {
    recorder::Addresses a{};
    // Positions not named stay 0, and a repeated position keeps the last address. Each position
    // must lie within Addresses.
    for (auto [p, addr] : positionAddress) a[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(addr);
    return a;
}

}  // namespace korvan::testing
