/*
 * Maps a time since start to a place on the program chain by walking the programs, their cycles
 * and their steps in the same order as the curve, subtracting each step's time. PositionAt counts
 * minutes forward from the start program. ChainSecondsAt works the other way, summing seconds up
 * to a reported program and step. Both clamp header values the same way and bound their walks,
 * because a chain of zero-time steps or a loop would otherwise never stop.
 */
#include "rampsoak/program_position.hpp"

#include <algorithm>

namespace korvan::rampsoak {

ProgramPosition PositionAt(const ProgramSet& set, int minutesSinceStart) {
    const FamilyShape& shape = set.shape();
    int p = std::clamp(set.startProgram(), 0, shape.programs - 1);
    int left = std::max(minutesSinceStart, 0);
    // A chain of programs whose steps all take no time would never use up the minutes.
    for (int guard = 0; guard < 100000; ++guard) {
        const int last = std::clamp(set.lastStep(p), 0, shape.steps - 1);
        const int cycles = std::clamp(set.cycles(p), 0, kMaxCycles);
        for (int run = 0; run <= cycles; ++run)
            for (int s = 0; s <= last; ++s) {
                const int t = set.stepTime(p, s);
                // The first step with more time than is left holds the position: with steps of 10
                // and 20 minutes, 15 minutes since start is step 1 with 15 minutes left.
                if (left < t) return {false, p, s, t - left};
                left -= t;
            }
        const int next = set.link(p);
        // At an end link the controller holds at the last step with nothing left.
        if (next < 0 || next >= shape.programs) return {true, p, last, 0};
        p = next;
    }
    // When the guard runs out, the result is reported as ended at step 0 of the current program.
    return {true, p, 0, 0};
}

std::optional<double> ChainSecondsAt(const ProgramSet& set, int program, int step, int remainingSeconds, double runSeconds) {
    const FamilyShape& shape = set.shape();
    if (program < 0 || program >= shape.programs || step < 0 || step >= shape.steps) return std::nullopt;
    constexpr double kSlackSeconds = 60;
    constexpr long kMostSteps = 2'000'000;  // a chain of steps that take no time never moves on
    const double earliest = runSeconds - kSlackSeconds;
    double offset = 0;
    long walked = 0;
    int programsPast = 0;  // programs begun after `earliest` was passed: one whole loop finds any place
    int p = std::clamp(set.startProgram(), 0, shape.programs - 1);
    while (walked < kMostSteps) {
        // Once earliest is passed, the walk allows one more round over every program; past that,
        // the place is not on this chain.
        if (offset > earliest && ++programsPast > shape.programs) return std::nullopt;
        const int last = std::clamp(set.lastStep(p), 0, shape.steps - 1);
        const int cycles = std::clamp(set.cycles(p), 0, kMaxCycles);
        for (int run = 0; run <= cycles; ++run)
            for (int s = 0; s <= last; ++s, ++walked) {
                // Times are clamped to the allowed minutes before they are turned into seconds.
                const double t = 60.0 * std::clamp(set.stepTime(p, s), 0, kMaxStepMinutes);
                if (p == program && s == step) {
                    // Time already spent in the step: a 10-minute step starting at offset 600 s
                    // with 120 s left gives 600 + 600 - 120 = 1080 s.
                    const double at = offset + t - std::clamp<double>(remainingSeconds, 0, t);
                    // An earlier visit to the same step, such as a previous cycle, is passed over
                    // until one lies at or after earliest.
                    if (at >= earliest) return at;
                }
                offset += t;
            }
        const int next = set.link(p);
        if (next < 0 || next >= shape.programs) return std::nullopt;
        p = next;
    }
    return std::nullopt;
}

}  // namespace korvan::rampsoak
