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

}  // namespace
}  // namespace korvan::rampsoak
