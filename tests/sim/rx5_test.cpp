// RX5 protection levels and passwords, and its communication settings: the address and line
// settings change only once the echo has gone out under the old ones.
#include <gtest/gtest.h>

#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;

// 0x4751: access code in bits 3..6 (8 none, 4 level 1, 2 level 2, 1 level 3), password flags in 0..2.
constexpr std::uint16_t Protection(int code, int flags) { return static_cast<std::uint16_t>(code << 3 | flags); }

TEST(Rx5Protection, PasswordsChangeTheLevelOnlyWhenRight) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    auto& c = rig.add(Family::RX5, 1);
    c.setPassword(1, 0x12AB);
    c.setPassword(2, 0x2222);
    c.setProtection(1, 0b011);  // level 3; passwords of levels 1 and 2 enabled
    EXPECT_EQ(rig.read1(1, 0x4751), Protection(1, 0b011));
    EXPECT_EQ(rig.write(1, 0x4701, 500), (Bytes{1, 0x86, 4}));  // "PV,SV可读": nothing is written

    // A wrong password is echoed like any write; the level stays.
    EXPECT_EQ(rig.write(1, 0x106B, 0x12AC)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4751), Protection(1, 0b011));

    // The level-2 password opens down to level 1: SV and AT may be written, nothing else.
    EXPECT_EQ(rig.write(1, 0x106C, 0x2222)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4751), Protection(4, 0b011));
    EXPECT_EQ(rig.write(1, 0x4701, 500)[1], 0x06);
    EXPECT_EQ(rig.write(1, 0x470C, 50), (Bytes{1, 0x86, 4}));

    // The level-1 password removes the protection.
    EXPECT_EQ(rig.write(1, 0x106B, 0x12AB)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4751), Protection(8, 0b011));
    EXPECT_EQ(rig.write(1, 0x470C, 50)[1], 0x06);

    // Switching a password needs that password: level 2's off, then level 3's on with its factory password.
    EXPECT_EQ(rig.write(1, 0x106F, 0x1234)[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4751), Protection(8, 0b011));
    EXPECT_EQ(rig.write(1, 0x106F, 0x2222)[1], 0x06);
    EXPECT_EQ(rig.write(1, 0x1070, sim::kRx5FactoryPasswords[2])[1], 0x06);
    EXPECT_EQ(rig.read1(1, 0x4751), Protection(8, 0b101));
}

TEST(Rx5Protection, PasswordWritesAreTakenWithCommunicationWritingOff) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    auto& c = rig.add(Family::RX5, 1);
    c.setReg(0x4726, 0);
    c.setProtection(2, 0b001);
    EXPECT_EQ(rig.write(1, 0x106B, sim::kRx5FactoryPasswords[0])[1], 0x06);
    EXPECT_EQ(c.accessCode(), sim::kRx5NoProtection);
}

TEST(Rx5CommSettings, NewAddressAndLineTakeEffectAfterTheEcho) {
    Rig rig(Line("9600,7,O,1,ASCII"));
    auto& c = rig.add(Family::RX5, 1);
    EXPECT_EQ(rig.read1(1, 0x470B), 0x01A9);  // address 1; 7 data bits, 9600, odd, ASCII, 1 stop bit

    // Address 5 at 19200, 8N2, RTU (settings byte 0x32), sent and echoed under the old settings.
    const Bytes request = {0x01, 0x06, 0x47, 0x0B, 0x05, 0x32};
    EXPECT_EQ(rig.ask(request), request);
    EXPECT_EQ(c.address(), 5);
    EXPECT_EQ(protocol::formatLineConfig(c.line()), "19200,8,N,2,RTU");

    // The old settings get no answer any more; the new ones do.
    EXPECT_TRUE(rig.exchange(protocol::RequestBody(1, 0x03, 0x4700, 1)).empty());
    EXPECT_TRUE(rig.exchange(protocol::RequestBody(5, 0x03, 0x4700, 1)).empty());
    rig.pc->port->setLineSettings(Line("19200,8,N,2,RTU").line);
    rig.framing = protocol::Framing::Rtu;
    EXPECT_EQ(rig.read1(5, 0x470B), 0x0532);
    EXPECT_EQ(rig.read(5, 0x4700, 2).size(), 2u);
}

TEST(Rx5CommSettings, ImpossibleSettingsAreRefusedAndChangeNothing) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    auto& c = rig.add(Family::RX5, 1);
    for (std::uint16_t word : {std::uint16_t{0x0572},   // baud code 7
                               std::uint16_t{0x052D},   // parity code 3
                               std::uint16_t{0x05A3},   // RTU with 7 data bits
                               std::uint16_t{0x0025},   // address 0
                               std::uint16_t{0xF825}}) {  // address 248
        EXPECT_EQ(rig.write(1, 0x470B, word), (Bytes{1, 0x86, 3})) << std::hex << word;
    }
    EXPECT_EQ(c.address(), 1);
    EXPECT_EQ(protocol::formatLineConfig(c.line()), "9600,7,E,1,ASCII");
}

TEST(Rx5CommSettings, SynchronisationIsSwitchedByItsRegister) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    auto& c = rig.add(Family::RX5, 1);
    EXPECT_FALSE(c.synchronisation());
    EXPECT_EQ(rig.write(1, 0x4722, 1), protocol::RequestBody(1, 0x06, 0x4722, 1));
    EXPECT_TRUE(c.synchronisation());
    EXPECT_EQ(rig.read1(1, 0x4722), 1);
    EXPECT_EQ(rig.write(1, 0x4722, 2), (Bytes{1, 0x86, 3}));
    EXPECT_TRUE(c.synchronisation());
}

}  // namespace
}  // namespace korvan::simtest
