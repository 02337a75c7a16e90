// Faults a controller can be set to show, each observed on the raw reply; rates are deterministic.
#include <gtest/gtest.h>

#include "sim/faults.hpp"
#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Fault;
using sim::FaultKind;

const Bytes kReadSv = {0x01, 0x03, 0x47, 0x01, 0x00, 0x01};

struct FaultCase {
    const char* name;
    FaultKind kind;
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, AreSeenOnTheRawReply) {
    const FaultCase& c = GetParam();
    for (const char* line : {"9600,7,E,1,ASCII", "9600,8,N,1,RTU"}) {
        SCOPED_TRACE(line);
        const bool ascii = Line(line).framing == protocol::Framing::Ascii;
        Rig rig(Line(line));
        auto& controller = rig.add(sim::Family::RX2, 1);
        const Bytes good = rig.exchange(kReadSv);
        ASSERT_EQ(rig.body(good), (Bytes{0x01, 0x03, 0x02, 0x03, 0xE8}));
        controller.setFaults({Fault{c.kind}});

        const Bytes got = rig.exchange(kReadSv, 1000);
        const auto decoded = ascii ? protocol::DecodeAsciiReply(got) : protocol::DecodeRtuReply(got);
        switch (c.kind) {
            case FaultKind::Silence: EXPECT_TRUE(got.empty()); break;
            case FaultKind::BadCheck:
                ASSERT_EQ(got.size(), good.size());
                EXPECT_EQ(decoded.check, protocol::FrameCheck::BadCheck);
                EXPECT_TRUE(std::equal(got.begin(), got.end() - (ascii ? 4 : 2), good.begin()));  // only the check
                break;
            case FaultKind::Exception:
                EXPECT_EQ(decoded.check, protocol::FrameCheck::Intact);
                EXPECT_EQ(decoded.bytes, (Bytes{0x01, 0x83, 0x04}));
                break;
            case FaultKind::Garbage:
                ASSERT_EQ(got.size(), good.size() + 3);
                EXPECT_TRUE(std::equal(good.begin(), good.end(), got.begin() + 3));
                EXPECT_TRUE(!ascii || got.front() != ':');
                break;
            case FaultKind::WrongAddress:
                EXPECT_EQ(decoded.check, protocol::FrameCheck::Intact);
                EXPECT_EQ(decoded.bytes, (Bytes{0x02, 0x03, 0x02, 0x03, 0xE8}));
                break;
            case FaultKind::Truncated:
                ASSERT_LT(got.size(), good.size());
                ASSERT_FALSE(got.empty());
                EXPECT_TRUE(std::equal(got.begin(), got.end(), good.begin()));
                EXPECT_TRUE(!ascii || got.back() != '\n');
                break;
            case FaultKind::Slow:
                EXPECT_TRUE(got.empty());  // later than any time-out of the PC
                rig.clock.advance(3000);
                EXPECT_EQ(rig.pc->received, good);
                break;
            case FaultKind::Late: EXPECT_EQ(got, good); break;  // whole, 300 ms late (timed below)
            case FaultKind::Duplicate: {
                Bytes twice = good;
                twice.insert(twice.end(), good.begin(), good.end());
                EXPECT_EQ(got, twice);
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Faults,
                         ::testing::Values(FaultCase{"Silence", FaultKind::Silence},
                                           FaultCase{"BadCheck", FaultKind::BadCheck},
                                           FaultCase{"Exception", FaultKind::Exception},
                                           FaultCase{"Garbage", FaultKind::Garbage},
                                           FaultCase{"WrongAddress", FaultKind::WrongAddress},
                                           FaultCase{"Truncated", FaultKind::Truncated},
                                           FaultCase{"Slow", FaultKind::Slow},
                                           FaultCase{"Late", FaultKind::Late},
                                           FaultCase{"Duplicate", FaultKind::Duplicate}),
                         [](const auto& info) { return std::string(info.param.name); });

// With line timing: a late reply leaves its delay after the usual moment; a repeated one leaves
// again its delay after the first copy has ended, and the controller's next reply waits its turn.
TEST(Faults, LateAndRepeatedRepliesLeaveAtTheirTime) {
    Rig rig(Line("9600,8,N,1,RTU"), {true, 1});  // the read of one word: 8 bytes out, 7 back
    auto& c = rig.add(sim::Family::RX2, 1);
    const Bytes good = rig.exchange(kReadSv);
    Fault late;
    late.kind = FaultKind::Late;
    late.delayMs = 300;
    c.setFaults({late});
    // The request ends by 3.5 characters of silence after its 8.3 ms: the reply is due 5 + 300 ms
    // later, at 317 ms, and has ended 7.3 ms after.
    EXPECT_TRUE(rig.exchange(kReadSv, 300).empty());
    rig.clock.advance(30);
    EXPECT_EQ(rig.pc->received, good);

    Fault repeat;
    repeat.kind = FaultKind::Duplicate;
    repeat.delayMs = 50;
    c.setFaults({repeat});
    EXPECT_EQ(rig.exchange(kReadSv, 40), good);  // the first copy has ended at 24.2 ms
    rig.clock.advance(25);
    EXPECT_EQ(rig.pc->received, good);  // the second leaves at 74.2 ms
    rig.clock.advance(25);
    Bytes twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    EXPECT_EQ(rig.pc->received, twice);
}

TEST(Faults, ASilentControllerDoesNotActOnTheRequestEither) {
    Rig rig(Line("9600,7,E,1,ASCII"));
    auto& c = rig.add(sim::Family::RX7, 1);
    rig.add(sim::Family::RX7, 2);
    c.setFaults({Fault{FaultKind::Silence}});
    EXPECT_TRUE(rig.exchange(protocol::RequestBody(1, 0x06, 0x4701, 555)).empty());
    EXPECT_EQ(c.reg(0x4701), 1000);
    EXPECT_EQ(rig.read1(2, 0x4701), 1000);  // the others are not affected
}

TEST(Faults, RateStrikesThatShareOfRequestsAndReplaysWithTheSeed) {
    auto pattern = [](std::uint64_t seed) {
        Rig rig(Line("9600,8,N,1,RTU"));
        rig.add(sim::Family::RX2, 1).setFaults({Fault{FaultKind::Silence, 0.25}});
        rig.bus().setSeed(seed);
        std::string answered;
        for (int i = 0; i < 200; ++i) answered.push_back(rig.exchange(kReadSv, 100).empty() ? '-' : 'x');
        return answered;
    };
    const std::string a = pattern(1);
    const auto silent = std::count(a.begin(), a.end(), '-');
    EXPECT_GT(silent, 25);
    EXPECT_LT(silent, 75);
    EXPECT_EQ(pattern(1), a);
    EXPECT_NE(pattern(2), a);
}

// A fault with a start strikes only the requests that end from then on: a controller falls
// silent for good halfway through, having answered every request before.
TEST(Faults, BeginAtTheirTime) {
    for (const char* line : {"9600,7,E,1,ASCII", "38400,8,N,1,RTU"}) {
        SCOPED_TRACE(line);
        Rig rig(Line(line), {true, 1});
        rig.add(sim::Family::RX2, 1).setFaults({Fault{.kind = FaultKind::Silence, .fromMs = 5000}});
        std::string answered;
        while (rig.clock.nowMs() < 10000) answered.push_back(rig.exchange(kReadSv, 250).empty() ? '-' : 'x');
        // Requests sent at 0, 250, ... 4750 ms end before 5000 ms; every later one is not answered.
        EXPECT_EQ(answered, std::string(20, 'x') + std::string(20, '-'));
    }
}

TEST(Faults, CommandLineForm) {
    const auto slow = sim::ParseFaultOption("3:slow");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->address, 3);
    EXPECT_EQ(slow->fault.kind, FaultKind::Slow);
    EXPECT_EQ(slow->fault.rate, 1.0);

    const auto crc = sim::ParseFaultOption("247:CRC:0.25");
    ASSERT_TRUE(crc);
    EXPECT_EQ(crc->address, 247);
    EXPECT_EQ(crc->fault.kind, FaultKind::BadCheck);
    EXPECT_EQ(crc->fault.rate, 0.25);

    // From a time on: the rate stays what it says, the start is kept in ms.
    const auto later = sim::ParseFaultOption("3:silence@30");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->fault.kind, FaultKind::Silence);
    EXPECT_EQ(later->fault.rate, 1.0);
    EXPECT_EQ(later->fault.fromMs, 30000);
    const auto both = sim::ParseFaultOption("2:bad-check:0.25@1.5");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->fault.rate, 0.25);
    EXPECT_EQ(both->fault.fromMs, 1500);
    EXPECT_EQ(crc->fault.fromMs, 0);

    for (const char* bad : {"3", "0:silence", "248:silence", "3:nonsense", "3:slow:1.5", "3:slow:-0.1", "3:slow:x",
                            "x:slow", "3:slow:0.5:9:1", "3:late:0.5:x", "3:late:0.5:60001", "3:late:0.5:", "3:silence@",
                            "3:silence@-1", "3:silence@x", "3@5:silence", "3:silence@5@6"})
        EXPECT_FALSE(sim::ParseFaultOption(bad)) << bad;
    // The delay of slow, late and duplicate; without one, each kind's own (none here).
    struct Delayed {
        const char* text;
        FaultKind kind;
        double rate;
        std::optional<int> delayMs;
        std::int64_t fromMs;
    };
    for (const Delayed& d : {Delayed{"1:late:0.3:300", FaultKind::Late, 0.3, 300, 0},
                             Delayed{"1:duplicate:1:20@2", FaultKind::Duplicate, 1.0, 20, 2000},
                             Delayed{"1:duplicate", FaultKind::Duplicate, 1.0, std::nullopt, 0}}) {
        const auto f = sim::ParseFaultOption(d.text);
        ASSERT_TRUE(f) << d.text;
        EXPECT_EQ(f->fault.kind, d.kind) << d.text;
        EXPECT_EQ(f->fault.rate, d.rate) << d.text;
        EXPECT_EQ(f->fault.delayMs, d.delayMs) << d.text;
        EXPECT_EQ(f->fault.fromMs, d.fromMs) << d.text;
    }

    for (FaultKind k : {FaultKind::Silence, FaultKind::BadCheck, FaultKind::Exception, FaultKind::Garbage,
                        FaultKind::WrongAddress, FaultKind::Truncated, FaultKind::Slow, FaultKind::Late,
                        FaultKind::Duplicate})
        EXPECT_EQ(sim::ParseFaultKind(sim::FaultKindName(k)), k);
}

}  // namespace
}  // namespace korvan::simtest
