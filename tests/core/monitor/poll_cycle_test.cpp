// The monitor's poll cycle and error rules as pure functions: tables of where the cycle stands and
// where it goes next, and of errors in a row and what follows from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/error_rules.hpp"
#include "monitor/poll_cycle.hpp"

namespace korvan::monitor {
namespace {

using Effects = std::vector<CycleEffect>;

// One transition: the state before AdvancePoll, then the station and step it must move to and the
// effects it must report, compared in order.
struct CycleCase {
    const char* name;
    CycleState from;
    int station;  // where the cycle goes
    int step;
    Effects effects;
};

// Stations 0 and 2 connected, 0 selected.
CycleState TwoStations(int polled, int step) {
    // Stations sit in slots 0 and 2 of four, so a move on from 0 must skip slot 1.
    CycleState s;
    s.connectedCount = 2;
    s.selectedStation = 0;
    s.polledStation = polled;
    s.pollStep = step;
    s.connected = {true, false, true, false};
    return s;
}

// Applies one change to a copy of the state, so a row can differ from TwoStations in a single
// field.
template <typename F>
CycleState With(CycleState s, F change) {
    change(s);
    return s;
}

// Traced: step 3 goes from station 0 to station 2, then wraps to station 0 at step 4. Step 8 is
// polled only at a station with programActive; otherwise step 7 passes to 9. Step 10 goes to 15
// with panelRefresh and back to 2 without it. Step 19 ends the common parameters unless the
// factory view or an RX7 carries on.
const CycleCase kCycleCases[] = {
    {"IdentificationThenDecimals", TwoStations(0, 0), 0, 1, {}},
    {"DecimalsThenFirstStatusStepAtTheFirstStation", TwoStations(0, 1), 0, 2, {}},
    {"StatusStepGoesToTheNextConnectedStation", TwoStations(0, 3), 2, 3, {}},
    {"LastStationMovesToTheNextStep", TwoStations(2, 3), 0, 4, {}},
    {"ProgramStepSkippedWithoutARunningProgram", TwoStations(2, 7), 0, 9, {}},
    {"ProgramStepOnlyForTheStationThatRunsOne",
     With(TwoStations(2, 7), [](CycleState& s) { s.programActive[2] = true; }), 2, 8, {}},
    {"EndOfStatusLoopReadsTheSelectedParameters",
     With(TwoStations(2, 10), [](CycleState& s) { s.panelRefresh = true; }), 0, 15, {CycleEffect::LampParametersOnSelected}},
    {"EndOfStatusLoopWithoutRefreshStartsAgain", TwoStations(2, 10), 0, 2, {}},
    {"RestrictedRx5ShowsItsLimitedPanels",
     With(TwoStations(2, 10), [](CycleState& s) { s.selectedRestricted = true; }), 0, 2,
     {CycleEffect::LimitedPanels, CycleEffect::ShowParameterPanel}},
    {"ParameterStepsGoOn", TwoStations(0, 16), 0, 17, {}},
    {"CommonParametersEndAt19", TwoStations(0, 19), 0, 2, {CycleEffect::LampGoodOnSelected}},
    {"EngineeringViewGoesOnToTheFactorySteps",
     With(TwoStations(0, 19), [](CycleState& s) { s.factoryView = true; }), 0, 25, {CycleEffect::LampFactoryOnSelected}},
    {"Rx7ReadsOnTo32", With(TwoStations(0, 19), [](CycleState& s) { s.selectedRx7 = true; }), 0, 20, {}},
    {"Rx7EndsAt32", With(TwoStations(0, 32), [](CycleState& s) { s.selectedRx7 = true; }), 0, 2,
     {CycleEffect::LampGoodOnSelected}},
    {"RestartAtTheSelectedStationIdentifiesIt",
     With(TwoStations(2, 5), [](CycleState& s) { s.restartAtSelected = true; }), 0, 0, {}},
    {"APendingIdentificationComesFirst",
     With(TwoStations(0, 3), [](CycleState& s) { s.identifyPending[2] = true; }), 2, 0, {}},
};

class NextPollStep : public ::testing::TestWithParam<CycleCase> {};

TEST_P(NextPollStep, MovesToTheNextStationAndStep) {
    const CycleCase& c = GetParam();
    const CycleMove move = AdvancePoll(c.from);
    EXPECT_EQ(move.state.polledStation, c.station);
    EXPECT_EQ(move.state.pollStep, c.step);
    EXPECT_EQ(move.effects, c.effects);
}

// Each instance is named after its row, so row names must stay letters and digits.
INSTANTIATE_TEST_SUITE_P(Steps, NextPollStep, ::testing::ValuesIn(kCycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PollCycle, FlagsItConsumes) {
    // The factory steps need the unlock first; an identification of the selected station reads
    // its parameters again.
    CycleState s = With(TwoStations(0, 19), [](CycleState& x) { x.factoryView = true; });
    // Entering the factory steps leaves factoryUnlockPending set until unlockDone is true.
    EXPECT_TRUE(AdvancePoll(s).state.factoryUnlockPending);
    s.unlockDone = true;
    EXPECT_FALSE(AdvancePoll(s).state.factoryUnlockPending);

    s = With(TwoStations(2, 5), [](CycleState& x) { x.restartAtSelected = true; });
    // A restart at the selected station clears restartAtSelected and that station's
    // identifyPending, and sets panelRefresh so its parameters are read again.
    const CycleMove move = AdvancePoll(s);
    EXPECT_FALSE(move.state.restartAtSelected);
    EXPECT_FALSE(move.state.identifyPending[0]);
    EXPECT_TRUE(move.state.panelRefresh);
}

TEST(PollCycle, NoConnectedStationEndsPolling) {
    CycleState s = TwoStations(2, 4);
    s.connected = {};
    // With every slot false, the move recounts connectedCount as 0 and sends polling back to
    // station 0, whatever the old count said.
    const CycleMove move = AdvancePoll(s);
    EXPECT_EQ(move.state.connectedCount, 0);
    EXPECT_EQ(move.state.polledStation, 0);
}

// ---- error rules --------------------------------------------------------------------------------

TEST(ErrorRules, FourthExceptionOrTimeOutInARowDecides) {
    const ReplyError timeout{ErrorState::Timeout, 0, 0};
    // 0x83 and 0x86 are Modbus exception replies to a read (function 3) and a write (function 6).
    const ReplyError readRefused{ErrorState::Exception, 0x83, 2};
    const ReplyError writeRefused{ErrorState::Exception, 0x86, 3};
    const ReplyError badCheck{ErrorState::Check, 0, 0};
    struct Row {
        std::vector<ReplyError> errors;
        ErrorConsequence last;
    };
    // Only four of one kind in a row decide. Any other error or an empty ReplyError between them
    // starts the run again, and refused reads and refused writes are counted apart, so two of each
    // gives nothing.
    const Row rows[] = {
        {{timeout, timeout, timeout}, ErrorConsequence::None},
        {{timeout, timeout, timeout, timeout}, ErrorConsequence::DropStation},
        {{timeout, timeout, badCheck, timeout, timeout}, ErrorConsequence::None},  // not in a row
        {{timeout, timeout, {}, timeout, timeout}, ErrorConsequence::None},
        {{readRefused, readRefused, readRefused, readRefused}, ErrorConsequence::GiveUpWork},
        {{writeRefused, writeRefused, writeRefused, writeRefused}, ErrorConsequence::GiveUpWork},
        {{readRefused, readRefused, {}, readRefused, readRefused}, ErrorConsequence::None},
        {{readRefused, readRefused, writeRefused, writeRefused}, ErrorConsequence::None},
    };
    for (const Row& row : rows) {
        // Fresh counters for each row, and only the consequence of the row's last error is
        // checked.
        ErrorCounters counters;
        ErrorConsequence last = ErrorConsequence::None;
        for (const ReplyError& e : row.errors) last = counters.count(e);
        EXPECT_EQ(last, row.last) << row.errors.size();
    }
}

// Each error's status-line text and the code scripts match instead.
TEST(ErrorRules, TextsOfTheStatusLineAndTheirCodes) {
    struct Row {
        ReplyError error;
        const char* text;
        const char* code;
    };
    // An empty error gives empty text and code. Exception code 2 gets the read text under 0x83 and
    // the write text under 0xE8, while 0x45 falls to other-function.
    const Row rows[] = {
        {{}, "", ""},
        {{ErrorState::Format, 0, 0}, "接收资料中格式错误 !!!", "format"},
        {{ErrorState::Check, 0, 0}, "接收资料中检查码错误 !!!", "bad-check"},
        {{ErrorState::Timeout, 0, 0}, "接收资料愈时", "timeout"},
        {{ErrorState::Echo, 0, 0}, "写入资料比对错误 !!!", "echo-mismatch"},
        {{ErrorState::WrongAddress, 0, 0}, "功能地址错误", "wrong-address"},
        {{ErrorState::Exception, 0x83, 2}, "读取错误 : 非法功能地址 !!!", "exception"},
        {{ErrorState::Exception, 0xE8, 2}, "写入错误 : 非法功能地址 !!!", "exception"},
        {{ErrorState::Exception, 0x45, 0}, "未知的指令   !!!", "other-function"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ErrorText(row.error), row.text) << row.code;
        EXPECT_EQ(ErrorCode(row.error), row.code) << row.text;
    }
}

TEST(ErrorRules, AWriteAnsweredByAnythingButItsEchoOrRefusalIsAnEchoMismatch) {
    // When a write is awaited, a reply of another function is an echo mismatch; otherwise the same
    // reply is an exception carrying that function and code 0.
    serial::ExchangeResult r;
    r.outcome = serial::Outcome::OtherFunction;
    r.function = 0x03;
    EXPECT_EQ(ErrorOf(r, true), (ReplyError{ErrorState::Echo, 0, 0}));
    EXPECT_EQ(ErrorOf(r, false), (ReplyError{ErrorState::Exception, 0x03, 0}));
    // A real exception to a write keeps its function and code rather than becoming an echo
    // mismatch.
    r.outcome = serial::Outcome::Exception;
    r.function = 0x86;
    r.exceptionCode = 3;
    EXPECT_EQ(ErrorOf(r, true), (ReplyError{ErrorState::Exception, 0x86, 3}));
}

}  // namespace
}  // namespace korvan::monitor
