// The virtual line: wire time, chunked delivery, mismatched settings, silence, the ports it serves.
#include <gtest/gtest.h>

#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;

const Bytes kReadTwo = {0x01, 0x03, 0x47, 0x00, 0x00, 0x02};  // PV and SV

struct TimingCase {
    const char* name;
    const char* line;
    bool lineTiming;
    int bitsPerChar;  // start + data + parity + stop, restated here
    double requestChars;
    double silenceChars;  // RTU: the controller knows the request has ended after 3.5 quiet characters
    double replyChars;
};

class WireTime : public ::testing::TestWithParam<TimingCase> {};

TEST_P(WireTime, ReplyCompletesAfterRequestSilenceLatencyAndReply) {
    const auto& c = GetParam();
    const auto config = Line(c.line);
    Rig rig(config, {c.lineTiming, 1});
    rig.add(Family::RX2, 1);
    const Bytes frame = Frame(config.framing, kReadTwo);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(c.requestChars));

    const double charMs = 1000.0 * c.bitsPerChar / config.line.baudRate;
    const double wire = c.lineTiming ? (c.requestChars + c.replyChars) * charMs : 0.0;
    const double exact = wire + c.silenceChars * charMs + 5.0;  // default latency 5 ms

    rig.pc->port->send(frame);
    const auto replyLength = static_cast<std::size_t>(c.replyChars);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.pc->received.size() >= replyLength; }, 1000));
    // The virtual clock's ms reading is the ms by which the reply has ended (rounded up).
    EXPECT_GE(static_cast<double>(rig.clock.nowMs()), exact);
    EXPECT_LE(static_cast<double>(rig.clock.nowMs()), exact + 3.0);
    EXPECT_EQ(rig.body(rig.pc->received), (Bytes{0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0xE8}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WireTime,
    ::testing::Values(
        // 8 bytes out, 9 back: 20.5 characters of 11 bits at 9600 baud (1.146 ms) + 5 ms = 28.5 ms
        TimingCase{"Rtu8E1", "9600,8,E,1,RTU", true, 11, 8, 3.5, 9},
        TimingCase{"Rtu8N1", "9600,8,N,1,RTU", true, 10, 8, 3.5, 9},
        TimingCase{"Rtu38400", "38400,8,N,2,RTU", true, 11, 8, 3.5, 9},
        // 17 characters out, 19 back, no silence needed: the LF ends the frame.
        TimingCase{"Ascii7E1", "9600,7,E,1,ASCII", true, 10, 17, 0, 19},
        TimingCase{"Ascii2400", "2400,7,O,2,ASCII", true, 11, 17, 0, 19},
        TimingCase{"InstantAscii", "9600,7,E,1,ASCII", false, 10, 17, 0, 19},
        TimingCase{"InstantRtu", "9600,8,N,1,RTU", false, 10, 8, 3.5, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualLine, ReplyArrivesInChunksAsItWouldOffTheWire) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{4}}) {
        Rig rig(Line("9600,8,N,1,RTU"), {true, chunk});
        rig.add(Family::RX2, 1);
        const Bytes reply = rig.exchange(kReadTwo, 200);
        EXPECT_EQ(reply.size(), 9u);
        // At 1.04 ms a character no two chunks end within the same ms, so each is its own event.
        EXPECT_EQ(rig.pc->dataEvents, static_cast<int>((9 + chunk - 1) / chunk)) << chunk;
    }
}

TEST(VirtualLine, RtuFrameEndsOnlyAfterSilence) {
    Rig rig(Line("9600,8,N,1,RTU"), {true, 1});
    rig.add(Family::RX2, 1);
    const Bytes frame = Frame(protocol::Framing::Rtu, kReadTwo);
    const Bytes head(frame.begin(), frame.begin() + 5);
    const Bytes tail(frame.begin() + 5, frame.end());
    auto& port = *rig.pc->port;

    // A pause of under two characters inside the frame: still one frame, answered.
    port.send(head);
    rig.clock.advance(7);
    port.send(tail);
    rig.clock.advance(200);
    EXPECT_EQ(rig.pc->received.size(), 9u);

    // A pause of more than 3.5 characters (3.6 ms) splits it into two broken frames: no answer.
    rig.pc->received.clear();
    port.send(head);
    rig.clock.advance(15);
    port.send(tail);
    rig.clock.advance(200);
    EXPECT_TRUE(rig.pc->received.empty());

    // And the line is usable again afterwards.
    EXPECT_EQ(rig.exchange(kReadTwo, 200).size(), 9u);
}

TEST(VirtualLine, RtuRequestsHoldTogetherAtHighBaudRatesWhereverTheyStart) {
    // Above 9600 baud 3.5 characters last about a ms or less: a request running across ms
    // boundaries must still be one frame. A few bytes at 9600 baud before each request (noise to
    // the controller, which drops them) shift its start through fractions of a ms.
    const Bytes noise(23, 0x55);
    for (const char* text : {"38400,8,N,1,RTU", "38400,8,E,1,RTU", "38400,8,N,2,RTU", "19200,8,N,1,RTU"}) {
        const auto config = Line(text);
        Rig rig(config, {true, 1});
        rig.add(Family::RX2, 1);
        auto& port = *rig.pc->port;
        const Bytes frame = Frame(protocol::Framing::Rtu, kReadTwo);
        for (int i = 0; i < 50; ++i) {
            rig.pc->received.clear();
            rig.clock.advance(i % 7);
            const auto lead = static_cast<std::ptrdiff_t>(i % 24);
            if (lead > 0) {
                port.setLineSettings(Line("9600,8,N,1,RTU").line);
                port.send(Bytes(noise.begin(), noise.begin() + lead));
                port.setLineSettings(config.line);
            }
            port.send(frame);
            rig.clock.advance(100);
            ASSERT_EQ(rig.pc->received.size(), 9u) << text << " request " << i;
            const Bytes body = rig.body(rig.pc->received);  // CRC checked
            ASSERT_EQ(body.size(), 7u);
            EXPECT_EQ(Bytes(body.begin(), body.begin() + 3), (Bytes{0x01, 0x03, 0x04})) << text << " request " << i;
        }
    }
}

TEST(VirtualLine, ControllerWithOtherSettingsIsOnlyFoundUnderItsOwn) {
    platform::VirtualScheduler clock;
    platform::VirtualLine line(clock, std::make_unique<sim::Bus>(Line("9600,7,E,1,ASCII")), {true, 1});
    line.bus().add({Family::RX5, 1, Line("19200,8,N,1,RTU")});
    Pc pc(line, Line("9600,7,E,1,ASCII").line);

    pc.port->send(Frame(protocol::Framing::Ascii, kReadTwo));
    clock.advance(1000);
    EXPECT_TRUE(pc.received.empty());

    // Same baud rate, other framing: the bytes pass the UART but do not make a frame.
    pc.port->setLineSettings(Line("19200,8,N,1,RTU").line);
    pc.port->send(Frame(protocol::Framing::Ascii, kReadTwo));
    clock.advance(1000);
    EXPECT_TRUE(pc.received.empty());

    pc.port->send(Frame(protocol::Framing::Rtu, kReadTwo));
    clock.advance(1000);
    EXPECT_EQ(protocol::DecodeRtuReply(pc.received).check, protocol::FrameCheck::Intact);
}

TEST(VirtualLine, ReplyInOtherSettingsArrivesAsGarbageOfTheSameLength) {
    // A comparison as lax as a pseudo-terminal's (baud rate only) lets the controller answer; the
    // port, set to 7 data bits and even parity, cannot read an 8N1 reply.
    platform::VirtualScheduler clock;
    platform::VirtualLine line(clock, std::make_unique<sim::Bus>(Line("9600,8,N,1,ASCII")), {true, 1});
    line.bus().add({Family::RX2, 1, std::nullopt});
    line.bus().setLineComparison(
        [](const protocol::LineSettings& pc, const protocol::LineSettings& c) { return pc.baudRate == c.baudRate; });
    Pc pc(line, Line("9600,7,E,1,ASCII").line);
    const Bytes readSv = {0x01, 0x03, 0x47, 0x01, 0x00, 0x01};
    pc.port->send(Frame(protocol::Framing::Ascii, readSv));
    clock.advance(1000);
    const std::string good = ":01030203E80F\r\n";  // SV 100.0; LRC 0x100 - 0xF1
    ASSERT_EQ(pc.received.size(), good.size());
    EXPECT_NE(std::string(pc.received.begin(), pc.received.end()), good);
    EXPECT_NE(protocol::DecodeAsciiReply(pc.received).check, protocol::FrameCheck::Intact);

    // Deterministic: the same exchange gives the same garbage.
    const Bytes first = pc.received;
    pc.received.clear();
    pc.port->send(Frame(protocol::Framing::Ascii, readSv));
    clock.advance(1000);
    EXPECT_EQ(pc.received, first);
}

TEST(VirtualLine, PortsHearTheControllersButNotThemselves) {
    platform::VirtualScheduler clock;
    const auto config = Line("9600,7,E,1,ASCII");
    platform::VirtualLine line(clock, std::make_unique<sim::Bus>(config), {true, 1});
    line.bus().add({Family::RX7, 1, std::nullopt});
    Pc talker(line, config.line, 1);
    Pc listener(line, config.line, 2);
    Pc otherBaud(line, Line("19200,7,E,1,ASCII").line, 3);

    clock.advance(60000);  // nobody sends: silence everywhere
    EXPECT_EQ(talker.dataEvents + listener.dataEvents + otherBaud.dataEvents, 0);

    talker.port->send(Frame(protocol::Framing::Ascii, kReadTwo));
    clock.advance(1000);
    ASSERT_EQ(protocol::DecodeAsciiReply(talker.received).check, protocol::FrameCheck::Intact);
    EXPECT_EQ(talker.received.front(), ':');  // the reply alone, not an echo of the request
    EXPECT_EQ(listener.received, talker.received);
    EXPECT_EQ(otherBaud.received.size(), talker.received.size());
    EXPECT_NE(otherBaud.received, talker.received);
}

TEST(VirtualLine, BytesArrivingWhileThePortIsClosedAreLost) {
    Rig rig(Line("9600,7,E,1,ASCII"), {true, 1});
    rig.add(Family::RX2, 1);
    auto& port = *rig.pc->port;
    port.send(Frame(protocol::Framing::Ascii, kReadTwo));
    rig.clock.advance(30);  // the first bytes of the reply are in
    ASSERT_FALSE(rig.pc->received.empty());
    port.close();
    rig.pc->received.clear();
    rig.clock.advance(8);
    ASSERT_TRUE(port.open().ok);
    rig.clock.advance(1000);
    // Only what was still on the wire after the reopening: the tail of the reply, not the whole.
    const std::string tail(rig.pc->received.begin(), rig.pc->received.end());
    EXPECT_FALSE(tail.empty());
    EXPECT_LT(tail.size(), 19u - 8u);
    EXPECT_EQ(tail.back(), '\n');
}

TEST(VirtualLine, OpensOnlyTheComNumbersItServes) {
    platform::VirtualScheduler clock;
    auto line = std::make_unique<platform::VirtualLine>(clock, std::make_unique<sim::Bus>(protocol::LineConfig{}));
    line->serveComNumbers({1, 2});
    auto port = line->makePort();
    port->setComNumber(5);
    const auto refused = port->open();
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(port->isOpen());
    EXPECT_NE(refused.message.find("COM5"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("COM1, COM2"), std::string::npos) << refused.message;
    port->setComNumber(2);
    EXPECT_TRUE(port->open().ok);
    EXPECT_EQ(port->deviceName(), "COM2 (virtual line)");

    // A port that outlives its line fails to open instead of touching it.
    port->close();
    line.reset();
    const auto gone = port->open();
    EXPECT_FALSE(gone.ok);
    EXPECT_FALSE(gone.message.empty());
    port->send(std::string(":010347000002B3\r\n"));  // no line, nothing happens
}

}  // namespace
}  // namespace korvan::simtest
