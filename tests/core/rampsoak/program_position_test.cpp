// Where a running program is after some minutes: steps, cycles, links and the end.
#include <gtest/gtest.h>

#include "rampsoak/program_position.hpp"

namespace korvan::rampsoak {
namespace {

TEST(ProgramPosition, FollowsStepsCyclesLinksAndTheEnd) {
    ProgramSet set;
    set.family = ProgramFamily::Small;
    set.header[kHeaderStartProgram] = 2;
    set.lastStepRef(2) = 1;  // program 2: steps of 10 and 5 minutes, run twice, then program 0
    set.cyclesRef(2) = 1;
    set.linkRef(2) = 0;
    set.time[static_cast<std::size_t>(set.stepIndex(2, 0))] = 10;
    set.time[static_cast<std::size_t>(set.stepIndex(2, 1))] = 5;
    set.lastStepRef(0) = 0;  // program 0: one step of 60 minutes, then the end
    set.linkRef(0) = set.shape().endLink;
    set.time[0] = 60;
    const struct {
        int minutes;
        ProgramPosition at;
    } cases[] = {
        {0, {false, 2, 0, 10}},  {9, {false, 2, 0, 1}},  {10, {false, 2, 1, 5}}, {15, {false, 2, 0, 10}},  // second run
        {29, {false, 2, 1, 1}},  {30, {false, 0, 0, 60}}, {89, {false, 0, 0, 1}}, {90, {true, 0, 0, 0}},
        {-5, {false, 2, 0, 10}},
    };
    for (const auto& c : cases) {
        const ProgramPosition at = PositionAt(set, c.minutes);
        EXPECT_EQ(at.ended, c.at.ended) << c.minutes;
        EXPECT_EQ(at.program, c.at.program) << c.minutes;
        EXPECT_EQ(at.step, c.at.step) << c.minutes;
        EXPECT_EQ(at.remainingMinutes, c.at.remainingMinutes) << c.minutes;
    }
    // A chain that loops on programs without time ends the walk instead of spinning.
    ProgramSet empty;
    empty.linkRef(0) = 0;
    EXPECT_TRUE(PositionAt(empty, 5).ended);
}

// The controller says program, step and time left, never which cycle: the place on the chain is
// the first that fits how long the program has been seen running.
TEST(ProgramPosition, ChainPlaceOfTheControllersWordIsTheFirstThatFitsTheRunSeen) {
    ProgramSet set;
    set.family = ProgramFamily::Large;
    set.header[kHeaderStartProgram] = 3;
    set.lastStepRef(3) = 1;  // program 3: 10 and 5 minutes, run three times, then program 7
    set.cyclesRef(3) = 2;
    set.linkRef(3) = 7;
    set.time[static_cast<std::size_t>(set.stepIndex(3, 0))] = 10;
    set.time[static_cast<std::size_t>(set.stepIndex(3, 1))] = 5;
    set.lastStepRef(7) = 0;  // program 7: one step of 20 minutes, back to program 3
    set.linkRef(7) = 3;
    set.time[static_cast<std::size_t>(set.stepIndex(7, 0))] = 20;
    const struct {
        int program, step, remaining;
        double runSeconds;
        std::optional<double> at;
    } cases[] = {
        {3, 0, 600, 0, 0},                // just begun
        {3, 1, 60, 0, 840},               // 10 + 4 minutes in
        {3, 1, 60, 700, 840},             // seen for less than that: still the first cycle
        {3, 1, 60, 1000, 1740},           // seen running longer: the second cycle
        {3, 0, 300, 2150, 2100},          // the third cycle, within the minute of slack
        {7, 0, 1200, 0, 2700},            // program 7 comes after three runs of 45 minutes
        {3, 0, 600, 3000, 3900},          // round the loop: program 3 again after program 7
        {3, 0, 9999, 0, 0},               // more time left than the step has: its beginning
        {5, 0, 60, 0, std::nullopt},      // never on the chain (the controller runs another set)
        {16, 0, 60, 0, std::nullopt},     // no such program
        {3, 16, 60, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.program << "/" << c.step << " " << c.remaining << "s left, seen " << c.runSeconds << "s");
        EXPECT_EQ(ChainSecondsAt(set, c.program, c.step, c.remaining, c.runSeconds), c.at);
    }
    // A chain that ends is not passed again; a loop of steps without time ends the walk.
    set.linkRef(7) = set.shape().endLink;
    EXPECT_EQ(ChainSecondsAt(set, 3, 0, 600, 3000), std::nullopt);
    ProgramSet empty;
    empty.linkRef(0) = 0;
    EXPECT_EQ(ChainSecondsAt(empty, 0, 0, 0, 600), std::nullopt);
}

}  // namespace
}  // namespace korvan::rampsoak
