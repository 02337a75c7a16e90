// Writes as the controllers take them: echoed when accepted, refused with an exception when the
// register is missing or only read, when communication writing is off, when a guarded parameter
// comes without the unlock write just before it, or when the value does not fit; factory commands.
#include <gtest/gtest.h>

#include <functional>

#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;

constexpr std::uint16_t kUnlockWord = 0x5AA5;  // any word unlocks; the PC's is a setting of its own

std::uint16_t UnlockRegister(Family f) { return f == Family::RX1 ? 0x471B : 0x472A; }

struct WriteCase {
    const char* name;
    Family family;
    std::function<void(sim::Controller&)> setup;
    bool unlockFirst;
    std::uint16_t reg;
    std::uint16_t value;
    int exception;  // 0: echoed
    std::uint16_t readBack;  // register to read afterwards (0: none)
    std::uint16_t expected;
};

void Nothing(sim::Controller&) {}
void WritingOff(sim::Controller& c) { c.setReg(c.family() == Family::RX1 ? 0x471A : 0x4726, 0); }

class Writes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writes, AreEchoedOrRefusedWithTheirException) {
    const WriteCase& c = GetParam();
    for (const char* line : {"9600,7,E,1,ASCII", "9600,8,N,1,RTU"}) {
        Rig rig(Line(line));
        auto& controller = rig.add(c.family, 4);
        c.setup(controller);
        if (c.unlockFirst) {
            ASSERT_EQ(rig.write(4, UnlockRegister(c.family), kUnlockWord),
                      protocol::RequestBody(4, 0x06, UnlockRegister(c.family), kUnlockWord));
        }
        const Bytes request = protocol::RequestBody(4, 0x06, c.reg, c.value);
        const Bytes reply = rig.ask(request);
        const Bytes expected =
            c.exception == 0 ? request : Bytes{4, 0x86, static_cast<std::uint8_t>(c.exception)};
        EXPECT_EQ(reply, expected) << line;
        if (c.readBack != 0) {
            EXPECT_EQ(rig.read1(4, c.readBack), c.expected) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Writes,
    ::testing::Values(
        // Accepted: the word is stored where the family keeps it.
        WriteCase{"Rx1SetValue", Family::RX1, Nothing, false, 0x4701, 1234, 0, 0x4701, 1234},
        WriteCase{"Rx2NegativeLowerLimit", Family::RX2, Nothing, false, 0x4705, 0xFF9C, 0, 0x4705, 0xFF9C},
        WriteCase{"Rx5AlarmMode", Family::RX5, Nothing, false, 0x4720, 5, 0, 0x4720, 5},
        WriteCase{"Rx7InputGain", Family::RX7, Nothing, false, 0x1100, 1025, 0, 0x1100, 1025},
        // The same word under its two numbers on RX7.
        WriteCase{"Rx7SetValueByBlockNumber", Family::RX7, Nothing, false, 0x1001, 777, 0, 0x4701, 777},
        // Missing on the family.
        WriteCase{"Rx1HasNoPidGroup", Family::RX1, Nothing, false, 0x4756, 1, 2, 0, 0},
        WriteCase{"Rx2HasNoInputGain", Family::RX2, Nothing, false, 0x1100, 1, 2, 0, 0},
        WriteCase{"Rx5HasNoRemoteLimit", Family::RX5, Nothing, false, 0x112E, 1, 2, 0, 0},
        WriteCase{"Rx7HasNoDumpRegister", Family::RX7, Nothing, false, 0x474C, 1, 2, 0, 0},
        // Only read.
        WriteCase{"ProcessValue", Family::RX2, Nothing, false, 0x4700, 1, 2, 0, 0},
        WriteCase{"Rx7HeaterCurrent", Family::RX7, Nothing, false, 0x1182, 1, 2, 0, 0},
        // Communication writing off: refused, but the switch itself can be turned back on.
        WriteCase{"Rx1WritingOff", Family::RX1, WritingOff, false, 0x4701, 500, 4, 0x4701, 1000},
        WriteCase{"Rx2WritingOff", Family::RX2, WritingOff, false, 0x4701, 500, 4, 0x4701, 1000},
        WriteCase{"Rx5WritingOff", Family::RX5, WritingOff, false, 0x470C, 50, 4, 0x470C, 200},
        WriteCase{"Rx7WritingOff", Family::RX7, WritingOff, false, 0x4701, 500, 4, 0x4701, 1000},
        WriteCase{"Rx1SwitchBackOn", Family::RX1, WritingOff, false, 0x471A, 1, 0, 0x471A, 1},
        WriteCase{"Rx2SwitchBackOn", Family::RX2, WritingOff, false, 0x4726, 1, 0, 0x4717, 0x11},
        WriteCase{"Rx7SwitchBackOn", Family::RX7, WritingOff, false, 0x4726, 1, 0, 0x4717, 0x01},
        // Guarded parameters need the unlock write right before them.
        WriteCase{"Rx1InputOffsetLocked", Family::RX1, Nothing, false, 0x4714, 5, 4, 0x4714, 0},
        WriteCase{"Rx1InputOffsetUnlocked", Family::RX1, Nothing, true, 0x4714, 5, 0, 0x4714, 5},
        WriteCase{"Rx2RtdOffsetLocked", Family::RX2, Nothing, false, 0x4732, 7, 4, 0x4732, 0},
        WriteCase{"Rx2RtdOffsetUnlocked", Family::RX2, Nothing, true, 0x4732, 7, 0, 0x4732, 7},
        WriteCase{"Rx5OutputTypeLocked", Family::RX5, Nothing, false, 0x4730, 2, 4, 0x4730, 0},
        WriteCase{"Rx7InputOffsetLocked", Family::RX7, Nothing, false, 0x471D, 3, 4, 0x471D, 0},
        WriteCase{"Rx7InputOffsetUnlocked", Family::RX7, Nothing, true, 0x471D, 3, 0, 0x471D, 3},
        // Values the register cannot hold.
        WriteCase{"InputTypeBeyondTheTable", Family::RX2, Nothing, false, 0x4718, 18, 3, 0x4718, 0},
        WriteCase{"ByteParameterTooLarge", Family::RX5, Nothing, false, 0x471B, 300, 3, 0x471B, 20},
        WriteCase{"Rx1HeatCoolIsOneBit", Family::RX1, Nothing, false, 0x4718, 2, 3, 0x4718, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Unlock, HoldsForTheOneWriteThatFollows) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    auto& c = rig.add(Family::RX2, 1);
    const std::uint16_t version = c.reg(0x472A);
    EXPECT_EQ(rig.write(1, 0x472A, kUnlockWord)[1], 0x06);
    EXPECT_EQ(rig.write(1, 0x4701, 900)[1], 0x06);        // the unlock went to this one
    EXPECT_EQ(rig.write(1, 0x4733, 12), (Bytes{1, 0x86, 4}));
    // A refused write uses it up as well.
    EXPECT_EQ(rig.write(1, 0x472A, kUnlockWord)[1], 0x06);
    EXPECT_EQ(rig.write(1, 0x9999, 1), (Bytes{1, 0x86, 2}));
    EXPECT_EQ(rig.write(1, 0x4733, 12), (Bytes{1, 0x86, 4}));
    // Reads in between do not.
    EXPECT_EQ(rig.write(1, 0x472A, kUnlockWord)[1], 0x06);
    rig.read(1, 0x4700, 4);
    EXPECT_EQ(rig.write(1, 0x4733, 12)[1], 0x06);
    EXPECT_EQ(c.reg(0x4733), 12);
    EXPECT_EQ(c.reg(0x472A), version);  // the unlock register keeps showing the version
}

struct FactoryCase {
    Family family;
    std::uint16_t reset, clear;
};

class FactoryCommands : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(FactoryCommands, ResetRestoresParametersAndClearingResetsOnlyTheAdjustments) {
    const auto& f = GetParam();
    const std::uint16_t unlock = UnlockRegister(f.family);
    const std::uint16_t offset = f.family == Family::RX1 ? 0x4721 : 0x4732;  // RTD offset: an adjustment
    const std::uint16_t pb = f.family == Family::RX1 ? 0x4708 : 0x470C;
    Rig rig(Line("9600,8,E,1,RTU"));
    rig.add(f.family, 2);
    const std::uint16_t pbBefore = rig.read1(2, pb);
    ASSERT_EQ(rig.write(2, 0x4701, 4321)[1], 0x06);
    ASSERT_EQ(rig.write(2, pb, 99)[1], 0x06);
    ASSERT_EQ(rig.write(2, unlock, kUnlockWord)[1], 0x06);
    ASSERT_EQ(rig.write(2, offset, 0xFFF6)[1], 0x06);

    // Without the unlock the commands are refused and change nothing.
    EXPECT_EQ(rig.write(2, f.clear, kUnlockWord), (Bytes{2, 0x86, 4}));
    EXPECT_EQ(rig.write(2, f.reset, kUnlockWord), (Bytes{2, 0x86, 4}));
    EXPECT_EQ(rig.read1(2, offset), 0xFFF6);

    ASSERT_EQ(rig.write(2, unlock, kUnlockWord)[1], 0x06);
    EXPECT_EQ(rig.write(2, f.clear, kUnlockWord)[1], 0x06);
    EXPECT_EQ(rig.read1(2, offset), 0);
    EXPECT_EQ(rig.read1(2, 0x4701), 4321);  // not an adjustment

    ASSERT_EQ(rig.write(2, unlock, kUnlockWord)[1], 0x06);
    EXPECT_EQ(rig.write(2, f.reset, kUnlockWord)[1], 0x06);
    EXPECT_EQ(rig.read1(2, 0x4701), 1000);
    EXPECT_EQ(rig.read1(2, pb), pbBefore);
}

INSTANTIATE_TEST_SUITE_P(Families, FactoryCommands,
                         ::testing::Values(FactoryCase{Family::RX1, 0x4724, 0x4725},
                                           FactoryCase{Family::RX2, 0x474E, 0x474F},
                                           FactoryCase{Family::RX5, 0x474E, 0x474F},
                                           FactoryCase{Family::RX7, 0x474E, 0x474F}),
                         [](const auto& info) { return std::string(sim::FamilyName(info.param.family)); });

TEST(Rx2DecimalPoint, FollowsTheInputKind) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    rig.add(Family::RX2, 1);
    EXPECT_EQ(rig.read1(1, 0x4725), 1);  // thermocouple, one decimal
    EXPECT_EQ(rig.write(1, 0x4725, 2), (Bytes{1, 0x86, 3}));  // a temperature has none or one
    EXPECT_EQ(rig.write(1, 0x4725, 0)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x1017), 0);
    EXPECT_EQ(rig.read1(1, 0x4717) & 0x10, 0);  // the flag of the configuration byte
    EXPECT_EQ(rig.write(1, 0x4718, 15)[1], 0x06);  // 0..20 mA: a linear input
    EXPECT_EQ(rig.write(1, 0x1017, 3)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4725), 3);
}

}  // namespace
}  // namespace korvan::simtest
