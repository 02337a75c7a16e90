// Raw frames from the PC side through a virtual port, answered by simulated controllers.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/demo.hpp"
#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using protocol::Framing;
using sim::Family;

// The two line settings used throughout: 7-bit ASCII with even parity, and 8-bit RTU with no
// parity.
const char* kAscii = "9600,7,E,1,ASCII";
const char* kRtu = "9600,8,N,1,RTU";

TEST(ControllerFrames, AsciiReadGivesTheExactReplyText) {
    Rig rig(Line(kAscii));
    rig.add(Family::RX2, 1);
    // PV 25.0 (0x00FA) and SV 100.0 (0x03E8); LRC = 0x100 - (01+03+04+00+FA+03+E8 = 0x1ED) & 0xFF = 0x13.
    const Bytes reply = rig.exchangeRaw(Text(":010347000002B3\r\n"));
    EXPECT_EQ(std::string(reply.begin(), reply.end()), ":01030400FA03E813\r\n");
    // The body drops the framing, whether ':' and LRC and CRLF or the CRC, and leaves the same
    // seven bytes for either framing.
    EXPECT_EQ(rig.body(reply), (Bytes{0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0xE8}));
}

TEST(ControllerFrames, RtuReadGivesTheExactReplyBytes) {
    Rig rig(Line(kRtu));
    rig.add(Family::RX2, 1);
    // Request CRC-16/MODBUS of 01 03 47 00 00 02 is 0xBFD0, of the reply body 0xBCDA (low byte first).
    const Bytes reply = rig.exchangeRaw({0x01, 0x03, 0x47, 0x00, 0x00, 0x02, 0xD0, 0xBF});
    EXPECT_EQ(reply, (Bytes{0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0xE8, 0xDA, 0xBC}));
    EXPECT_EQ(rig.body(reply), (Bytes{0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0xE8}));
}

// A write function paired with the read function that reads it back: the standard 0x06/0x03 or the
// pair 0x68/0x67.
struct WriteCase {
    const char* line;
    std::uint8_t writeFunction;
    std::uint8_t readFunction;
};

class WriteThenRead : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteThenRead, EchoesTheWriteAndReadsTheNewValueBack) {
    const WriteCase c = GetParam();
    Rig rig(Line(c.line));
    auto& controller = rig.add(Family::RX7, 3);
    const Bytes write = {0x03, c.writeFunction, 0x47, 0x01, 0x05, 0xDC};  // SV 150.0
    // A single write is answered with an echo of the whole request. 0x05DC is 1500, that is 150.0
    // in tenths.
    EXPECT_EQ(rig.body(rig.exchange(write)), write);
    EXPECT_EQ(controller.reg(0x4701), 0x05DC);
    EXPECT_EQ(rig.body(rig.exchange({0x03, c.readFunction, 0x47, 0x01, 0x00, 0x01})),
              (Bytes{0x03, c.readFunction, 0x02, 0x05, 0xDC}));
}

// Both function pairs on both framings, four cases in all.
INSTANTIATE_TEST_SUITE_P(Framings, WriteThenRead,
                         ::testing::Values(WriteCase{kAscii, 0x06, 0x03}, WriteCase{kRtu, 0x06, 0x03},
                                           WriteCase{kAscii, 0x68, 0x67}, WriteCase{kRtu, 0x68, 0x67}));

TEST(ControllerFrames, FirmwareVersionSurvivesTheUnlockWrite) {
    // The unlock command goes to the register that reports the version; it must not overwrite it.
    Rig rig(Line(kAscii));
    auto& rx2 = rig.add(Family::RX2, 1);
    auto& rx1 = rig.add(Family::RX1, 2);
    const std::uint16_t rx2Version = rx2.reg(0x472A);
    const std::uint16_t rx1Version = rx1.reg(0x471B);
    // Both versions must be nonzero before the write, so a register zeroed by the unlock would be
    // caught.
    ASSERT_NE(rx2Version, 0);
    ASSERT_NE(rx1Version, 0);
    const Bytes unlock2 = {0x01, 0x06, 0x47, 0x2A, 0x12, 0x34};
    const Bytes unlock1 = {0x02, 0x06, 0x47, 0x1B, 0x12, 0x34};
    EXPECT_EQ(rig.body(rig.exchange(unlock2)), unlock2);
    // The controller still echoes the unlock as a normal write, although the register keeps its
    // version.
    EXPECT_EQ(rig.body(rig.exchange(unlock1)), unlock1);
    EXPECT_EQ(rx2.reg(0x472A), rx2Version);
    EXPECT_EQ(rx1.reg(0x471B), rx1Version);
}

struct ExceptionCase {
    const char* name;
    const char* line;
    Bytes request;
    Bytes expected;  // reply body
};

class Exceptions : public ::testing::TestWithParam<ExceptionCase> {};

TEST_P(Exceptions, AnswerWithTheFunctionMarkedAndTheCode) {
    const auto& c = GetParam();
    Rig rig(Line(c.line));
    auto& controller = rig.add(Family::RX5, 7);
    // Taken before the request, so the comparison below shows an exception has no side effect.
    const auto before = controller.registers();
    EXPECT_EQ(rig.body(rig.exchange(c.request)), c.expected);
    EXPECT_EQ(controller.registers(), before);  // nothing was created or changed
}

// The reply function is the request's with the high bit set, 0x03 to 0x83 and 0x67 to 0xE7. The
// codes follow Modbus: 01 for an unknown function, 02 for a missing address or a read running past
// the table, 03 for a read of zero registers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exceptions,
    ::testing::Values(
        ExceptionCase{"ReadMissing", kAscii, {0x07, 0x03, 0x90, 0x00, 0x00, 0x01}, {0x07, 0x83, 0x02}},
        ExceptionCase{"ReadRunsPastTheTable", kRtu, {0x07, 0x03, 0x47, 0x37, 0x00, 0x04}, {0x07, 0x83, 0x02}},
        ExceptionCase{"WriteMissing", kRtu, {0x07, 0x06, 0x90, 0x00, 0x00, 0x01}, {0x07, 0x86, 0x02}},
        ExceptionCase{"OwnReadMissing", kAscii, {0x07, 0x67, 0x90, 0x00, 0x00, 0x01}, {0x07, 0xE7, 0x02}},
        ExceptionCase{"OwnWriteMissing", kRtu, {0x07, 0x68, 0x90, 0x00, 0x00, 0x01}, {0x07, 0xE8, 0x02}},
        ExceptionCase{"UnknownFunction", kAscii, {0x07, 0x2B, 0x47, 0x00, 0x00, 0x01}, {0x07, 0xAB, 0x01}},
        ExceptionCase{"ReadOfNoRegisters", kRtu, {0x07, 0x03, 0x47, 0x00, 0x00, 0x00}, {0x07, 0x83, 0x03}}),
    [](const auto& info) { return std::string(info.param.name); });

struct IdentCase {
    Family family;
    sim::Controller::Rx1Identification rx1Mode;
    Bytes expected;
};

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, AnswersByFamily) {
    const auto& c = GetParam();
    for (const char* line : {kAscii, kRtu}) {
        Rig rig(Line(line));
        rig.add(c.family, 9).setRx1Identification(c.rx1Mode);
        // Reads three words from 0x0012 with function 0x67. Only the expected prefix is compared,
        // so the remaining bytes are free.
        const Bytes reply = rig.body(rig.exchange({0x09, 0x67, 0x00, 0x12, 0x00, 0x03}));
        ASSERT_GE(reply.size(), c.expected.size()) << line;
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(c.expected.size())), c.expected)
            << line;
    }
}

using Rx1Mode = sim::Controller::Rx1Identification;
// The RX1 mode is set on every family, but only RX1's reply depends on it. Byte count 0x06 covers
// the three words requested.
INSTANTIATE_TEST_SUITE_P(
    Families, Identification,
    ::testing::Values(
        // RX1 has no identification function: its own reply function, or a refusal.
        IdentCase{Family::RX1, Rx1Mode::Function77, {0x09, 0x77, 0x06}},
        IdentCase{Family::RX1, Rx1Mode::ExceptionE7, {0x09, 0xE7, 0x01}},
        // word 0 = 2, word 1 = model number
        IdentCase{Family::RX2, Rx1Mode::Function77, {0x09, 0x67, 0x06, 0x00, 0x02, 0x00, 0x01}},
        IdentCase{Family::RX5, Rx1Mode::Function77, {0x09, 0x67, 0x06, 0x00, 0x02, 0x00, 0x02}},
        IdentCase{Family::RX7, Rx1Mode::ExceptionE7, {0x09, 0x67, 0x06, 0x00, 0x02, 0x00, 0x06}}));

TEST(ControllerFrames, BroadcastWriteIsAppliedEverywhereWithNoReply) {
    for (const char* line : {kAscii, kRtu}) {
        Rig rig(Line(line));
        auto& a = rig.add(Family::RX1, 1);
        auto& b = rig.add(Family::RX2, 2);
        auto& c = rig.add(Family::RX7, 3);
        // Address 0 is a broadcast. Each exchange waits its 2000 ms bound and gets no reply, yet
        // all three controllers take 0x022B.
        EXPECT_TRUE(rig.exchange({0x00, 0x06, 0x47, 0x01, 0x02, 0x2B}, 2000).empty()) << line;
        EXPECT_EQ(a.reg(0x4701), 0x022B) << line;
        EXPECT_EQ(b.reg(0x4701), 0x022B) << line;
        EXPECT_EQ(c.reg(0x4701), 0x022B) << line;
        // Even a broadcast that fails stays silent: nobody may answer address 0.
        EXPECT_TRUE(rig.exchange({0x00, 0x06, 0x90, 0x00, 0x00, 0x01}, 2000).empty()) << line;
        EXPECT_TRUE(rig.exchange({0x00, 0x03, 0x47, 0x00, 0x00, 0x01}, 2000).empty()) << line;
    }
}

TEST(ControllerFrames, FramesThatDoNotCheckOutAreIgnored) {
    Rig ascii(Line(kAscii));
    auto& controller = ascii.add(Family::RX2, 1);
    // The right LRC for this request is 0xB3, as in the first test.
    EXPECT_TRUE(ascii.exchangeRaw(Text(":010347000002B4\r\n")).empty());  // LRC off by one
    EXPECT_TRUE(ascii.exchangeRaw(Text(":010347000002b3\r\n")).empty());  // lower case is not hex here
    // 0x01+0x06+0x47+0x01 = 0x4F and 0x100 - 0x4F = 0xB1, so only the length gives the frame away.
    EXPECT_TRUE(ascii.exchangeRaw(Text(":01064701B1\r\n")).empty());      // cut short, LRC right
    EXPECT_TRUE(ascii.exchangeRaw(Text(":01064701XY00B1\r\n")).empty());  // not hex
    // A frame restarts at ':' so noise before it does no harm.
    EXPECT_FALSE(ascii.exchangeRaw(Text("\x13zz:010347000002B3\r\n")).empty());
    // 1000 is the SV of 100.0 read in the first test, so none of the rejected writes to 0x4701
    // took effect.
    EXPECT_EQ(controller.reg(0x4701), 1000);

    Rig rtu(Line(kRtu));
    rtu.add(Family::RX2, 1);
    EXPECT_TRUE(rtu.exchangeRaw({0x01, 0x03, 0x47, 0x00, 0x00, 0x02, 0xD0, 0xBE}).empty());  // CRC off
    // The right CRC bytes in the wrong order are refused, because the CRC must travel low byte
    // first.
    EXPECT_TRUE(rtu.exchangeRaw({0x01, 0x03, 0x47, 0x00, 0x00, 0x02, 0xBF, 0xD0}).empty());  // CRC swapped
}

TEST(ControllerFrames, ControllersAnswerOnlyTheirOwnAddress) {
    platform::VirtualScheduler clock;
    platform::VirtualLine line(clock, sim::MakeDemoBus(), {false, 1});
    Pc pc(line, sim::DefaultControllerLine().line);
    // Indexed by address - 1. The demo families RX1, RX2, RX5, RX7, RX2, RX7 give the models 1, 2,
    // 6, 1, 6 of the identification cases, with -1 marking RX1's 0x77 reply.
    const int expectedModel[] = {-1, 1, 2, 6, 1, 6};  // RX1 answers with 0x77 instead
    for (int address = 1; address <= 6; ++address) {
        pc.received.clear();
        pc.port->send(protocol::BuildAsciiRequest(protocol::RequestBody(address, 0x67, 0x0012, 3)));
        clock.advance(300);
        const auto decoded = protocol::DecodeAsciiReply(pc.received);
        ASSERT_EQ(decoded.check, protocol::FrameCheck::Intact) << address;
        ASSERT_GE(decoded.bytes.size(), 7u);
        EXPECT_EQ(decoded.bytes[0], address);
        if (expectedModel[address - 1] < 0) {
            EXPECT_EQ(decoded.bytes[1], 0x77);
        } else {
            EXPECT_EQ(decoded.bytes[1], 0x67);
            // Byte 6 is the low byte of word 1, the model number.
            EXPECT_EQ(decoded.bytes[6], expectedModel[address - 1]) << address;
        }
    }
    pc.received.clear();
    pc.port->send(protocol::BuildAsciiRequest(protocol::RequestBody(9, 0x03, 0x4700, 1)));
    clock.advance(1000);
    // No controller sits at address 9, so nothing comes back within 1000 ms.
    EXPECT_TRUE(pc.received.empty());
}

TEST(ControllerFrames, DemoLineHasEveryFamilyAtTheDefaultSettings) {
    platform::VirtualScheduler clock;
    auto line = platform::MakeDemoLine(clock);
    EXPECT_TRUE(line->options().lineTiming);
    const Family expected[] = {Family::RX1, Family::RX2, Family::RX5, Family::RX7, Family::RX2, Family::RX7};
    const auto controllers = line->bus().controllers();
    ASSERT_EQ(controllers.size(), 6u);
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        EXPECT_EQ(controllers[i]->family(), expected[i]);
        EXPECT_EQ(controllers[i]->address(), static_cast<int>(i) + 1);
        EXPECT_EQ(protocol::formatLineConfig(controllers[i]->line()), "9600,7,E,1,ASCII");
    }
    // Every COM number from 1 to 12 opens on the demo line.
    for (int com = 1; com <= 12; ++com) {
        auto port = line->makePort();
        port->setComNumber(com);
        EXPECT_TRUE(port->open().ok) << com;
    }
}

TEST(ProcessModel, PvFollowsSvWithTwentySecondLagAndFallsBackWhenStopped) {
    Rig rig(Line(kAscii));  // instant line: each request is handled the moment it is sent
    auto& c = rig.add(Family::RX2, 1);
    auto readPv = [&rig] {
        const Bytes reply = rig.body(rig.exchange({0x01, 0x03, 0x47, 0x00, 0x00, 0x01}, 100));
        // A five-byte reply is address, function, count and one signed 16-bit value in tenths.
        // -9999 marks a missing reply.
        return reply.size() == 5 ? static_cast<std::int16_t>(reply[3] << 8 | reply[4]) : -9999;
    };
    const double tau = 20000.0;
    EXPECT_EQ(readPv(), 250);  // 25.0 at t = 0; SV is 100.0
    // The test counts each read as its 100 ms bound, so this puts the second read at t = 20 000
    // and the stop at t = 20 100.
    rig.clock.advance(20000 - 100);
    // One time constant later PV has gone 63 % of the way: 25.0 + 75.0 * (1 - 1/e) = 72.4.
    EXPECT_NEAR(readPv(), 250 + 750 * (1 - std::exp(-1.0)), 1.0);
    EXPECT_GT(c.reg(0x4702), 0);  // heating

    // Stopped at t = 20100: PV falls back toward 25.0 with the same lag, the output goes off.
    const double pvAtStop = 250 + 750 * (1 - std::exp(-20100 / tau));
    // Writing 0 to 0x4723 stops the controller.
    rig.exchange({0x01, 0x06, 0x47, 0x23, 0x00, 0x00}, 100);
    rig.clock.advance(20000 - 100);
    // The stop write moves time to 20 200, so this read comes at 40 100, one time constant after
    // the stop. pvAtStop ≈ 725.5, and 250 + 475.5 × 0.368 ≈ 425 tenths.
    EXPECT_NEAR(readPv(), 250 + (pvAtStop - 250) * std::exp(-1.0), 1.0);
    // Register 0x4702 was positive while heating and is zero once stopped.
    EXPECT_EQ(c.reg(0x4702), 0);
}

}  // namespace
}  // namespace korvan::simtest
