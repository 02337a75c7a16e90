// The typed request: its frames in both framings, the lengths its reply can have, and which
// replies answer it. Frames restated by hand (LRC: two's complement of the byte sum; CRC-16/MODBUS
// low byte first, the one whose check of "123456789" is 0x4B37).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/request.hpp"

namespace korvan::protocol {
namespace {

using protocol::Framing;

// Copies each character into one byte, so frames written as literal text compare directly with the
// Bytes a request builds; "#AB\r\n" gives five bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Shared by the WriteMany frame case and the match case: the frame carries them as 00 01 00 02
// after the byte count 04, and the echo that answers it repeats the count 2.
const std::uint16_t kTwoWords[] = {0x0001, 0x0002};

// One request with the ASCII text and RTU bytes it must produce, the reply length it announces and
// whether it goes to address 0.
struct FrameCase {
    const char* name;
    Request request;
    std::string ascii;
    Bytes rtu;
    std::size_t replyLength;
    bool broadcast;
};

TEST(Request, FramesAndReplyLengths) {
    // Worked LRC for the first case: 01+03+47+01+00+01 = 0x4D, and its two's complement is 0xB3.
    // Reply lengths: a read of n registers is 3 + 2n + 2 bytes (7 for one, 11 for the three of
    // Identify), and a write or WriteMany echo is 8. OfCode with 0x03 yields the same frames as
    // Read.
    const FrameCase cases[] = {
        {"Read", Request::Read(1, 0x4701, 1), ":010347010001B3\r\n", {0x01, 0x03, 0x47, 0x01, 0x00, 0x01, 0xC1, 0x7E}, 7, false},
        {"Write", Request::Write(1, 0x4701, 300), ":01064701012C84\r\n", {0x01, 0x06, 0x47, 0x01, 0x01, 0x2C, 0xCC, 0xF3}, 8, false},
        {"Identify", Request::Read(1, 0x0012, 3, Function::ControllerRead), ":01670012000383\r\n",
         {0x01, 0x67, 0x00, 0x12, 0x00, 0x03, 0xD4, 0x06}, 11, false},
        {"WriteMany", Request::WriteMany(1, 0x4700, kTwoWords), ":01104700000204000100029F\r\n",
         {0x01, 0x10, 0x47, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02, 0x34, 0x5D}, 8, false},
        {"Broadcast", Request::Write(0, 0x4701, 1), ":000647010001B1\r\n", {0x00, 0x06, 0x47, 0x01, 0x00, 0x01, 0x0C, 0xAF}, 8, true},
        {"OfCode", Request::OfCode(1, 0x03, 0x4701, 1), ":010347010001B3\r\n", {0x01, 0x03, 0x47, 0x01, 0x00, 0x01, 0xC1, 0x7E}, 7, false},
        // Raw bytes go out as they are, in either framing, and announce no reply length.
        {"Raw", Request::Raw(Text("#AB\r\n")), "#AB\r\n", Text("#AB\r\n"), 0, false},
    };
    // Each case is checked in both framings; the name labels any failure.
    for (const FrameCase& c : cases) {
        EXPECT_EQ(c.request.frame(Framing::Ascii), Text(c.ascii)) << c.name;
        EXPECT_EQ(c.request.frame(Framing::Rtu), c.rtu) << c.name;
        EXPECT_EQ(c.request.replyLength(), c.replyLength) << c.name;
        EXPECT_EQ(c.request.broadcast(), c.broadcast) << c.name;
    }
    EXPECT_EQ(Request::kShortestReplyLength, 5u);  // address, function | 0x80, code, CRC
    // Four registers: address, function and byte count, 8 data bytes, 2 CRC bytes give 13.
    EXPECT_EQ(Request::Read(1, 0x4700, 4).replyLength(), 13u);
}

// The verdict expected when the reply bytes are held against the request.
struct MatchCase {
    const char* name;
    Request request;
    Bytes reply;  // without the check
    Match match;
};

TEST(Request, MatchesOnlyItsOwnReply) {
    // Two registers, so the answer must carry byte count 4 and exactly 4 data bytes; a count or
    // frame length that differs makes it Malformed.
    const Request read = Request::Read(1, 0x4700, 2);
    const Request identify = Request::Read(1, 0x0012, 3, Function::ControllerRead);
    const Request write = Request::Write(1, 0x4701, 300);
    const Request many = Request::WriteMany(1, 0x4700, kTwoWords);
    // A refusal is the function code with 0x80 set: 0x83 refuses the read, and 0xE7 (0x67 | 0x80)
    // also counts as a refusal of the plain read. A write echo must repeat register and value
    // exactly with nothing after, and 0x86 answering a read is another function's refusal.
    const MatchCase cases[] = {
        {"ReadAnswer", read, {0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0x20}, Match::Answer},
        {"ReadOtherAddress", read, {0x02, 0x03, 0x04, 0x00, 0xFA, 0x03, 0x20}, Match::WrongAddress},
        // The reply to a read of another length: its byte count gives it away.
        {"ReadCountOfAnotherRead", read, {0x01, 0x03, 0x02, 0x00, 0xFA}, Match::Malformed},
        {"ReadCountLongerThanFrame", read, {0x01, 0x03, 0x04, 0x00, 0xFA}, Match::Malformed},
        {"ReadFrameLongerThanCount", read, {0x01, 0x03, 0x02, 0x00, 0xFA, 0x03, 0x20}, Match::Malformed},
        {"ReadRefused", read, {0x01, 0x83, 0x02}, Match::Exception},
        {"ReadRefusedByTwin", read, {0x01, 0xE7, 0x01}, Match::Exception},
        {"ReadAnsweredAsWrite", read, {0x01, 0x06, 0x47, 0x00, 0x00, 0x02}, Match::OtherFunction},
        {"ReadRefusalOfAWrite", read, {0x01, 0x86, 0x02}, Match::OtherFunction},
        {"ReadTooShort", read, {0x01}, Match::Malformed},
        {"IdentifyAnswer", identify, {0x01, 0x67, 0x06, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00}, Match::Answer},
        {"IdentifyRx1OwnCode", identify, {0x01, 0x77, 0x00}, Match::OtherFunction},
        {"IdentifyRefused", identify, {0x01, 0xE7, 0x01}, Match::Exception},
        {"WriteEcho", write, {0x01, 0x06, 0x47, 0x01, 0x01, 0x2C}, Match::Answer},
        {"WriteEchoOtherValue", write, {0x01, 0x06, 0x47, 0x01, 0x01, 0x2D}, Match::EchoMismatch},
        {"WriteEchoOtherRegister", write, {0x01, 0x06, 0x47, 0x02, 0x01, 0x2C}, Match::EchoMismatch},
        {"WriteEchoWithMore", write, {0x01, 0x06, 0x47, 0x01, 0x01, 0x2C, 0x00}, Match::EchoMismatch},
        {"WriteRefused", write, {0x01, 0x86, 0x03}, Match::Exception},
        {"WriteAnsweredAsRead", write, {0x01, 0x03, 0x02, 0x01, 0x2C}, Match::OtherFunction},
        {"WriteManyAnswer", many, {0x01, 0x10, 0x47, 0x00, 0x00, 0x02}, Match::Answer},
        {"WriteManyOtherCount", many, {0x01, 0x10, 0x47, 0x00, 0x00, 0x03}, Match::EchoMismatch},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(c.request.matches(c.reply), c.match) << c.name;
}

// 0x03 and 0x67 both read registers and 0x06 and 0x68 both write one; a refusal code such as 0x83
// and the many-register write 0x10 belong to neither family.
TEST(Request, FunctionFamilies) {
    EXPECT_TRUE(ReadsRegisters(0x03));
    EXPECT_TRUE(ReadsRegisters(0x67));
    EXPECT_FALSE(ReadsRegisters(0x06));
    EXPECT_FALSE(ReadsRegisters(0x83));
    EXPECT_TRUE(WritesOneRegister(0x06));
    EXPECT_TRUE(WritesOneRegister(0x68));
    EXPECT_FALSE(WritesOneRegister(0x10));
    EXPECT_FALSE(WritesOneRegister(0x03));
}

}  // namespace
}  // namespace korvan::protocol
