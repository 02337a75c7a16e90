// The poll cycle against simulated controllers on a virtual line, in ASCII and RTU framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/monitor_rig.hpp"

namespace korvan::monitortest {
namespace {

using monitor::EventKind;
using monitor::kNoStation;

// Line texts read as baud, data bits, parity, stop bits, then framing.
constexpr const char* kAscii = "9600,7,E,1,ASCII";
// 38400 baud is left out on the simulated line: its RTU frame end (3.5 characters, under 1 ms)
// is rounded to whole milliseconds there and cuts requests apart. The scripted port covers 38400.
constexpr const char* kRtu = "19200,8,N,1,RTU";

// A request reduced to function, start register and count. Blocks takes the count from the
// request's value field, so the identification appears as 0x67:0x12x3.
struct Block {
    int function, reg, count;
    friend bool operator==(const Block&, const Block&) = default;
};
// Function and register in hex, count in decimal: a read of four words at 0x4728 prints as
// "3:4728x4".
std::ostream& operator<<(std::ostream& os, const Block& b) {
    return os << std::hex << b.function << ":" << b.reg << "x" << std::dec << b.count;
}
std::vector<Block> Blocks(const std::vector<Request>& requests, std::size_t from = 0) {
    std::vector<Block> out;
    for (std::size_t i = from; i < requests.size(); ++i)
        out.push_back({requests[i].function, requests[i].reg, requests[i].value});
    return out;
}

// What one station's first cycle reads: identification, step 1, the status loop (no step 8
// without a program), the parameter steps the first connection asks for, then the loop again.
struct FamilyCycle {
    const char* name;
    sim::Family family;
    // When set, the controller is protected before it is connected, so its first cycle already
    // uses the reduced blocks.
    bool restricted;
    // The model code letter the identification must produce for this family.
    std::uint8_t model;
    std::vector<Block> blocks;
};

// The identification, sent to each newly connected station before anything else.
const Block kIdent{0x67, 0x0012, 3};

// Index 1 is step 1, which differs by family: 0x470F×2 on RX1, 0x4724×2 on RX2 and RX7, 0x4751×1
// on RX5. Index 10 is where the parameter steps start, at 0x4731 on RX1 and 0x4720 elsewhere. The
// restricted RX5 has neither there.
const FamilyCycle kCycles[] = {
    {"RX1", sim::Family::RX1, false, 'A',
     {kIdent, {3, 0x470F, 2}, {3, 0x4728, 4}, {3, 0x4700, 2}, {3, 0x4718, 8}, {3, 0x4700, 2}, {3, 0x471C, 3},
      {3, 0x4733, 1}, {3, 0x4700, 2}, {3, 0x4700, 1},
      {3, 0x4731, 1}, {3, 0x4710, 8}, {3, 0x4718, 8}, {3, 0x4708, 8}, {3, 0x4701, 7},
      {3, 0x4728, 4}, {3, 0x4700, 2}, {3, 0x4718, 8}, {3, 0x4700, 2}, {3, 0x471C, 3}, {3, 0x4733, 1},
      {3, 0x4700, 2}, {3, 0x4700, 1}, {3, 0x4728, 4}}},
    {"RX2", sim::Family::RX2, false, 'B',
     {kIdent, {3, 0x4724, 2}, {3, 0x4717, 4}, {3, 0x4700, 4}, {3, 0x4728, 8}, {3, 0x4700, 4}, {3, 0x4723, 7},
      {3, 0x4751, 1}, {3, 0x4700, 2}, {3, 0x4700, 1},
      {3, 0x4720, 8}, {3, 0x4710, 8}, {3, 0x4718, 8}, {3, 0x4708, 8}, {3, 0x4701, 7},
      {3, 0x4717, 4}, {3, 0x4700, 4}, {3, 0x4728, 8}, {3, 0x4700, 4}, {3, 0x4723, 7}, {3, 0x4751, 1},
      {3, 0x4700, 2}, {3, 0x4700, 1}, {3, 0x4717, 4}}},
    {"RX5", sim::Family::RX5, false, 'C',
     {kIdent, {3, 0x4751, 1}, {3, 0x471A, 6}, {3, 0x4700, 4}, {3, 0x4728, 8}, {3, 0x4700, 4}, {3, 0x4723, 6},
      {3, 0x4751, 1}, {3, 0x4700, 2}, {3, 0x4700, 1},
      {3, 0x4720, 8}, {3, 0x4710, 8}, {3, 0x4718, 8}, {3, 0x4708, 8}, {3, 0x4701, 7},
      {3, 0x471A, 6}, {3, 0x4700, 4}}},
    // A protected RX5 is read with the reduced blocks and never enters the parameter steps.
    {"RX5 restricted", sim::Family::RX5, true, 'C',
     {kIdent, {3, 0x4751, 1}, {3, 0x4728, 1}, {3, 0x4700, 2}, {3, 0x4728, 1}, {3, 0x4700, 2}, {3, 0x4728, 1},
      {3, 0x4751, 1}, {3, 0x4700, 2}, {3, 0x4700, 1},
      {3, 0x4728, 1}, {3, 0x4700, 2}, {3, 0x4728, 1}, {3, 0x4700, 2}, {3, 0x4728, 1}, {3, 0x4751, 1},
      {3, 0x4700, 2}, {3, 0x4700, 1}, {3, 0x4728, 1}}},
    {"RX7", sim::Family::RX7, false, 'G',
     {kIdent, {3, 0x4724, 2}, {3, 0x4717, 4}, {3, 0x4700, 4}, {3, 0x4728, 8}, {3, 0x4700, 4}, {3, 0x4723, 7},
      {3, 0x11B0, 7}, {3, 0x1182, 8}, {3, 0x118B, 1},
      {3, 0x4720, 8}, {3, 0x4710, 8}, {3, 0x4718, 8}, {3, 0x4708, 8}, {3, 0x4701, 7}, {3, 0x1108, 6},
      {3, 0x1116, 6}, {3, 0x1120, 8}, {3, 0x1100, 8}, {3, 0x4756, 1}, {3, 0x4730, 7}, {3, 0x4737, 2},
      {3, 0x1128, 8}, {3, 0x4760, 8}, {3, 0x1180, 1}, {3, 0x111C, 3}, {3, 0x110E, 7}, {3, 0x475F, 1},
      {3, 0x4717, 4}, {3, 0x4700, 4}, {3, 0x4728, 8}, {3, 0x4700, 4}, {3, 0x4723, 7}, {3, 0x11B0, 7},
      {3, 0x1182, 8}, {3, 0x118B, 1}, {3, 0x4717, 4}}},
};

// Records what the engine hands to the parameter decoders.
struct CountingHooks : monitor::MonitorHooks {
    // Step numbers in the order the engine hands them over.
    std::vector<int> parameterSteps;
    // Calls of limitedPanels.
    int limited = 0;
    // Calls of securityChanged.
    int security = 0;
    void parameterStep(int step, int, std::span<const std::uint16_t>) override { parameterSteps.push_back(step); }
    void limitedPanels(int) override { ++limited; }
    void securityChanged(int) override { ++security; }
};

// Each family row runs under both framings, giving 5 × 2 = 10 instances.
class CycleTest : public ::testing::TestWithParam<std::tuple<FamilyCycle, const char*>> {};

TEST_P(CycleTest, OrderOfTheCycleAndWhatEachStepReads) {
    const auto& [cycle, lineText] = GetParam();
    LineRig rig(lineText);
    sim::Controller& c = rig.add(cycle.family, 7);
    // A stopped controller keeps PV at the ambient 25.0, so the shown texts are known.
    c.setReg(cycle.family == sim::Family::RX1 ? 0x4719 : 0x4723, 0);
    // Protection is set before connecting, so the engine sees the protected state from the first
    // read.
    if (cycle.restricted) c.setProtection(2, 0);
    CountingHooks hooks;
    rig.engine->setHooks(&hooks);

    rig.connect(0, 7);  // sends the identification at once
    // The identification is already out after connect, so blocks.size() - 1 more requests complete
    // the expected list.
    ASSERT_TRUE(rig.runRequests(cycle.blocks.size() - 1));
    EXPECT_EQ(Blocks(rig.port->requests), cycle.blocks);
    // Every request goes to address 7, the station's only address.
    for (const Request& r : rig.port->requests) EXPECT_EQ(r.address, 7);

    const auto& station = rig.state().stations[0];
    EXPECT_EQ(station.modelCode, cycle.model);
    // With one decimal, the simulator's values show as 25.0 and 100.0 in both the station row and
    // the big display.
    EXPECT_EQ(station.decimals, 1);
    EXPECT_EQ(rig.text("PV0"), "25.0");
    EXPECT_EQ(rig.text("SV0"), "100.0");
    EXPECT_EQ(rig.text("PVDisp"), "25.0");
    EXPECT_EQ(rig.text("SVDisp"), "100.0");
    EXPECT_EQ(station.errorCount, 0u);
    // execCount counts every request sent to the station, the identification included. With one
    // station it equals the port's total.
    EXPECT_EQ(station.execCount, rig.port->requests.size());
    EXPECT_EQ(rig.text("ExecCnt0"), std::to_string(rig.port->requests.size()));
    EXPECT_EQ(rig.observer.count(EventKind::Error), 0);

    // Readings are published per station, and the last one comes from the final status step in the
    // list.
    ASSERT_FALSE(rig.observer.readings.empty());
    const monitor::Reading& last = rig.observer.readings.back();
    EXPECT_EQ(last.station, 0);
    EXPECT_EQ(last.address, 7);
    EXPECT_EQ(last.modelCode, cycle.model);
    EXPECT_EQ(last.pv, "25.0");
    EXPECT_EQ(last.sv, "100.0");
    EXPECT_FALSE(last.error.has_value());
    // The parameter steps go to their decoders; a restricted RX5 gets its limited panels instead.
    std::vector<int> parameterSteps;
    for (std::size_t i = 0; i < cycle.blocks.size(); ++i) {
        const int reg = cycle.blocks[i].reg;
        // The first parameter block at index 10 or later marks the start of the parameter steps.
        // From there, RX7 reads 18 blocks, steps 15 to 32 (0x4720 through 0x475F), and RX1, RX2
        // and RX5 read 5 blocks, steps 15 to 19. The restricted row has no such block, so it
        // expects no steps.
        if (i >= 10 && (reg == 0x4720 || reg == 0x4731)) {
            const int last = cycle.family == sim::Family::RX7 ? 32 : 19;
            for (int step = 15; step <= last; ++step) parameterSteps.push_back(step);
            break;
        }
    }
    EXPECT_EQ(hooks.parameterSteps, parameterSteps);
    if (cycle.restricted) {
        // A restricted station publishes no output state. The limited panels are shown instead,
        // and ParaPL becomes visible.
        EXPECT_FALSE(last.out1.has_value());
        EXPECT_EQ(hooks.limited, 2);
        EXPECT_TRUE(rig.control("ParaPL").visible);
    } else {
        EXPECT_EQ(hooks.limited, 0);
    }
    // The RX5 protection state comes with every read of 0x4751 (steps 1 and 7).
    const auto protectionReads = std::count(cycle.blocks.begin(), cycle.blocks.end(), Block{3, 0x4751, 1});
    // Unrestricted RX5 reads 0x4751 twice (indexes 1 and 7) and the restricted one three times (1,
    // 7, 15), so securityChanged is expected 2 or 3 times. Other families expect 0.
    EXPECT_EQ(hooks.security, cycle.family == sim::Family::RX5 ? protectionReads : 0);
}

std::string CycleName(const ::testing::TestParamInfo<CycleTest::ParamType>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    // "RX5 restricted" with "9600,7,E,1,ASCII" becomes "RX5_restricted_9600_7_E_1_ASCII", a valid
    // test name.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Families, CycleTest,
                         ::testing::Combine(::testing::ValuesIn(kCycles), ::testing::Values(kAscii, kRtu)), CycleName);

TEST(EngineConnect, FirstStationOpensThePortAndIdentifiesAtOnce) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    // Before the first connect the port is closed and the FILE menu is disabled.
    EXPECT_FALSE(rig.engine->portOpen());
    EXPECT_FALSE(rig.control("FILE1").enabled);

    rig.connect(0, 1);
    EXPECT_TRUE(rig.engine->portOpen());
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerMonitor);
    ASSERT_EQ(rig.port->requests.size(), 1u);
    // The identification leaves at time 0, inside connect itself, without waiting for the poll
    // timer.
    EXPECT_EQ(rig.port->requests[0].atMs, 0);
    EXPECT_EQ(rig.port->requests[0].function, 0x67);
    // The poll timer starts only once a station is connected.
    EXPECT_TRUE(rig.engine->timer1().enabled());
    for (const char* menu : {"FILE1", "PARAMETER1", "VIEW1"}) EXPECT_TRUE(rig.control(menu).enabled) << menu;
    EXPECT_EQ(rig.text("RunBt0"), "取消联机");
    EXPECT_EQ(rig.text("Device01"), "监控机台 1 (联机中)");
    EXPECT_EQ(rig.control("Adr0Lb").color, ui::colors::kSkyBlue);
    EXPECT_EQ(rig.control("SelPanel0").color, ui::colors::kYellow);
    EXPECT_EQ(rig.state().selectedStation, 0);
    // The identification already counts as one executed request.
    EXPECT_EQ(rig.state().stations[0].execCount, 1u);
}

TEST(EngineConnect, SecondStationWaitsForTheCycleAndIsIdentifiedThere) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.add(sim::Family::RX7, 2);
    rig.connect(0, 1);
    // After four requests station 0's next request is in flight, so the second connect cannot send
    // anything.
    ASSERT_TRUE(rig.runRequests(4));
    ASSERT_TRUE(rig.state().requestBusy);
    const std::size_t before = rig.port->requests.size();
    rig.connect(1, 2);
    EXPECT_EQ(rig.port->requests.size(), before);  // nothing sent at once
    EXPECT_EQ(rig.state().selectedStation, 0);

    // The second station's identification goes out only when the cycle reaches it. `first` indexes
    // that request.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port->requests.back().address == 2; }, 10000));
    const std::size_t first = rig.port->requests.size() - 1;
    ASSERT_TRUE(rig.runRequests(3));
    const auto& r = rig.port->requests;
    const std::vector<Block> blocks = Blocks(r, first);
    EXPECT_EQ(blocks[0], kIdent);
    // Right after its identification the new station gets its step 1.
    EXPECT_EQ(blocks[1], (Block{3, 0x4724, 2}));
    // After identification the status loop starts again at step 2 with station 0.
    EXPECT_EQ(r[first + 2].address, 1);
    EXPECT_EQ(blocks[2], (Block{3, 0x4717, 4}));
    EXPECT_EQ(r[first + 3].address, 2);
    EXPECT_EQ(rig.state().stations[1].modelCode, 'G');
}

// Each status step goes to every connected station before the next step begins.
TEST(EngineCycle, StatusStepsAlternateBetweenStationsAndStep8OnlyForRunningPrograms) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    sim::Controller& running = rig.add(sim::Family::RX2, 2);
    running.setProgramActive(true);
    rig.connect(0, 1);
    rig.connect(1, 2);
    // Run past both identifications and the first parameter steps.
    ASSERT_TRUE(rig.runRequests(60));
    const std::size_t from = rig.port->requests.size();
    ASSERT_TRUE(rig.runRequests(40));
    std::vector<std::pair<int, int>> seen;  // (address, register)
    for (std::size_t i = from; i < rig.port->requests.size(); ++i)
        seen.push_back({rig.port->requests[i].address, rig.port->requests[i].reg});
    // Aligns the check on the first step-2 request to address 1, since the window of 40 requests
    // can start anywhere in the loop.
    const auto step2 = std::find(seen.begin(), seen.end(), std::make_pair(1, 0x4717));
    ASSERT_NE(step2, seen.end());
    // Every step goes to address 1, then address 2. The only request without a partner is 0x4762
    // to address 2, step 8 for the running program.
    const std::vector<std::pair<int, int>> loop = {
        {1, 0x4717}, {2, 0x4717}, {1, 0x4700}, {2, 0x4700}, {1, 0x4728}, {2, 0x4728}, {1, 0x4700}, {2, 0x4700},
        {1, 0x4723}, {2, 0x4723}, {1, 0x4751}, {2, 0x4751}, {2, 0x4762}, {1, 0x4700}, {2, 0x4700},
        {1, 0x4700}, {2, 0x4700}, {1, 0x4717}};
    // Enough requests must follow the step-2 request to hold the whole loop.
    ASSERT_GE(seen.end() - step2, static_cast<long>(loop.size()));
    const std::vector<std::pair<int, int>> got(step2, step2 + static_cast<long>(loop.size()));
    EXPECT_EQ(got, loop);
    EXPECT_EQ(rig.state().stations[1].programActive, 1u);
    EXPECT_EQ(rig.text("SV1"), "00-00");  // the program's pattern and step, not the set value

    // A station that leaves is no longer asked, step 8 included.
    rig.engine->RunBt0Click(1);
    ASSERT_TRUE(rig.runRequests(2));  // the request in flight, then the next
    const std::size_t after = rig.port->requests.size();
    ASSERT_TRUE(rig.runRequests(30));
    // After the disconnect, only address 1 is asked.
    for (std::size_t i = after; i < rig.port->requests.size(); ++i) EXPECT_EQ(rig.port->requests[i].address, 1);
}

// Parameterised over the two ways the simulated RX1 answers the identification, under both
// framings.
class Rx1IdentificationTest : public ::testing::TestWithParam<std::tuple<sim::Controller::Rx1Identification, const char*>> {};

TEST_P(Rx1IdentificationTest, AnRx1IsRecognisedByItsAnswerToTheIdentification) {
    const auto& [mode, lineText] = GetParam();
    LineRig rig(lineText);
    rig.add(sim::Family::RX1, 3).setRx1Identification(mode);
    rig.connect(0, 3);
    ASSERT_TRUE(rig.runRequests(2));
    EXPECT_EQ(rig.state().stations[0].modelCode, 'A');
    // Either answer leads to RX1's step 1 at 0x470F with no error event, and the RX1 panel (ImeA1)
    // is brought to the front.
    EXPECT_EQ(rig.port->requests[1].reg, 0x470F);
    EXPECT_EQ(rig.observer.count(EventKind::Error), 0);
    EXPECT_TRUE(rig.control("ImeA1").front);
}

INSTANTIATE_TEST_SUITE_P(Rx1, Rx1IdentificationTest,
                         ::testing::Combine(::testing::Values(sim::Controller::Rx1Identification::Function77,
                                                              sim::Controller::Rx1Identification::ExceptionE7),
                                            ::testing::Values(kAscii, kRtu)));

TEST(EngineDrop, FourthTimeoutInARowDropsOnlyTheSilentStation) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.add(sim::Family::RX7, 2);
    rig.connect(0, 1);
    rig.connect(1, 2);
    ASSERT_TRUE(rig.runRequests(40));
    // Forty requests let both stations pass identification and reach the status loop before
    // address 2 falls silent.
    rig.controller(2).addFault({sim::FaultKind::Silence});  // station 2 goes silent

    // Three time-outs in a row leave the station connected. The error text turns red and its run
    // lamp shows the failed colour.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Error) == 3; }, 20000));
    EXPECT_TRUE(rig.state().connected(1));
    EXPECT_EQ(rig.text("ErrMessage"), "接收资料愈时");
    EXPECT_EQ(rig.control("ErrMessage").fontColor, ui::colors::kRed);
    EXPECT_EQ(rig.control("RunLED1").color, monitor::kLampFailed);
    // The same request is repeated to the silent station.
    const auto& r = rig.port->requests;
    ASSERT_GE(r.size(), 3u);
    // The last two requests both go to address 2 at the same register, which is the repeat after a
    // time-out.
    EXPECT_EQ(r[r.size() - 1].address, 2);
    EXPECT_EQ(r[r.size() - 1].reg, r[r.size() - 2].reg);

    // The fourth time-out in a row drops the station.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Dropped) == 1; }, 5000));
    EXPECT_EQ(rig.observer.count(EventKind::Error), 4);
    // Event stations are table indexes, so index 1 is address 2.
    EXPECT_EQ(rig.observer.events.back().station, 1);
    EXPECT_FALSE(rig.state().connected(1));
    EXPECT_EQ(rig.state().connectedCount, 1);
    // Station 0 was selected and stays so, because only the dropped station loses its place.
    EXPECT_EQ(rig.state().selectedStation, 0);
    EXPECT_EQ(rig.text("RunBt1"), "开始联机");
    EXPECT_EQ(rig.state().stations[1].errorCount, 4u);
    EXPECT_EQ(rig.text("ErrCnt1"), "4");
    // Error counts are kept per station, so station 0's count is untouched.
    EXPECT_EQ(rig.state().stations[0].errorCount, 0u);

    // Station 1 goes on being polled, and only it.
    const std::size_t after = r.size();
    ASSERT_TRUE(rig.runRequests(20));
    for (std::size_t i = after; i < r.size(); ++i) EXPECT_EQ(r[i].address, 1);
    EXPECT_EQ(rig.observer.count(EventKind::Dropped), 1);
    // One station is still connected, so the port stays open.
    EXPECT_TRUE(rig.engine->portOpen());
}

TEST(EngineDrop, DroppingTheSelectedStationSelectsTheNextOne) {
    // Index 0 (address 1, RX1) is selected when it goes silent and is dropped, so the selection
    // moves to index 1 and the big panel switches to the RX7.
    LineRig rig(kRtu);
    rig.add(sim::Family::RX1, 1);
    rig.add(sim::Family::RX7, 2);
    rig.connect(0, 1);
    rig.connect(1, 2);
    ASSERT_TRUE(rig.runRequests(40));
    rig.controller(1).addFault({sim::FaultKind::Silence});
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Dropped) == 1; }, 20000));
    EXPECT_EQ(rig.observer.events.back().station, 0);
    EXPECT_EQ(rig.state().selectedStation, 1);
    EXPECT_EQ(rig.control("SelPanel1").color, ui::colors::kYellow);
    EXPECT_EQ(rig.control("SelPanel0").color, ui::colors::kSilver);
    EXPECT_TRUE(rig.control("ImeB1").front);  // the big panel shows the RX7 now
    // Right after the drop, either a panel refresh is pending or the poll is already in the
    // parameter steps.
    EXPECT_TRUE(rig.state().panelRefresh || rig.state().pollStep >= 15);
    // 0x475F is the last RX7 parameter block (step 32 in kCycles). Seeing it sent to address 2
    // shows that the parameter steps ran for the newly selected station.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port->requests.back().reg == 0x475F; }, 20000));
    EXPECT_EQ(rig.port->requests.back().address, 2);  // its parameter steps are read
}

TEST(EngineDrop, LastStationDroppedClosesThePortAndReconnectingWorks) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX5, 4);
    rig.connect(0, 4);
    ASSERT_TRUE(rig.runRequests(12));
    rig.controller(4).addFault({sim::FaultKind::Silence});
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Dropped) == 1; }, 20000));
    // Losing the last station closes the port and releases the line. It also clears the selection,
    // stops the timer, empties the PV display and disables the FILE menu.
    EXPECT_FALSE(rig.engine->portOpen());
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_EQ(rig.state().selectedStation, kNoStation);
    EXPECT_EQ(rig.state().connectedCount, 0);
    EXPECT_FALSE(rig.engine->timer1().enabled());
    EXPECT_EQ(rig.text("PVDisp"), "");
    EXPECT_FALSE(rig.control("FILE1").enabled);
    const std::size_t sent = rig.port->requests.size();
    // Five seconds with no traffic show that the timer really stopped.
    rig.clock.advance(5000);
    EXPECT_EQ(rig.port->requests.size(), sent);  // nothing goes out any more

    // With the faults cleared, a plain connect reopens the port and the station is identified
    // again, as an RX5 ('C').
    rig.controller(4).setFaults({});
    rig.engine->RunBt0Click(0);
    EXPECT_TRUE(rig.engine->portOpen());
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerMonitor);
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.observer.readings.empty(); }, 5000));
    EXPECT_EQ(rig.state().stations[0].modelCode, 'C');
}

TEST(EngineDisconnect, TheSelectionMovesOnToTheNextConnectedStation) {
    struct Case {
        int selected, expected;
    };
    // Indexes 0, 2 and 3 are connected and index 1 is empty. The selection moves to the next
    // connected index and wraps: 2 goes to 3, 3 wraps to 0, and 0 skips the empty 1 to reach 2.
    for (const Case c : {Case{2, 3}, Case{3, 0}, Case{0, 2}}) {
        LineRig rig(kAscii);
        for (int a : {1, 3, 4}) rig.add(sim::Family::RX2, a);
        rig.connect(0, 1);
        rig.connect(2, 3);
        rig.connect(3, 4);
        ASSERT_TRUE(rig.runRequests(5));
        rig.engine->Adr0LbClick(c.selected);
        EXPECT_EQ(rig.state().selectedStation, c.selected);
        rig.engine->RunBt0Click(c.selected);
        EXPECT_EQ(rig.state().selectedStation, c.expected) << "selected " << c.selected;
        EXPECT_EQ(rig.control("SelPanel" + std::to_string(c.expected)).color, ui::colors::kYellow);
        EXPECT_EQ(rig.control("SelPanel" + std::to_string(c.selected)).color, ui::colors::kSilver);
    }
}

// Disconnecting the only station clears the selection and stops the timer at once. The port stays
// open for the request in flight and closes within 2 s, with no new request sent.
TEST(EngineDisconnect, LastStationLeavesThePortOpenUntilTheRequestInFlightEnds) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(5));
    ASSERT_TRUE(rig.state().requestBusy);
    const std::size_t sent = rig.port->requests.size();
    rig.engine->RunBt0Click(0);
    EXPECT_EQ(rig.state().selectedStation, kNoStation);
    EXPECT_EQ(rig.control("SelPanel0").color, ui::colors::kSilver);
    EXPECT_TRUE(rig.engine->portOpen());
    EXPECT_FALSE(rig.engine->timer1().enabled());
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.engine->portOpen(); }, 2000));
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_EQ(rig.port->requests.size(), sent);
}

// Station 0 leaves and station 1 joins while a request to station 0 is still out, so the new
// identification must wait for that request to end.
TEST(EngineDisconnect, ReconnectingWhileTheOldRequestIsOutSendsNoSecondRequest) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.add(sim::Family::RX7, 2);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(5));
    ASSERT_TRUE(rig.state().requestBusy);
    const std::size_t sent = rig.port->requests.size();
    rig.engine->RunBt0Click(0);
    rig.connect(1, 2);
    EXPECT_EQ(rig.port->requests.size(), sent);  // the old request is still out
    ASSERT_TRUE(rig.runRequests(3));
    // The old reply is not taken for the new station's identification.
    EXPECT_EQ(rig.port->requests[sent].function, 0x67);
    EXPECT_EQ(rig.port->requests[sent].address, 2);
    EXPECT_EQ(rig.state().stations[1].modelCode, 'G');
    EXPECT_EQ(rig.observer.count(EventKind::Error), 0);
}

TEST(EngineAddress, AnEditedAddressIsIdentifiedAgainAndUnconnectedEditsWait) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.add(sim::Family::RX7, 5);
    // An address edit on a station that is not connected leaves its address at 1.
    rig.engine->ComAddr0Change(1, 5);  // not connected: nothing happens
    EXPECT_EQ(rig.state().stations[1].stationAddress, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(10));
    // Editing a connected station's address sends a new identification to the new address, and the
    // station becomes the RX7 found there.
    rig.engine->ComAddr0Change(0, 5);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port->requests.back().address == 5; }, 5000));
    EXPECT_EQ(rig.port->requests.back().function, 0x67);
    ASSERT_TRUE(rig.runRequests(1));
    EXPECT_EQ(rig.state().stations[0].modelCode, 'G');
    EXPECT_EQ(rig.state().stations[0].stationAddress, 5);
    EXPECT_EQ(rig.engine->view().text("ComAddr0"), "5");
    // 300 is clamped to 247, the highest Modbus station address.
    rig.engine->ComAddr0Change(2, 300);
    EXPECT_EQ(rig.engine->view().text("ComAddr2"), "247");
}

TEST(EngineRtu, RequestsToSeveralStationsArePacedByMoreThan20Ms) {
    // Returns the gaps in milliseconds between successive send times over 40 requests.
    auto intervals = [](int stations) {
        LineRig rig(kRtu);
        for (int a = 1; a <= stations; ++a) rig.add(sim::Family::RX2, a);
        for (int s = 0; s < stations; ++s) rig.connect(s, s + 1);
        EXPECT_TRUE(rig.runRequests(40));
        std::vector<std::int64_t> gaps;
        const auto& r = rig.port->requests;
        for (std::size_t i = 1; i < r.size(); ++i) gaps.push_back(r[i].atMs - r[i - 1].atMs);
        return gaps;
    };
    const auto one = intervals(1);
    const auto two = intervals(2);
    // Request (2 ms at 38400 baud), 5 ms latency and the reply: well below 20 ms back to back.
    EXPECT_LT(*std::min_element(one.begin(), one.end()), 20);
    // With two stations every gap is at least 29 ms (21 + 8). One station alone has at least one
    // gap under 20 ms.
    EXPECT_GE(*std::min_element(two.begin(), two.end()), 21 + 8);
}

TEST(EngineCycle, AStationOfAnUnknownFamilyKeepsTheCycleGoing) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1).setReg(0x0012, 3);  // identification word 0 other than 2
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(30, 20000));
    // 0xFF marks a family the engine does not know. The station stays connected and raises no
    // error, but publishes no readings.
    EXPECT_EQ(rig.state().stations[0].modelCode, 0xFF);
    EXPECT_TRUE(rig.state().connected(0));
    EXPECT_EQ(rig.observer.count(EventKind::Error), 0);
    EXPECT_TRUE(rig.observer.readings.empty());
}

// Close2Click right after connect, with the identification in flight, waits for that request to
// end before closing.
TEST(EngineClose, CloseWaitsForTheRequestInFlight) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.state().requestBusy);
    rig.engine->Close2Click();
    EXPECT_EQ(rig.host.closed, 0);
    EXPECT_TRUE(rig.engine->portOpen());
    // The close follows the end of the request within 2 s, and the timer is stopped.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.host.closed == 1; }, 2000));
    EXPECT_FALSE(rig.engine->portOpen());
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(rig.engine->timer1().enabled());
    EXPECT_EQ(rig.state().stations[0].modelCode, 0);  // the reply was not handled
    rig.clock.advance(5000);
    // Five seconds later there is still only the one request and only one close.
    EXPECT_EQ(rig.port->requests.size(), 1u);
    EXPECT_EQ(rig.host.closed, 1);
}

TEST(EngineClose, CloseAtATimeoutAndCloseWhenIdle) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    // Nothing answers at address 2, so the identification runs into its time-out.
    rig.connect(0, 2);  // nobody answers
    rig.engine->Close2Click();
    // The close lands exactly 18 ticks after the send, not one millisecond earlier, which is when
    // the time-out ends.
    rig.clock.advance(18 * serial::kTickMs - 1);
    EXPECT_EQ(rig.host.closed, 0);
    rig.clock.advance(1);
    EXPECT_EQ(rig.host.closed, 1);
    EXPECT_EQ(rig.observer.count(EventKind::Error), 0);  // closed before the time-out was handled

    LineRig idle(kAscii);
    // With no request in flight, closing happens at once.
    idle.engine->Close2Click();
    EXPECT_EQ(idle.host.closed, 1);
}

TEST(EngineOwnership, LineOwnedElsewhereOrPortMissingLeavesTheStationDisconnected) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    // The line belongs to the recorder, so connecting must be refused and the owner left as it is.
    rig.app.portOwner = shell::kOwnerRecorder;
    rig.connect(0, 1);
    // The message names the function that holds the line.
    EXPECT_EQ(rig.host.messages, std::vector<std::string>{"通讯端口使用中,请先结束其它程序!!! (使用中: 纪录程序)"});
    EXPECT_FALSE(rig.state().connected(0));
    EXPECT_EQ(rig.state().connectedCount, 0);
    EXPECT_FALSE(rig.engine->portOpen());
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerRecorder);
    EXPECT_EQ(rig.text("RunBt0"), "开始联机");
    // The refusal is published as one PortFailed event, and the station's button still reads
    // "开始联机".
    EXPECT_EQ(rig.observer.count(EventKind::PortFailed), 1);

    rig.app.portOwner = shell::kOwnerNobody;
    // Only COM5 is served, so opening COM1 fails. The second refusal shows a message, keeps the
    // line unowned and sends nothing.
    rig.line->serveComNumbers({5});  // COM1 is not there
    rig.connect(0, 1);
    ASSERT_EQ(rig.host.messages.size(), 2u);
    EXPECT_FALSE(rig.host.messages[1].empty());
    EXPECT_FALSE(rig.state().connected(0));
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_TRUE(rig.port->requests.empty());
}

// Pending work with nothing to send that counts how often it is abandoned.
class AbandonedWork : public monitor::PendingWork {
public:
    int abandoned = 0;
    // Returning nothing means this work never places a request on the line.
    std::optional<monitor::WorkRequest> next() override { return std::nullopt; }
    void done(std::span<const std::uint16_t>) override {}
    void abandon(const std::string&) override { ++abandoned; }
};

TEST(EngineSelect, SelectingAStationIdentifiesItReadsItsParametersAndStopsTransfers) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.add(sim::Family::RX7, 2);
    AbandonedWork program;
    rig.engine->setWork(monitor::WorkKind::ProgramUpload, &program);
    rig.connect(0, 1);
    rig.connect(1, 2);
    ASSERT_TRUE(rig.runRequests(60));
    // The write is queued but not yet sent when the selection changes.
    rig.engine->queueWrite(0x4701, 100);  // an edit for station 0 that has not gone out yet
    // Selecting another station abandons the registered work once, drops the unsent write and
    // brings the RX7 input panel forward.
    rig.engine->Adr0LbClick(1);
    EXPECT_EQ(rig.state().selectedStation, 1);
    EXPECT_EQ(program.abandoned, 1);
    EXPECT_FALSE(rig.state().writePending);
    EXPECT_EQ(rig.control("SelPanel1").color, ui::colors::kYellow);
    EXPECT_EQ(rig.control("SelPanel0").color, ui::colors::kSilver);
    EXPECT_TRUE(rig.control("InputG").front);
    // The next request identifies the newly selected station, then its parameters are read.
    ASSERT_TRUE(rig.runRequests(1));
    const auto& r = rig.port->requests;
    EXPECT_EQ(r[r.size() - 1].function, 0x67);
    EXPECT_EQ(r[r.size() - 1].address, 2);
    // Waits first for 0x4720 and then for 0x475F to address 2, the first and last RX7 parameter
    // blocks, so the whole parameter read is seen.
    for (int reg : {0x4720, 0x475F})
        ASSERT_TRUE(rig.clock.runUntil([&] { return r.back().reg == reg && r.back().address == 2; }, 10000)) << reg;
    EXPECT_EQ(rig.observer.count(EventKind::Error), 0);
    // Selecting the selected station again does nothing.
    rig.engine->Adr0LbClick(1);
    EXPECT_EQ(program.abandoned, 1);
}

TEST(EngineClose, AfterTheWindowClosedAConnectionStartsTheCycleAgain) {
    LineRig rig(kAscii);
    rig.add(sim::Family::RX2, 1);
    rig.add(sim::Family::RX2, 2);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(5));
    // Closing the window closes the port and releases the line, while station 0 stays in the
    // table.
    rig.engine->FormClose();
    EXPECT_FALSE(rig.engine->portOpen());
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    rig.clock.advance(3000);
    const std::size_t sent = rig.port->requests.size();
    // The port is reopened by this connect alone, and polling resumes afterwards.
    rig.connect(1, 2);  // station 0 is still in the table
    EXPECT_TRUE(rig.engine->portOpen());
    ASSERT_TRUE(rig.runRequests(20));
    EXPECT_GT(rig.port->requests.size(), sent);
}
}  // namespace
}  // namespace korvan::monitortest
