// Simulated controllers running their ramp/soak programs: the run through steps, cycles and
// links, and what the PC sees of it through the registers.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/demo.hpp"
#include "sim/program_run.hpp"
#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;
using sim::ProgramRun;
using State = ProgramRun::State;

constexpr double kMinute = 60000.0;

// Program 0: 100.0 over 10 min, hold 10 min, one more run, then program 1: 50.0 over 5 min, then
// the link of program 1.
void TwoPrograms(sim::ProgramMemory& m, int linkOfProgram1) {
    const bool rx7 = m.programCount() == 16;
    const std::uint16_t base = rx7 ? 0x1200 : 0x4780;
    const int steps = m.stepsPerProgram();
    auto step = [&](int program, int s, int sp, int minutes) {
        const int k = program * steps + s;
        ASSERT_FALSE(m.write(static_cast<std::uint16_t>(base + 2 * k), static_cast<std::uint16_t>(sp)));
        ASSERT_FALSE(m.write(static_cast<std::uint16_t>(base + 2 * k + 1), static_cast<std::uint16_t>(minutes)));
    };
    step(0, 0, 1000, 10);
    step(0, 1, 1000, 10);
    step(1, 0, 500, 5);
    auto header = [&](std::uint16_t rx7Reg, std::uint16_t smallReg, int value) {
        ASSERT_FALSE(m.write(rx7 ? rx7Reg : smallReg, static_cast<std::uint16_t>(value)));
    };
    header(0x1400, 0x4768, 1);  // last step of program 0
    header(0x1410, 0x4770, 1);  // program 0 runs twice
    header(0x1420, 0x4778, 1);  // then program 1
    header(0x1401, 0x4769, 0);
    header(0x1411, 0x4771, 0);
    header(0x1421, 0x4779, linkOfProgram1);
}

TEST(ProgramRun, RampsHoldsCyclesLinksAndEnds) {
    sim::Rx7ProgramMemory rx7;
    TwoPrograms(rx7, 16);
    struct Row {
        double atMinutes;
        double setPoint;
        int program, step;
        State state;
    };
    // From 20.0: ramp, hold, ramp again from where the hold ended (the second run), hold, program 1.
    const Row rows[] = {
        {0, 200, 0, 0, State::Running},     {5, 600, 0, 0, State::Running},    {10, 1000, 0, 1, State::Running},
        {15, 1000, 0, 1, State::Running},   {25, 1000, 0, 0, State::Running},   {35, 1000, 0, 1, State::Running},  {40, 1000, 1, 0, State::Running},
        {42.5, 750, 1, 0, State::Running},  {45, 500, 1, 0, State::Ended},     {300, 500, 1, 0, State::Ended},
    };
    ProgramRun run;
    run.start(rx7, 200);
    double now = 0;
    for (const Row& row : rows) {
        run.advance(rx7, (row.atMinutes - now) * kMinute);
        now = row.atMinutes;
        EXPECT_NEAR(run.setPoint(rx7), row.setPoint, 1e-6) << row.atMinutes << " min";
        EXPECT_EQ(run.program(), row.program) << row.atMinutes << " min";
        EXPECT_EQ(run.step(), row.step) << row.atMinutes << " min";
        EXPECT_EQ(run.state(), row.state) << row.atMinutes << " min";
    }
}

TEST(ProgramRun, HighestRx7LinkStopsAndZeroTimeLoopsDoNotHang) {
    sim::Rx7ProgramMemory rx7;
    TwoPrograms(rx7, 17);
    ProgramRun run;
    run.start(rx7, 0);
    run.advance(rx7, 45 * kMinute);
    EXPECT_EQ(run.state(), State::EndedStop);

    // Every step of zero time and every program linking to program 0: the run must come back.
    sim::Rx7ProgramMemory empty;
    ProgramRun loop;
    loop.start(empty, 0);
    loop.advance(empty, kMinute);
    EXPECT_EQ(loop.state(), State::Running);
    EXPECT_EQ(loop.setPoint(empty), 0);
}

struct Runner {
    Family family;
    std::uint16_t modeReg;
    std::uint16_t programMode;
};

// Through the registers: program control and "run" start the program from the PV; the working SV,
// the program flag and the position follow it; "program pause" holds it; "stop" ends it.
TEST(ProgramRun, ControllerFollowsItsProgramInProgramControl) {
    for (const Runner r : {Runner{Family::RX7, 0x1120, 2}, Runner{Family::RX2, 0x4719, 3}, Runner{Family::RX5, 0x4719, 3}}) {
        SCOPED_TRACE(static_cast<int>(r.family));
        Rig rig(Line("9600,7,E,1,ASCII"));
        sim::Controller& c = rig.add(r.family, 1);
        TwoPrograms(*c.programMemory(), r.family == Family::RX7 ? 16 : 8);
        c.setReg(0x4701, 300);
        EXPECT_EQ(rig.read1(1, 0x472B), 0);  // fixed SV: no program
        EXPECT_EQ(rig.read1(1, 0x472C), 300);

        c.setReg(r.modeReg, r.programMode);  // run state is "run" from the factory
        rig.read1(1, 0x472B);                // the program starts at this request, from PV 25.0
        rig.clock.advance(static_cast<std::int64_t>(5 * kMinute));
        EXPECT_EQ(rig.read1(1, 0x472B), 1);
        const int working = static_cast<std::int16_t>(rig.read1(1, 0x472C));
        EXPECT_NEAR(working, 250 + (1000 - 250) / 2, 3);  // half way up the first ramp
        EXPECT_EQ(rig.read1(1, 0x4765), 0);               // step
        EXPECT_EQ(rig.read1(1, 0x4766), 0);               // program
        const int seconds = rig.read1(1, 0x4763);
        EXPECT_NEAR(seconds, 300, 2);
        EXPECT_EQ(rig.read1(1, 0x4764), seconds / 60);

        c.setReg(0x4723, 3);  // program pause: time stands still
        rig.read1(1, 0x472B);
        rig.clock.advance(static_cast<std::int64_t>(20 * kMinute));
        EXPECT_NEAR(static_cast<std::int16_t>(rig.read1(1, 0x472C)), working, 3);
        EXPECT_EQ(rig.read1(1, 0x472B), 1);

        c.setReg(0x4723, 0);  // stop
        EXPECT_EQ(rig.read1(1, 0x472B), 0);
        EXPECT_EQ(rig.read1(1, 0x472C), 300);
    }
}

TEST(ProgramRun, DemoLineRunsProgramsAtFiveAndSixAndPvFollows) {
    platform::VirtualScheduler clock;
    auto line = platform::MakeDemoLine(clock);
    Pc pc(*line, sim::DefaultControllerLine().line);
    auto read = [&](int address, std::uint16_t reg) {
        pc.received.clear();
        pc.port->send(protocol::BuildAsciiRequest(protocol::RequestBody(static_cast<std::uint8_t>(address), 0x03, reg, 1)));
        clock.advance(200);
        const auto decoded = protocol::DecodeAsciiReply(pc.received);
        EXPECT_EQ(decoded.bytes.size(), 5u) << address;
        return decoded.bytes.size() == 5 ? static_cast<std::int16_t>(decoded.bytes[3] << 8 | decoded.bytes[4]) : -9999;
    };
    for (int address : {5, 6}) {
        read(address, 0x472B);  // starts the program
    }
    for (int address : {1, 2, 3, 4}) EXPECT_EQ(read(address, 0x472B), 0) << address;
    // Polled once a second, as the monitor does, for 4 minutes: the first ramp is over and the
    // program holds at 150.0.
    for (int second = 0; second < 4 * 60; ++second) {
        for (int address : {5, 6}) read(address, 0x4700);
        clock.advance(600);
    }
    for (int address : {5, 6}) {
        EXPECT_EQ(read(address, 0x472B), 1) << address;
        EXPECT_EQ(read(address, 0x472C), 1500) << address;
        EXPECT_EQ(read(address, 0x4765), 1) << address;
        EXPECT_NEAR(read(address, 0x4700), 1500, 30) << address;  // the process has followed the ramp
    }
}

}  // namespace
}  // namespace korvan::simtest
