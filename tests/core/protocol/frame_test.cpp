// Frame codec: known-answer vectors are written out here, never taken from the code under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame.hpp"

namespace korvan::protocol {
namespace {

using namespace std::string_view_literals;

Bytes B(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(ByteToHex, LowEightBitsUppercase) {
    const struct {
        int value;
        const char* hex;
    } cases[] = {{0, "00"}, {0x0A, "0A"}, {0x7F, "7F"}, {0xFF, "FF"}, {256, "00"}, {0x1F5, "F5"}, {-1, "FF"}};
    for (const auto& c : cases) EXPECT_EQ(ByteToHex(c.value), c.hex) << c.value;
}

TEST(HexPairValue, UppercaseDigitsOnlyMeanTheirValue) {
    EXPECT_EQ(HexPairValue('0', '0'), 0x00);
    EXPECT_EQ(HexPairValue('9', '9'), 0x99);
    EXPECT_EQ(HexPairValue('A', '0'), 0xA0);
    EXPECT_EQ(HexPairValue('F', 'F'), 0xFF);
    EXPECT_EQ(HexPairValue('B', '3'), 0xB3);
    // Lowercase counts as (c - 0x37) as well, which is not its hex value.
    EXPECT_NE(HexPairValue('a', '0'), 0xA0);
    EXPECT_EQ(HexPairValue('a', '0'), ('a' - 0x37) * 16);
}

TEST(LrcOfHexText, KnownAnswersAndBounds) {
    EXPECT_EQ(LrcOfHexText(":010347010001", 13), 0xB3);
    // A trailing odd character is not a pair.
    EXPECT_EQ(LrcOfHexText(":0103470100017", 14), 0xB3);
    // Only the pairs inside `length` count.
    EXPECT_EQ(LrcOfHexText(":010347010001", 5), static_cast<std::uint8_t>(0x100 - 0x04));
    EXPECT_EQ(LrcOfHexText(":010300000001", 13), 0xFB);
    // A length past the text is held to the text.
    EXPECT_EQ(LrcOfHexText(":010347010001", 1000), 0xB3);
    EXPECT_EQ(LrcOfHexText("", 0), 0x00);
    EXPECT_EQ(LrcOfHexText(":", 1), 0x00);
}

TEST(Crc16, KnownAnswers) {
    const struct {
        Bytes bytes;
        std::uint16_t crc;
    } cases[] = {
        {B({0x01, 0x03, 0x47, 0x01, 0x00, 0x01}), 0x7EC1},
        {B({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), 0x0A84},
        {Text("123456789"), 0x4B37},
        {B({0x01, 0x83, 0x02}), 0xF1C0},
        {Bytes{}, 0xFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(Crc16(c.bytes), c.crc) << ::testing::PrintToString(c.bytes);
}

TEST(Requests, AsciiAndRtuFormsOfOneRead) {
    const Bytes body = RequestBody(0x01, 0x03, 0x4701, 0x0001);
    EXPECT_EQ(body, B({0x01, 0x03, 0x47, 0x01, 0x00, 0x01}));
    const std::string ascii = BuildAsciiRequest(body);
    EXPECT_EQ(ascii, ":010347010001B3\r\n");
    EXPECT_EQ(ascii.size(), 17u);
    EXPECT_EQ(BuildRtuRequest(body), B({0x01, 0x03, 0x47, 0x01, 0x00, 0x01, 0xC1, 0x7E}));
    EXPECT_EQ(BuildRtuRequest(RequestBody(1, 3, 0, 1)), B({0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    // Broadcast write, register and value high byte first.
    EXPECT_EQ(RequestBody(0, 0x06, 0x1234, 0xABCD), B({0x00, 0x06, 0x12, 0x34, 0xAB, 0xCD}));
}

TEST(HexTextToBytes, InPlaceSkippingFirstCharacterAndBounded) {
    Bytes buf = Text(":0103FF");
    EXPECT_EQ(HexTextToBytes(buf, 3), 3u);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 3), B({0x01, 0x03, 0xFF}));

    Bytes blank = Text(" 7F");  // the tester puts a blank at position 0
    EXPECT_EQ(HexTextToBytes(blank, 1), 1u);
    EXPECT_EQ(blank[0], 0x7F);

    // More pairs asked than the buffer holds: only whole pairs inside it are converted,
    // and the bytes past them stay as they were.
    Bytes shortBuf = Text(":01A");
    EXPECT_EQ(HexTextToBytes(shortBuf, 10), 1u);
    EXPECT_EQ(shortBuf, B({0x01, '0', '1', 'A'}));

    Bytes empty;
    EXPECT_EQ(HexTextToBytes(empty, 4), 0u);
}

struct DecodeCase {
    const char* name;
    Bytes received;
    FrameCheck check;
    Bytes bytes;
};

TEST(DecodeAsciiReply, Table) {
    const DecodeCase cases[] = {
        {"intact read", Text(":010302000AF0\r\n"), FrameCheck::Intact, B({0x01, 0x03, 0x02, 0x00, 0x0A})},
        {"intact echo", Text(":010347010001B3\r\n"), FrameCheck::Intact, B({0x01, 0x03, 0x47, 0x01, 0x00, 0x01})},
        {"intact exception", Text(":0183027A\r\n"), FrameCheck::Intact, B({0x01, 0x83, 0x02})},
        {"bad LRC", Text(":010302000AF1\r\n"), FrameCheck::BadCheck, B({0x01, 0x03, 0x02, 0x00, 0x0A})},
        {"damaged data", Text(":010302001AF0\r\n"), FrameCheck::BadCheck, B({0x01, 0x03, 0x02, 0x00, 0x1A})},
        // Cut before the LRC: the last data byte is taken as the check and fails.
        {"truncated", Text(":010302000A"), FrameCheck::BadCheck, B({0x01, 0x03, 0x02, 0x00})},
        {"no colon", Text("010302000AF0\r\n"), FrameCheck::Malformed, {}},
        {"garbage first", Text("\0:010302000AF0\r\n"sv), FrameCheck::Malformed, {}},
        {"empty", {}, FrameCheck::Malformed, {}},
        {"colon only", Text(":\r\n"), FrameCheck::Malformed, {}},
        {"one byte only", Text(":00\r\n"), FrameCheck::Malformed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedReply r = DecodeAsciiReply(c.received);
        EXPECT_EQ(r.check, c.check);
        EXPECT_EQ(r.bytes, c.bytes);
    }
}

TEST(DecodeAsciiReply, TrailingBytesAfterTheFrameAreNotIntact) {
    // Whatever follows CR LF is read as more pairs, so the sum no longer closes.
    for (const char* text : {":010302000AF0\r\n00", ":010302000AF0\r\n:010302000AF0\r\n", ":010302000AF001\r\n"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(DecodeAsciiReply(Text(text)).check, FrameCheck::Intact);
    }
}

TEST(DecodeRtuReply, Table) {
    const DecodeCase cases[] = {
        {"intact read", B({0x01, 0x03, 0x02, 0x00, 0x0A, 0x38, 0x43}), FrameCheck::Intact,
         B({0x01, 0x03, 0x02, 0x00, 0x0A})},
        {"intact echo", B({0x01, 0x06, 0x47, 0x01, 0x00, 0x05, 0x0C, 0xBD}), FrameCheck::Intact,
         B({0x01, 0x06, 0x47, 0x01, 0x00, 0x05})},
        {"intact exception", B({0x01, 0x83, 0x02, 0xC0, 0xF1}), FrameCheck::Intact, B({0x01, 0x83, 0x02})},
        {"CRC bytes swapped", B({0x01, 0x03, 0x02, 0x00, 0x0A, 0x43, 0x38}), FrameCheck::BadCheck,
         B({0x01, 0x03, 0x02, 0x00, 0x0A})},
        {"damaged data", B({0x01, 0x03, 0x02, 0x00, 0x0B, 0x38, 0x43}), FrameCheck::BadCheck,
         B({0x01, 0x03, 0x02, 0x00, 0x0B})},
        {"truncated", B({0x01, 0x03, 0x02, 0x00, 0x0A, 0x38}), FrameCheck::BadCheck, B({0x01, 0x03, 0x02, 0x00})},
        {"over-long", B({0x01, 0x03, 0x02, 0x00, 0x0A, 0x38, 0x43, 0x01}), FrameCheck::BadCheck,
         B({0x01, 0x03, 0x02, 0x00, 0x0A, 0x38})},
        // The CRC cannot see one trailing zero byte (the CRC of a frame plus its low byte is its
        // high byte): only the length rules of the callers can refuse such a reply.
        {"over-long by a zero byte", B({0x01, 0x03, 0x02, 0x00, 0x0A, 0x38, 0x43, 0x00}), FrameCheck::Intact,
         B({0x01, 0x03, 0x02, 0x00, 0x0A, 0x38})},
        {"empty", {}, FrameCheck::Malformed, {}},
        {"two bytes", B({0x01, 0x03}), FrameCheck::Malformed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedReply r = DecodeRtuReply(c.received);
        EXPECT_EQ(r.check, c.check);
        EXPECT_EQ(r.bytes, c.bytes);
    }
}

TEST(ExceptionReply, FunctionBitSevenAndCode) {
    EXPECT_TRUE(IsExceptionReply(B({0x01, 0x83, 0x02})));
    EXPECT_EQ(ExceptionCode(B({0x01, 0x83, 0x02})), 2);
    EXPECT_TRUE(IsExceptionReply(B({0x01, 0xE7, 0x0C})));
    EXPECT_EQ(ExceptionCode(B({0x01, 0xE7, 0x0C})), 12);
    EXPECT_FALSE(IsExceptionReply(B({0x01, 0x03, 0x02})));
    EXPECT_FALSE(IsExceptionReply(B({0x01, 0x77, 0x02})));
    // Too short to tell: never read past the reply.
    EXPECT_FALSE(IsExceptionReply(B({0x01})));
    EXPECT_FALSE(IsExceptionReply({}));
    EXPECT_TRUE(IsExceptionReply(B({0x01, 0x86})));
    EXPECT_EQ(ExceptionCode(B({0x01, 0x86})), -1);
}

TEST(AsciiCompletion, OnlyAChunkEndingInLineFeedCompletes) {
    // One reply split in different ways: only the chunk carrying the final LF completes it.
    const struct {
        std::vector<std::string> chunks;
    } splits[] = {
        {{":010302000AF0\r\n"}},
        {{":0103", "02000AF0\r", "\n"}},
        {{":", "0", "10302000AF0\r\n"}},
    };
    for (const auto& s : splits) {
        for (std::size_t i = 0; i < s.chunks.size(); ++i)
            EXPECT_EQ(AsciiChunkCompletes(Text(s.chunks[i])), i + 1 == s.chunks.size()) << s.chunks[i];
    }
    EXPECT_FALSE(AsciiChunkCompletes(Text("\r\n:01")));  // LF followed by more bytes
    EXPECT_FALSE(AsciiChunkCompletes({}));
}

// Feeds `reply` byte by byte as the exchange does; returns the count of bytes at which the reply
// is complete by length, or 0 when it never is.
std::size_t CompletesAt(const Bytes& reply, std::vector<int>* trace) {
    for (std::size_t n = 1; n <= reply.size(); ++n) {
        const int expected = RtuReplyLength(std::span(reply).first(n));
        trace->push_back(expected);
        if (static_cast<std::size_t>(expected) == n) return n;
    }
    return 0;
}

TEST(RtuReplyLength, EveryAnswerEndsAtItsOwnLength) {
    constexpr int U = kUnknownReplyLength;
    const struct {
        const char* name;
        Bytes reply;
        std::vector<int> trace;  // expected length after each byte, up to completion
        std::size_t completesAt;
    } cases[] = {
        {"read of two registers", B({0x01, 0x03, 0x04, 0x00, 0x0A, 0x12, 0x34, 0xD7, 0x46}), {U, U, 9, 9, 9, 9, 9, 9, 9}, 9},
        {"write echo", B({0x01, 0x06, 0x47, 0x01, 0x00, 0x05, 0x0C, 0xBD}), {U, 8, 8, 8, 8, 8, 8, 8}, 8},
        {"write exception", B({0x01, 0x86, 0x02, 0xC3, 0xA1}), {U, 5, 5, 5, 5}, 5},
        {"read exception", B({0x01, 0x83, 0x02, 0xC0, 0xF1}), {U, 5, 5, 5, 5}, 5},
        {"own read", B({0x01, 0x67, 0x02, 0x00, 0x0A, 0x00, 0x00}), {U, U, 7, 7, 7, 7, 7}, 7},
        {"RX1's answer to the own read", B({0x01, 0x77, 0x02, 0x00, 0x0A, 0x00, 0x00}), {U, U, 7, 7, 7, 7, 7}, 7},
        {"own read refused", B({0x01, 0xE7, 0x01, 0x00, 0x00}), {U, 5, 5, 5, 5}, 5},
        {"write of many", B({0x01, 0x10, 0x47, 0x01, 0x00, 0x02, 0x00, 0x00}), {U, 8, 8, 8, 8, 8, 8, 8}, 8},
        // A zero byte count still gives a length: 5, reached by the CRC.
        {"empty read", B({0x01, 0x03, 0x00, 0x20, 0xF0}), {U, U, 5, 5, 5}, 5},
        // A function nobody asks for: only the time-out ends it.
        {"unknown function", B({0x01, 0x45, 0x00, 0x00, 0x00}), {U, U, U, U, U}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> trace;
        EXPECT_EQ(CompletesAt(c.reply, &trace), c.completesAt);
        EXPECT_EQ(trace, c.trace);
    }
}

// The length an ASCII reply announces, by the characters received so far: known once ':' and the
// hex pairs of address, function (and byte count, for a read) are there; its last character is LF.
TEST(AsciiReplyLength, AnnouncedByAddressFunctionAndByteCount) {
    constexpr int U = kUnknownReplyLength;
    const struct {
        const char* text;
        std::size_t known;  // characters needed before the length is known
        int length;
    } cases[] = {
        {":01030400FA0320DB\r\n", 7, 19},   // read of two registers
        {":0183027A\r\n", 5, 11},           // refusal: the shortest reply
        {":010647010005AC\r\n", 5, 17},     // write echo
        {":01770200A0E6\r\n", 7, 15},       // the RX1's answer to the own read
        {":014500000000BA\r\n", 0, U},      // a function nobody asks for
        {"x01030400FA0320DB\r\n", 0, U},    // not a frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string_view chars(c.text);
        const Bytes text(chars.begin(), chars.end());
        for (std::size_t n = 0; n <= text.size(); ++n) {
            const int expected = c.known > 0 && n >= c.known ? c.length : U;
            EXPECT_EQ(AsciiReplyLength(std::span(text).first(n)), expected) << n;
        }
        if (c.length != U) {
            EXPECT_EQ(static_cast<std::size_t>(c.length), text.size());
        }
    }
}

}  // namespace
}  // namespace korvan::protocol
