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
                if (left < t) return {false, p, s, t - left};
                left -= t;
            }
        const int next = set.link(p);
        if (next < 0 || next >= shape.programs) return {true, p, last, 0};
        p = next;
    }
    return {true, p, 0, 0};
}

}  // namespace korvan::rampsoak
