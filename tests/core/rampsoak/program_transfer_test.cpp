// Program sets carried through the monitor engine to simulated controllers and back, in virtual
// time: the request order of each family, round trips, and a transfer that stays with its station.
#include <gtest/gtest.h>

#include <optional>

#include "support/monitor_rig.hpp"
#include "rampsoak/program_transfer.hpp"

namespace korvan::monitortest {
namespace {

using rampsoak::ProgramFamily;
using rampsoak::ProgramSet;
using rampsoak::ProgramTransfer;
using sim::Family;

// A set with no two neighbouring values alike, negative set points and the range ends.
ProgramSet MakeSet(ProgramFamily family) {
    // Worked: k = 0 gives set point -50 - 0 = -50 and k = 1 gives 1007; time 900 at k = 1 reaches
    // the top of the range, elsewhere (k·37) % 901. Cycles alternate between 99 and the program
    // number, and links step through 0 to maxLink.
    ProgramSet set;
    set.family = family;
    const auto& shape = set.shape();
    set.header[0] = shape.programs - 1;
    set.header[1] = shape.startStep ? 9 : 0;
    for (int p = 0; p < shape.programs; ++p) {
        set.lastStepRef(p) = (p * 5 + 3) % shape.steps;
        set.cyclesRef(p) = p % 2 ? 99 : p;
        set.linkRef(p) = (p * 3) % (shape.maxLink + 1);
    }
    for (int k = 0; k < shape.programs * shape.steps; ++k) {
        set.setPoint[static_cast<std::size_t>(k)] = k % 3 == 0 ? -50 - k : 1000 + 7 * k;
        set.time[static_cast<std::size_t>(k)] = k == 1 ? 900 : (k * 37) % 901;
    }
    return set;
}

// Filled by the listener; progress stays -1 until the first report and is in thousandths, 1000
// when done.
struct Outcome {
    int progress = -1;
    std::optional<ProgramSet> read;
    std::optional<std::string> problem;
    bool written = false;
    bool stopped = false;
};

// The four callbacks are progress, a read finished (the set and an optional problem), the write
// done and a stop; all capture run by reference, so the Outcome must outlive the transfer.
ProgramTransfer::Listener Listen(Outcome& run) {
    return {[&run](int permille) { run.progress = permille; },
            [&run](const ProgramSet& set, const std::optional<std::string>& problem) {
                run.read = set;
                run.problem = problem;
            },
            [&run] { run.written = true; }, [&run](const monitor::TransferOutcome&) { run.stopped = true; }};
}

// A simulated controller family, the program family it holds and the line settings text for the
// rig.
struct FamilyCase {
    Family family;
    ProgramFamily programs;
    const char* line;
};

class ProgramRoundTrip : public ::testing::TestWithParam<FamilyCase> {};

// Written into the controller and read back: the controller's memory holds the set, the read gives
// it back whole, and the requests are the family's tables.
TEST_P(ProgramRoundTrip, WriteThenReadGivesTheSameSet) {
    const FamilyCase c = GetParam();
    LineRig rig(c.line);
    sim::Controller& controller = rig.add(c.family, 1);
    rig.connect(0, 1);
    // Waits for the station's model code to be known before any transfer is started.
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[0].modelCode != 0; }));

    Outcome run;
    ProgramTransfer transfer(Listen(run));
    // The engine runs the transfer only once it is registered as its work.
    rig.engine->setWork(monitor::WorkKind::ProgramUpload, &transfer);
    const ProgramSet set = MakeSet(c.programs);
    // Marks where this transfer's requests begin in the port's log.
    const std::size_t before = rig.port->requests.size();
    ASSERT_TRUE(transfer.startWrite(*monitor::SelectedTarget(rig.state()), set, 3));
    ASSERT_TRUE(rig.runUntil([&] { return run.written; }, 600000));
    EXPECT_EQ(run.progress, 1000);

    // Only function 6 requests count as program writes; their number must equal WriteCount for the
    // family.
    std::vector<Request> writes;
    for (std::size_t i = before; i < rig.port->requests.size(); ++i)
        if (rig.port->requests[i].function == 6) writes.push_back(rig.port->requests[i]);
    ASSERT_EQ(writes.size(), static_cast<std::size_t>(ProgramTransfer::WriteCount(c.programs)));
    if (c.programs == ProgramFamily::Large) {
        EXPECT_EQ(writes[0].reg, 0x4767);
        EXPECT_EQ(writes[50].reg, 0x1200);
        // setPoint[0] is -50 in MakeSet, so the word written is 0xFFCE (65486).
        EXPECT_EQ(writes[50].value, static_cast<int>(static_cast<std::uint16_t>(set.setPoint[0])));
        EXPECT_EQ(writes[562].reg, 0x1129);
        EXPECT_EQ(writes[562].value, 1);
    } else {
        EXPECT_EQ(writes[25].reg, 0x4780);
        EXPECT_EQ(writes[152].reg, 0x47FF);
        EXPECT_EQ(writes[152].value, set.time[63]);
    }
    const sim::ProgramMemory& memory = *controller.programMemory();
    EXPECT_EQ(memory.startProgram(), set.startProgram());
    for (int p = 0; p < set.shape().programs; ++p) {
        EXPECT_EQ(memory.lastStep(p), set.lastStep(p)) << p;
        EXPECT_EQ(memory.link(p), set.link(p)) << p;
        for (int s = 0; s < set.shape().steps; ++s) EXPECT_EQ(memory.setPoint(p, s), set.stepSetPoint(p, s)) << p << "/" << s;
    }

    // The read starts only after the write has finished.
    ASSERT_FALSE(transfer.busy());
    transfer.startRead(*monitor::SelectedTarget(rig.state()), c.programs, 3);
    ASSERT_TRUE(rig.runUntil([&] { return run.read.has_value(); }, 600000));
    // The set read back equals the written one field by field, with no problem reported.
    EXPECT_EQ(*run.read, set);
    EXPECT_FALSE(run.problem);
    EXPECT_EQ(run.progress, 1000);
}

INSTANTIATE_TEST_SUITE_P(Families, ProgramRoundTrip,
                         ::testing::Values(FamilyCase{Family::RX7, ProgramFamily::Large, "9600,7,E,1,ASCII"},
                                           FamilyCase{Family::RX7, ProgramFamily::Large, "38400,8,N,1,RTU"},
                                           FamilyCase{Family::RX2, ProgramFamily::Small, "9600,7,E,1,ASCII"},
                                           FamilyCase{Family::RX5, ProgramFamily::Small, "19200,8,N,2,RTU"}),
                         [](const auto& info) {
                             // Names such as "RX7Ascii" and "RX7Rtu" keep the four instances
                             // distinct.
                             return std::string(info.param.family == Family::RX7 ? "RX7" : info.param.family == Family::RX2 ? "RX2" : "RX5") +
                                    (std::string_view(info.param.line).ends_with("RTU") ? "Rtu" : "Ascii");
                         });

// The station a write started on is disconnected half-way: the transfer stops, says so, and the
// other station (now the selected one) gets none of the rest.
TEST(ProgramTransfer, StopsWhenItsStationGoesAndWritesNothingIntoAnother) {
    LineRig rig("9600,7,E,1,ASCII");
    // Two stations at addresses 1 and 2; the second must be identified before the write starts,
    // and station 0 stays selected.
    rig.add(Family::RX7, 1);
    sim::Controller& other = rig.add(Family::RX7, 2);
    rig.connect(0, 1);
    rig.connect(1, 2);
    ASSERT_TRUE(rig.runUntil([&] { return rig.state().stations[1].modelCode != 0; }));
    ASSERT_EQ(rig.state().selectedStation, 0);

    Outcome run;
    ProgramTransfer transfer(Listen(run));
    rig.engine->setWork(monitor::WorkKind::ProgramUpload, &transfer);
    ASSERT_TRUE(transfer.startWrite(*monitor::SelectedTarget(rig.state()), MakeSet(ProgramFamily::Large), 3));
    // Waits until a tenth of the write is done.
    ASSERT_TRUE(rig.runUntil([&] { return run.progress >= 100; }, 600000));
    rig.engine->RunBt0Click(0);  // disconnect the station being written
    // The stop is reported at once, inside the disconnect call, and the transfer is free again.
    EXPECT_TRUE(run.stopped);
    EXPECT_FALSE(transfer.busy());
    const std::size_t mark = rig.port->requests.size();
    // Everything the engine sends in the next 20000 clock units is checked: none of it may be a
    // write.
    rig.clock.advance(20000);
    for (std::size_t i = mark; i < rig.port->requests.size(); ++i) EXPECT_NE(rig.port->requests[i].function, 6) << i;
    // The other controller's first set point is still 0, so nothing of the set reached it.
    EXPECT_EQ(other.programMemory()->setPoint(0, 0), 0);
    EXPECT_FALSE(run.written);
}

}  // namespace
}  // namespace korvan::monitortest
