// The simulated process seen through the registers: PV follows SV, manual outputs, alarms and their
// lamps, auto-tuning, speed, heater currents and remote input, deterministic noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "sim/demo.hpp"
#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;

std::int16_t Signed(std::uint16_t w) { return static_cast<std::int16_t>(w); }

// Addresses 1 to 4 hold their SV; 5 and 6 run a program (program_run_test.cpp).
TEST(Process, DemoLinePvMovesTowardSvOverVirtualMinutes) {
    platform::VirtualScheduler clock;
    auto line = platform::MakeDemoLine(clock);
    Pc pc(*line, sim::DefaultControllerLine().line);
    auto readPvSv = [&](int address) {
        pc.received.clear();
        pc.port->send(protocol::BuildAsciiRequest(protocol::RequestBody(static_cast<std::uint8_t>(address), 0x03, 0x4700, 2)));
        clock.advance(200);
        const auto decoded = protocol::DecodeAsciiReply(pc.received);
        EXPECT_EQ(decoded.check, protocol::FrameCheck::Intact) << address;
        if (decoded.bytes.size() != 7) return std::pair<int, int>{-9999, 0};
        return std::pair<int, int>{Signed(static_cast<std::uint16_t>(decoded.bytes[3] << 8 | decoded.bytes[4])),
                                   Signed(static_cast<std::uint16_t>(decoded.bytes[5] << 8 | decoded.bytes[6]))};
    };
    std::array<int, 5> lastGap{};
    for (int address = 1; address <= 4; ++address) {
        const auto [pv, sv] = readPvSv(address);
        EXPECT_EQ(pv, 250) << address;  // room temperature at power-on
        lastGap[static_cast<std::size_t>(address)] = sv - pv;
    }
    // Closer at every look, then there (20 s is one time constant).
    for (int seconds : {10, 20, 30}) {
        clock.advance(seconds * 1000 - 4 * 200);
        for (int address = 1; address <= 4; ++address) {
            const auto [pv, sv] = readPvSv(address);
            const int gap = sv - pv;
            EXPECT_GT(gap, 0) << address;  // from below, without overshoot
            EXPECT_LT(gap, lastGap[static_cast<std::size_t>(address)]) << address << " after another " << seconds << " s";
            lastGap[static_cast<std::size_t>(address)] = gap;
        }
    }
    clock.advance(10 * 60000);
    for (int address = 1; address <= 4; ++address) {
        const auto [pv, sv] = readPvSv(address);
        EXPECT_LE(std::abs(sv - pv), 1) << address;
    }
}

TEST(Process, ManualOutputsHoldTheLoadWhereTheyDriveIt) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    rig.add(Family::RX2, 1);
    ASSERT_EQ(rig.write(1, 0x4719, 2)[1], 0x06);    // manual control
    ASSERT_EQ(rig.write(1, 0x4702, 200)[1], 0x06);  // output 1 at 20.0 %
    rig.clock.advance(300000);
    const auto words = rig.read(1, 0x4700, 4);
    ASSERT_EQ(words.size(), 4u);
    // 20 % of the 500.0 degrees that full output holds above 25.0: 125.0, whatever SV says.
    EXPECT_NEAR(Signed(words[0]), 250 + 1000, 2);
    EXPECT_EQ(words[1], 1000);
    EXPECT_EQ(words[2], 200);
    EXPECT_EQ(words[3], 0);  // output 2 serves alarm 3 when heating only
    EXPECT_TRUE(rig.read1(1, 0x4728) & 0x40);  // output 1 lamp
}

TEST(Process, AlarmsFollowTheirModesAndLimitsOnTheLamps) {
    struct Case {
        Family family;
        std::uint16_t mode1, mode2, limit2;  // alarm mode registers, alarm 2 upper limit
        std::uint16_t leds;
        int alarm1Bit, alarm2Bit;
    };
    for (const Case c : {Case{Family::RX2, 0x4720, 0x4721, 0x4708, 0x4728, 4, 1},
                         Case{Family::RX1, 0x4715, 0x4716, 0x4704, 0x471C, 5, 4}}) {  // RX1 lamps before the remap
        Rig rig(Line("9600,7,E,1,ASCII"));
        rig.add(c.family, 1);
        ASSERT_EQ(rig.write(1, c.mode1, 1)[1], 0x06);       // deviation band, +-10.0 around SV 100.0
        ASSERT_EQ(rig.write(1, c.mode2, 6)[1], 0x06);       // absolute high
        ASSERT_EQ(rig.write(1, c.limit2, 500)[1], 0x06);    // at 50.0
        std::uint16_t leds = rig.read1(1, c.leds);
        EXPECT_TRUE(leds & (1 << c.alarm1Bit)) << sim::FamilyName(c.family);   // 25.0 is far below the band
        EXPECT_FALSE(leds & (1 << c.alarm2Bit)) << sim::FamilyName(c.family);
        rig.clock.advance(300000);
        leds = rig.read1(1, c.leds);
        EXPECT_FALSE(leds & (1 << c.alarm1Bit)) << sim::FamilyName(c.family);  // settled at SV
        EXPECT_TRUE(leds & (1 << c.alarm2Bit)) << sim::FamilyName(c.family);
    }
}

TEST(Process, AutoTuningRunsForAWhileThenEndsWithNewPidValues) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    rig.add(Family::RX7, 1);
    const std::uint16_t pb = rig.read1(1, 0x470C);
    ASSERT_EQ(rig.write(1, 0x4727, 1)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4727), 1);
    EXPECT_TRUE(rig.read1(1, 0x4728) & 0x80);  // AT lamp
    rig.clock.advance(100000);
    EXPECT_EQ(rig.read1(1, 0x4727), 1);
    rig.clock.advance(30000);
    EXPECT_EQ(rig.read1(1, 0x4727), 0);
    EXPECT_FALSE(rig.read1(1, 0x4728) & 0x80);
    EXPECT_NE(rig.read1(1, 0x470C), pb);

    // Stopping the controller ends a tuning run at once.
    ASSERT_EQ(rig.write(1, 0x4727, 1)[1], 0x06);
    ASSERT_EQ(rig.write(1, 0x4723, 0)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4727), 0);
}

TEST(Process, SpeedFactorRunsTheProcessFaster) {
    for (double speed : {1.0, 10.0}) {
        Rig rig(Line("9600,8,N,1,RTU"));
        rig.add(Family::RX5, 1);
        rig.bus().setProcessSpeed(speed);
        rig.read1(1, 0x4700);  // the process clock starts with the first request
        rig.clock.advance(20000 - 300);
        const double expected = 250 + 750 * (1 - std::exp(-speed));  // 20 s is one time constant at speed 1
        EXPECT_NEAR(Signed(rig.read1(1, 0x4700)), expected, 1.0) << speed;
    }
}

TEST(Process, Rx7HeaterCurrentsFollowTheOutputsAndRemoteSvFollowsTheRemoteInput) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    auto& c = rig.add(Family::RX7, 1);
    auto step9 = rig.read(1, 0x1182, 8);
    ASSERT_EQ(step9.size(), 8u);
    EXPECT_EQ(step9[0], 150);  // output 1 full on at power-on: 15.0 A
    EXPECT_EQ(step9[1], 0);    // output 2 idle
    EXPECT_EQ(rig.read1(1, 0x118B), 12000);  // 12.000 mA

    ASSERT_EQ(rig.write(1, 0x1120, 3)[1], 0x06);  // SV from the remote input (4~20mA onto 0 .. 400.0)
    EXPECT_EQ(rig.read1(1, 0x472C), 2000);
    c.setRemoteInput(20000);
    EXPECT_EQ(rig.read1(1, 0x472C), 4000);
    rig.clock.advance(600000);
    EXPECT_NEAR(Signed(rig.read1(1, 0x4700)), 4000, 2);
    EXPECT_LT(rig.read1(1, 0x1182), 150);  // holding, no longer full on
}

TEST(Process, SensorErrorShowsInThePvWordOrOnRx1InItsOwnRegister) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    rig.add(Family::RX2, 1).setPvError(3);
    rig.add(Family::RX1, 2).setPvError(3);
    EXPECT_EQ(rig.read1(2, 0x4700), 250);  // the RX1 PV word stays a temperature
    EXPECT_EQ(rig.read1(2, 0x472B), 3);
    EXPECT_EQ(rig.read1(1, 0x4700), 0x8003);
}

TEST(Process, NoiseIsSmallAndReplaysWithTheSameSeed) {
    auto coldJunction = [](std::uint64_t seed) {
        Rig rig(Line("9600,7,E,1,ASCII"));
        rig.add(Family::RX2, 1);
        rig.bus().setSeed(seed);
        std::vector<int> samples;
        for (int i = 0; i < 40; ++i) samples.push_back(Signed(rig.read1(1, 0x472E)));
        return samples;
    };
    const auto a = coldJunction(7);
    EXPECT_EQ(coldJunction(7), a);
    EXPECT_NE(coldJunction(8), a);
    const auto [low, high] = std::minmax_element(a.begin(), a.end());
    EXPECT_LT(*low, *high);  // it does move
    EXPECT_GE(*low, 248);
    EXPECT_LE(*high, 252);
}

}  // namespace
}  // namespace korvan::simtest
