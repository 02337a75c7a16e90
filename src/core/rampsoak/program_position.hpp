#pragma once
// Where a running program is, from the time since it started: the program, its step and the time
// left in that step, following the cycles and links as the controller does.
#include <optional>

#include "rampsoak/program_set.hpp"

namespace korvan::rampsoak {

struct ProgramPosition {
    bool ended = false;  // the chain reached an end value: the controller holds
    int program = 0;
    int step = 0;
    int remainingMinutes = 0;
};

ProgramPosition PositionAt(const ProgramSet& set, int minutesSinceStart);

// Where on the chain's time axis (seconds from step 0 of the start program, as the curve draws it)
// a controller is that says it is in `step` of `program` with `remainingSeconds` left in it. The
// controller does not say which cycle it runs, so this is the first such place no earlier than
// `runSeconds` (how long it has been seen running) less a minute. None when the chain never comes
// there (the controller runs another set).
std::optional<double> ChainSecondsAt(const ProgramSet& set, int program, int step, int remainingSeconds, double runSeconds);

}  // namespace korvan::rampsoak
