#pragma once
// Where a running program is, from the time since it started: the program, its step and the time
// left in that step, following the cycles and links as the controller does.
#include "rampsoak/program_set.hpp"

namespace korvan::rampsoak {

struct ProgramPosition {
    bool ended = false;  // the chain reached an end value: the controller holds
    int program = 0;
    int step = 0;
    int remainingMinutes = 0;
};

ProgramPosition PositionAt(const ProgramSet& set, int minutesSinceStart);

}  // namespace korvan::rampsoak
