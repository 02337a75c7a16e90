// Deterministic pseudo-random inputs for the routines that take bytes from the line or text from
// the user. Under the sanitized build any read past a buffer or overflow aborts the run; the
// assertions hold the size bounds and the relations between results, not fixed outputs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include "protocol/frame.hpp"
#include "protocol/text_conv.hpp"

namespace korvan::protocol {
namespace {

constexpr int kRounds = 4000;

// Half of the inputs from the characters a frame or a number is made of, so that the deeper
// paths (intact checks, decimals) are reached, the other half from any byte.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    Bytes Next(std::size_t maxLength) {
        static constexpr char kAlphabet[] = ":0123456789ABCDEFa.- \r\n";
        const std::size_t length = Pick(maxLength + 1);
        const bool framed = Pick(2) == 0;
        Bytes out(length);
        for (auto& b : out)
            b = framed ? static_cast<std::uint8_t>(kAlphabet[Pick(sizeof kAlphabet - 1)])
                       : static_cast<std::uint8_t>(Pick(256));
        if (framed && !out.empty() && Pick(2) == 0) out[0] = ':';
        return out;
    }
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

private:
    std::mt19937 rng_;
};

TEST(Robustness, AsciiReplies) {
    Generator gen(0x4B37);
    for (int i = 0; i < kRounds; ++i) {
        const Bytes in = gen.Next(120);
        const DecodedReply r = DecodeAsciiReply(in);
        if (in.empty() || in[0] != ':') {
            ASSERT_EQ(r.check, FrameCheck::Malformed);
        }
        if (r.check == FrameCheck::Malformed) {
            ASSERT_TRUE(r.bytes.empty());
            continue;
        }
        // One byte per pair after the colon, less the LRC; at least the address.
        ASSERT_GE(r.bytes.size(), 1u);
        ASSERT_LE(r.bytes.size(), (in.size() - 1) / 2 - 1);
        // Whatever was decoded frames again into text that decodes intact to the same bytes.
        const std::string again = BuildAsciiRequest(r.bytes);
        const DecodedReply back = DecodeAsciiReply(Bytes(again.begin(), again.end()));
        ASSERT_EQ(back.check, FrameCheck::Intact);
        ASSERT_EQ(back.bytes, r.bytes);
    }
}

TEST(Robustness, RtuReplies) {
    Generator gen(0x7EC1);
    for (int i = 0; i < kRounds; ++i) {
        Bytes in = gen.Next(120);
        const DecodedReply r = DecodeRtuReply(in);
        if (in.size() < 3) {
            ASSERT_EQ(r.check, FrameCheck::Malformed);
            ASSERT_TRUE(r.bytes.empty());
            continue;
        }
        ASSERT_EQ(r.bytes, Bytes(in.begin(), in.end() - 2));
        // A frame built from those bytes is intact, and any single damaged byte breaks it.
        Bytes framed = BuildRtuRequest(r.bytes);
        ASSERT_EQ(DecodeRtuReply(framed).check, FrameCheck::Intact);
        framed[gen.Pick(framed.size())] ^= static_cast<std::uint8_t>(1 + gen.Pick(255));
        ASSERT_EQ(DecodeRtuReply(framed).check, FrameCheck::BadCheck);
    }
}

TEST(Robustness, HexTextToBytesStaysInsideItsBuffer) {
    Generator gen(0x00B3);
    for (int i = 0; i < kRounds; ++i) {
        const Bytes original = gen.Next(64);
        Bytes buffer = original;
        const std::size_t asked = gen.Pick(200);
        const std::size_t done = HexTextToBytes(buffer, asked);
        ASSERT_LE(done, asked);
        ASSERT_LE(done, original.empty() ? 0 : (original.size() - 1) / 2);
        // Only the converted bytes change.
        for (std::size_t k = done; k < buffer.size(); ++k) ASSERT_EQ(buffer[k], original[k]);
    }
}

TEST(Robustness, ParseFixedPointOnAnyText) {
    Generator gen(32761);
    for (int i = 0; i < kRounds; ++i) {
        const Bytes raw = gen.Next(24);
        const std::string text(raw.begin(), raw.end());
        int previous = 0;
        for (int d = 0; d <= 3; ++d) {
            const int v = ParseFixedPoint(text, d);
            // Blanks in front never change the result.
            ASSERT_EQ(ParseFixedPoint(" " + text, d), v) << text;
            if (d > 0 && previous == kParseError) {
                // Looking at more decimals can only find more to refuse.
                ASSERT_EQ(v, kParseError) << text;
            } else if (d > 0 && v != kParseError && v != INT_MAX && v != -INT_MAX) {
                // One more decimal is one more digit on the right.
                ASSERT_EQ(v / 10, previous) << text << " d=" << d;
            }
            previous = v;
        }
    }
}

TEST(Robustness, ExpectedReplyLengthStaysWithinKnownValues) {
    Generator gen(250);
    for (int i = 0; i < kRounds; ++i) {
        const Bytes reply = gen.Next(40);
        for (std::size_t n = 1; n <= reply.size(); ++n) {
            const int expected = RtuReplyLength(std::span(reply).first(n));
            ASSERT_TRUE(expected == kUnknownReplyLength || (expected >= 5 && expected <= 255 + 5)) << expected;
        }
    }
}

}  // namespace
}  // namespace korvan::protocol
