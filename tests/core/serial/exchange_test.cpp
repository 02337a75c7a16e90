// The exchange: the judgement of a reply against its request (a table of frames), and its timing
// on a port driven by hand in virtual time (silence before RTU requests, the quiet after a
// time-out, bytes that are not the reply: too early, on a reply's heels, while idle).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/request.hpp"
#include "serial/exchange.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan {
namespace {

using serial::Exchange;
using serial::ExchangeResult;
using protocol::Framing;
using serial::Outcome;
using Bytes = std::vector<std::uint8_t>;
using protocol::Request;

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---- judgement -------------------------------------------------------------------------------

struct JudgeCase {
    const char* name;
    protocol::Framing framing;
    Request request;
    Bytes received;
    Outcome outcome;
    std::vector<std::uint16_t> words;
    int function;
    int code;
};

const Request kRead2 = Request::Read(1, 0x4700, 2);
const Request kWrite = Request::Write(1, 0x4701, 300);

// Frames restated by hand: ":01030400FA0320DB" is the demo controller's reply (LRC 0xDB), and the
// RTU frames carry CRC-16/MODBUS low byte first.
const JudgeCase kJudgeCases[] = {
    {"AsciiRead", protocol::Framing::Ascii, kRead2, Ascii(":01030400FA0320DB\r\n"), Outcome::Reply, {0x00FA, 0x0320}, 0x03, -1},
    {"AsciiBadLrc", protocol::Framing::Ascii, kRead2, Ascii(":01030400FA0320DC\r\n"), Outcome::BadCheck, {}, 0x03, -1},
    {"AsciiNoColon", protocol::Framing::Ascii, kRead2, Ascii("#01030400FA0320DB\r\n"), Outcome::Malformed, {}, 0, -1},
    {"AsciiTooShort", protocol::Framing::Ascii, kRead2, Ascii(":01\r\n"), Outcome::Malformed, {}, 0, -1},
    {"AsciiOtherAddress", protocol::Framing::Ascii, kRead2, Ascii(":02030400FA0320DA\r\n"), Outcome::WrongAddress, {}, 0x03, -1},
    // A well-formed reply announcing 2 bytes with one word, correct LRC, to a read of two words.
    {"AsciiByteCountShort", protocol::Framing::Ascii, kRead2, Ascii(":0103020006F4\r\n"), Outcome::Malformed, {}, 0x03, -1},
    {"AsciiReadException", protocol::Framing::Ascii, kRead2, Ascii(":0183027A\r\n"), Outcome::Exception, {}, 0x83, 2},
    {"AsciiUnknownFunction", protocol::Framing::Ascii, kRead2, Ascii(":014500BA\r\n"), Outcome::OtherFunction, {}, 0x45, -1},
    {"AsciiWriteEcho", protocol::Framing::Ascii, kWrite, Ascii(":01064701012C84\r\n"), Outcome::Reply, {}, 0x06, -1},
    {"AsciiWriteEchoDiffers", protocol::Framing::Ascii, kWrite, Ascii(":01064701012D83\r\n"), Outcome::EchoMismatch, {}, 0x06, -1},
    {"AsciiWriteRefused", protocol::Framing::Ascii, kWrite, Ascii(":01860376\r\n"), Outcome::Exception, {}, 0x86, 3},
    // The RX1's own code answers identification without a valid LRC.
    {"AsciiRx1OwnCodeUnchecked", protocol::Framing::Ascii, Request::Read(1, 0x0012, 3, protocol::Function::ControllerRead), Ascii(":017700\r\n"),
     Outcome::OtherFunction, {}, 0x77, -1},
    {"RtuRead", protocol::Framing::Rtu, kRead2, {0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0x20, 0xDB, 0x2A}, Outcome::Reply,
     {0x00FA, 0x0320}, 0x03, -1},
    {"RtuBadCrc", protocol::Framing::Rtu, kRead2, {0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0x20, 0xDB, 0x2B}, Outcome::BadCheck, {},
     0x03, -1},
    {"RtuTooShort", protocol::Framing::Rtu, kRead2, {0x01, 0x03, 0x00}, Outcome::Malformed, {}, 0, -1},
    {"RtuReadException", protocol::Framing::Rtu, kRead2, {0x01, 0x83, 0x02, 0xC0, 0xF1}, Outcome::Exception, {}, 0x83, 2},
    {"RtuWriteEcho", protocol::Framing::Rtu, kWrite, {0x01, 0x06, 0x47, 0x01, 0x01, 0x2C, 0xCC, 0xF3}, Outcome::Reply, {}, 0x06, -1},
};

class JudgeTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeTest, ClassifiesTheReplyAgainstItsRequest) {
    const JudgeCase& c = GetParam();
    const ExchangeResult r = Exchange::Judge(c.request, c.framing, c.received, false);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.words, c.words);
    if (c.outcome != Outcome::Malformed) {
        EXPECT_EQ(r.function, c.function);
    }
    EXPECT_EQ(r.exceptionCode, c.code);
    EXPECT_EQ(r.received, c.received);
}

INSTANTIATE_TEST_SUITE_P(Frames, JudgeTest, ::testing::ValuesIn(kJudgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExchangeJudge, AnOverflowingReplyIsMalformedWhateverItHolds) {
    const Bytes good = Ascii(":01030400FA0320DB\r\n");
    EXPECT_EQ(Exchange::Judge(kRead2, protocol::Framing::Ascii, good, true).outcome, Outcome::Malformed);
}

TEST(ExchangeJudge, RtuSilenceIsThreeAndAHalfCharactersAndAFixedTimeAbove19200Baud) {
    const struct {
        protocol::LineSettings line;
        std::int64_t us;
    } cases[] = {
        {{9600, 8, protocol::Parity::None, 1}, 3646},    // 3645.8 us
        {{9600, 8, protocol::Parity::Even, 1}, 4011},    // 4010.4 us
        {{2400, 8, protocol::Parity::Even, 1}, 16042},   // 16041.7 us
        {{19200, 8, protocol::Parity::Even, 1}, 2006},   // 2005.2 us
        {{38400, 8, protocol::Parity::None, 1}, 1750},   // 3.5 characters would be 911 us
        {{115200, 8, protocol::Parity::Even, 1}, 1750},
    };
    for (const auto& c : cases) EXPECT_EQ(Exchange::RtuSilenceUs(c.line), c.us) << c.line.baudRate;
}

// ---- timing on a hand-driven port ----------------------------------------------------------------

// The hand clock counts whole milliseconds: a delay in microseconds waits until the next one.
std::int64_t WholeMs(std::int64_t us) { return (us + 999) / 1000; }

// A scheduler whose clock moves only when told.
class ManualClock : public serial::Scheduler {
public:
    std::int64_t nowMs() const override { return now_; }
    serial::TimerId schedule(std::int64_t delayMs, std::function<void()> callback) override {
        const serial::TimerId id = ++next_;
        timers_[id] = {now_ + std::max<std::int64_t>(delayMs, 0), id, std::move(callback)};
        return id;
    }
    void cancel(serial::TimerId id) override { timers_.erase(id); }
    // Runs every callback due up to `ms` from now, in time order.
    void advance(std::int64_t ms) {
        const std::int64_t end = now_ + ms;
        for (;;) {
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.at <= end && (due == timers_.end() || it->second.at < due->second.at)) due = it;
            if (due == timers_.end()) break;
            Timer t = std::move(due->second);
            timers_.erase(due);
            now_ = std::max(now_, t.at);
            t.callback();
        }
        now_ = end;
    }

private:
    struct Timer {
        std::int64_t at = 0;
        serial::TimerId id = 0;
        std::function<void()> callback;
    };
    std::int64_t now_ = 1000;
    serial::TimerId next_ = 0;
    std::map<serial::TimerId, Timer> timers_;
};

class HandPort : public serial::SerialPort {
public:
    explicit HandPort(serial::Scheduler& clock) : SerialPort(clock), clock_(clock) {}
    std::string deviceName() const override { return "COM1 (by hand)"; }
    void arrive(const Bytes& bytes) { receive(bytes); }
    // Bytes the device holds without having woken anyone (below its wake threshold, or the loop
    // busy elsewhere): they come out when collected.
    void hold(const Bytes& bytes) { held_.insert(held_.end(), bytes.begin(), bytes.end()); }
    std::vector<std::pair<std::int64_t, Bytes>> sent;
    std::vector<std::int64_t> sentUs;
    std::vector<std::size_t> wakeThresholds;  // as the exchange set them

protected:
    void applyWakeThreshold(std::size_t bytes) override { wakeThresholds.push_back(bytes); }
    void readDeviceNow() override {
        receive(held_);
        held_.clear();
    }
    serial::OpenResult openDevice() override { return {true, {}}; }
    void closeDevice() override {}
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        sent.emplace_back(clock_.nowMs(), Bytes(bytes.begin(), bytes.end()));
        sentUs.push_back(clock_.nowUs());
    }

private:
    serial::Scheduler& clock_;
    Bytes held_;
};

struct ExchangeRig {
    explicit ExchangeRig(protocol::Framing framing) : port(clock), exchange(clock, port), framing(framing) {
        port.setLineSettings({9600, 8, protocol::Parity::None, 1});
        port.setEvents({[this](std::size_t n) { exchange.onData(n); },
                        [this](serial::TriggerHandle h) { exchange.onTimer(h); }, {}});
        EXPECT_TRUE(port.open().ok);
        exchange.setTrigger(port.addTimerTrigger());
    }
    void start(const Request& request, int ticks = 2) {
        serial::ExchangeRequest r;
        r.request = request;
        r.framing = framing;
        r.completion = framing == protocol::Framing::Rtu ? serial::Completion::ReplyLength : serial::Completion::LineFeed;
        r.timeoutTicks = ticks;
        exchange.start(r, [this](const ExchangeResult& result) { results.push_back(result); });
    }
    // The held reply counts once the settle window has passed.
    void settle() { clock.advance(WholeMs(Exchange::SettleUs(port.lineSettings(), framing))); }
    Bytes reply() const { return framing == protocol::Framing::Rtu ? kRtuReply : Ascii(":01030400FA0320DB\r\n"); }
    ManualClock clock;
    HandPort port;
    Exchange exchange;
    protocol::Framing framing;
    std::vector<ExchangeResult> results;
    static inline const Bytes kRtuReply = {0x01, 0x03, 0x04, 0x00, 0xFA, 0x03, 0x20, 0xDB, 0x2A};
};

const Bytes kRtuReply = ExchangeRig::kRtuReply;

TEST(ExchangeTiming, RtuRequestWaitsForSilenceAndStrayBytesCountItAgain) {
    ExchangeRig rig(protocol::Framing::Rtu);
    rig.port.arrive({0x55});  // noise while nothing is out
    rig.clock.advance(1);
    rig.start(kRead2);
    EXPECT_TRUE(rig.port.sent.empty());  // 4 ms of silence are owed from the noise
    rig.clock.advance(2);
    rig.port.arrive({0x66});  // more noise: the silence starts again
    rig.clock.advance(3);
    EXPECT_TRUE(rig.port.sent.empty());
    rig.clock.advance(1);
    ASSERT_EQ(rig.port.sent.size(), 1u);
    EXPECT_EQ(rig.port.sent[0].first, 1000 + 1 + 2 + 4);
    EXPECT_EQ(rig.port.sent[0].second, kRead2.frame(protocol::Framing::Rtu));
    // The reply completes by its announced length and counts after 3.5 characters of silence.
    rig.clock.advance(10);
    rig.port.arrive(kRtuReply);
    rig.clock.advance(WholeMs(Exchange::RtuSilenceUs(rig.port.lineSettings())) - 1);
    EXPECT_TRUE(rig.results.empty());
    rig.clock.advance(1);
    ASSERT_EQ(rig.results.size(), 1u);
    EXPECT_EQ(rig.results[0].outcome, Outcome::Reply);
    EXPECT_EQ(rig.results[0].words, (std::vector<std::uint16_t>{0x00FA, 0x0320}));
}

// On a clock that counts microseconds the frame silence is exact, not rounded up to a whole ms:
// after the last byte heard, the request waits 3.5 characters (1750 us above 19200 baud), and a
// complete reply counts that long after its last byte.
TEST(ExchangeTiming, RtuSilenceAndSettleWindowAreCountedToTheMicrosecond) {
    const struct {
        protocol::LineSettings line;
        std::int64_t silenceUs;
    } cases[] = {
        {{9600, 8, protocol::Parity::Even, 1}, 4011},
        {{19200, 8, protocol::Parity::Even, 1}, 2006},
        {{38400, 8, protocol::Parity::None, 1}, 1750},
        {{115200, 8, protocol::Parity::Even, 1}, 1750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.baudRate);
        platform::VirtualScheduler clock;
        HandPort port(clock);
        Exchange exchange(clock, port);
        std::vector<ExchangeResult> results;
        port.setLineSettings(c.line);
        port.setEvents({[&](std::size_t n) { exchange.onData(n); }, [&](serial::TriggerHandle h) { exchange.onTimer(h); }, {}});
        ASSERT_TRUE(port.open().ok);
        exchange.setTrigger(port.addTimerTrigger());
        clock.advance(3);
        port.arrive({0x55});  // noise: the line was busy until now
        clock.runPending();
        const std::int64_t noiseUs = clock.nowUs();
        serial::ExchangeRequest r;
        r.request = kRead2;
        r.framing = protocol::Framing::Rtu;
        r.completion = serial::Completion::ReplyLength;
        exchange.start(r, [&](const ExchangeResult& result) { results.push_back(result); });
        ASSERT_TRUE(clock.runUntil([&] { return !port.sent.empty(); }, 100));
        EXPECT_EQ(port.sentUs[0] - noiseUs, c.silenceUs);

        clock.advance(20);
        port.arrive(kRtuReply);
        clock.runPending();
        const std::int64_t replyUs = clock.nowUs();
        ASSERT_TRUE(clock.runUntil([&] { return !results.empty(); }, 100));
        EXPECT_EQ(results[0].outcome, Outcome::Reply);
        EXPECT_EQ(clock.nowUs() - replyUs, c.silenceUs);
    }
}

// The port first wakes the exchange at the shortest reply the request can get (a refusal: 5 bytes,
// 11 characters), then, once those bytes announce the reply's length, only when the rest is there;
// within the settle window at every byte.
TEST(ExchangeTiming, WakeThresholdIsTheShortestReplyThenTheRestTheReplyAnnounces) {
    const struct {
        const char* name;
        protocol::Framing framing;
        Bytes reply;
        std::size_t firstChunk;
        Outcome outcome;
        std::vector<std::size_t> thresholds;
    } cases[] = {
        {"RTU read", protocol::Framing::Rtu, kRtuReply, 5, Outcome::Reply, {5, 4, 1}},
        {"RTU refusal", protocol::Framing::Rtu, {0x01, 0x83, 0x02, 0xC0, 0xF1}, 5, Outcome::Exception, {5, 1}},
        {"ASCII read", protocol::Framing::Ascii, Ascii(":01030400FA0320DB\r\n"), 11, Outcome::Reply, {11, 8, 1}},
        {"ASCII refusal", protocol::Framing::Ascii, Ascii(":0183027A\r\n"), 11, Outcome::Exception, {11, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRig rig(c.framing);
        rig.start(kRead2);
        rig.clock.advance(20);
        rig.port.arrive(Bytes(c.reply.begin(), c.reply.begin() + static_cast<std::ptrdiff_t>(c.firstChunk)));
        rig.clock.advance(1);
        if (c.firstChunk < c.reply.size())
            rig.port.arrive(Bytes(c.reply.begin() + static_cast<std::ptrdiff_t>(c.firstChunk), c.reply.end()));
        rig.settle();
        ASSERT_EQ(rig.results.size(), 1u);
        EXPECT_EQ(rig.results[0].outcome, c.outcome);
        EXPECT_EQ(rig.port.wakeThresholds, c.thresholds);
    }
}

TEST(ExchangeTiming, AfterATimeOutTheLineStaysQuietAndALateReplyIsDropped) {
    for (protocol::Framing framing : {protocol::Framing::Ascii, protocol::Framing::Rtu}) {
        ExchangeRig rig(framing);
        const Bytes reply = rig.reply();
        rig.start(kRead2, 2);
        rig.clock.advance(2 * serial::kTickMs);
        ASSERT_EQ(rig.results.size(), 1u);
        EXPECT_EQ(rig.results[0].outcome, Outcome::Timeout);
        const std::int64_t timedOutAt = rig.clock.nowMs();

        // The repeat is asked for at once, but goes out only after a quiet period of 2 ticks; the
        // late reply arriving meanwhile is dropped and the quiet counted again from it.
        rig.start(kRead2, 2);
        EXPECT_EQ(rig.port.sent.size(), 1u);
        rig.clock.advance(20);
        rig.port.arrive(reply);
        rig.clock.advance(2 * serial::kTickMs - 1);
        EXPECT_EQ(rig.port.sent.size(), 1u);
        rig.clock.advance(1);
        ASSERT_EQ(rig.port.sent.size(), 2u);
        EXPECT_EQ(rig.port.sent[1].first, timedOutAt + 20 + 2 * serial::kTickMs);
        EXPECT_EQ(rig.results.size(), 1u) << "the late reply ended nothing";

        // The repeat's own reply is the one taken.
        rig.clock.advance(20);
        rig.port.arrive(reply);
        rig.settle();
        ASSERT_EQ(rig.results.size(), 2u);
        EXPECT_EQ(rig.results[1].outcome, Outcome::Reply);
    }
}

// A refusal ends at its fifth byte; a reply cut short gets one more period and then fails its check.
TEST(ExchangeTiming, AShortRtuReplyGetsOneMorePeriodAndACancelledRequestNeverReports) {
    ExchangeRig rig(protocol::Framing::Rtu);
    serial::ExchangeRequest r;
    r.request = kRead2;  // a reply of 9 bytes is expected
    r.framing = protocol::Framing::Rtu;
    r.completion = serial::Completion::ReplyLength;
    r.timeoutTicks = 1;
    rig.exchange.start(r, [&](const ExchangeResult& result) { rig.results.push_back(result); });
    rig.clock.advance(10);
    rig.port.arrive({0x01, 0x83, 0x02, 0xC0, 0xF1});
    rig.settle();
    ASSERT_EQ(rig.results.size(), 1u);
    EXPECT_EQ(rig.results[0].outcome, Outcome::Exception);
    EXPECT_EQ(rig.results[0].exceptionCode, 2);

    rig.exchange.start(r, [&](const ExchangeResult& result) { rig.results.push_back(result); });
    rig.clock.advance(10);
    rig.port.arrive(Bytes(kRtuReply.begin(), kRtuReply.begin() + 6));
    rig.clock.advance(serial::kTickMs);
    EXPECT_EQ(rig.results.size(), 1u);
    rig.clock.advance(serial::kTickMs);
    rig.settle();
    ASSERT_EQ(rig.results.size(), 2u);
    EXPECT_EQ(rig.results[1].outcome, Outcome::BadCheck);
    EXPECT_TRUE(rig.results[1].words.empty());

    rig.exchange.start(r, [&](const ExchangeResult& result) { rig.results.push_back(result); });
    rig.clock.advance(10);
    rig.exchange.cancel();
    rig.clock.advance(10 * serial::kTickMs);
    EXPECT_EQ(rig.results.size(), 2u);
    EXPECT_FALSE(rig.exchange.busy());
}

TEST(ExchangeTiming, BroadcastEndsByItsPacingAndIgnoresWhatArrives) {
    ExchangeRig rig(protocol::Framing::Ascii);
    rig.start(Request::Write(0, 0x4701, 0x10), 5);
    rig.clock.advance(10);
    rig.port.arrive(Ascii(":000647010010A2\r\n"));
    rig.clock.advance(5 * serial::kTickMs - 11);
    EXPECT_TRUE(rig.results.empty());
    rig.clock.advance(1);
    ASSERT_EQ(rig.results.size(), 1u);
    EXPECT_EQ(rig.results[0].outcome, Outcome::Broadcast);
    // No quiet period after a broadcast: the next request goes at once.
    rig.start(kRead2);
    EXPECT_EQ(rig.port.sent.size(), 2u);
}

// ---- stray replies: a repeated or late reply is never taken for the answer ----------------------

TEST(ExchangeJudge, WireAndSettleTimesAtTheLinesSpeed) {
    const protocol::LineSettings line{9600, 8, protocol::Parity::None, 1};  // 1.042 ms a character
    EXPECT_EQ(Exchange::WireMs(line, 17), 17);                           // 17.7 ms, whole ones only
    EXPECT_EQ(Exchange::WireMs(line, 8), 8);                             // 8.3 ms
    EXPECT_EQ(Exchange::WireMs({38400, 8, protocol::Parity::None, 1}, 8), 2);  // 2.1 ms
    EXPECT_EQ(Exchange::SettleUs(line, protocol::Framing::Rtu), 3646);             // 3.5 characters
    EXPECT_EQ(Exchange::SettleUs(line, protocol::Framing::Ascii), 1563);           // 1.5 characters
}

// A complete reply with more bytes on its heels (a copy of it, another frame) is suspect, never a
// value; bytes after the settle window leave it standing but make the next request wait for quiet.
TEST(ExchangeStray, BytesOnAReplysHeelsMakeItSuspect) {
    for (protocol::Framing framing : {protocol::Framing::Ascii, protocol::Framing::Rtu}) {
        ExchangeRig rig(framing);
        const std::int64_t settle = WholeMs(Exchange::SettleUs(rig.port.lineSettings(), framing));
        rig.start(kRead2);
        rig.clock.advance(20);
        rig.port.arrive(rig.reply());
        rig.clock.advance(settle - 1);
        rig.port.arrive(rig.reply());  // the same reply again, at once
        rig.clock.advance(1);
        ASSERT_EQ(rig.results.size(), 1u);
        EXPECT_EQ(rig.results[0].outcome, Outcome::Suspect);
        EXPECT_TRUE(rig.results[0].words.empty());

        // After a suspect reply the next request waits for a time-out period of quiet from the
        // last byte (1 ms before the result).
        rig.start(kRead2);
        rig.clock.advance(2 * serial::kTickMs - 2);
        EXPECT_EQ(rig.port.sent.size(), 1u);
        rig.clock.advance(1);
        ASSERT_EQ(rig.port.sent.size(), 2u);

        // The next reply stands, but a copy after the window marks the line: the next request
        // waits 3.5 characters of quiet from its last byte.
        rig.clock.advance(20);
        rig.port.arrive(rig.reply());
        rig.settle();
        ASSERT_EQ(rig.results.size(), 2u);
        EXPECT_EQ(rig.results[1].outcome, Outcome::Reply);
        rig.clock.advance(1);
        rig.port.arrive(rig.reply());
        rig.clock.advance(0);  // heard while idle
        const std::int64_t strayAt = rig.clock.nowMs();
        rig.start(kRead2);
        const std::size_t sent = rig.port.sent.size();
        rig.clock.advance(WholeMs(Exchange::RtuSilenceUs(rig.port.lineSettings())));
        ASSERT_EQ(rig.port.sent.size(), sent + 1);
        EXPECT_EQ(rig.port.sent.back().first, strayAt + WholeMs(Exchange::RtuSilenceUs(rig.port.lineSettings())));
    }
}

// Bytes the device holds when the window ends count as well, though nobody was woken for them
// (below the device's wake threshold, or the loop taking the timer first on a busy machine).
TEST(ExchangeStray, BytesWaitingInTheDeviceWhenTheWindowEndsMakeItSuspect) {
    for (protocol::Framing framing : {protocol::Framing::Ascii, protocol::Framing::Rtu}) {
        ExchangeRig rig(framing);
        rig.start(kRead2);
        rig.clock.advance(20);
        rig.port.arrive(rig.reply());
        rig.clock.advance(WholeMs(Exchange::SettleUs(rig.port.lineSettings(), framing)) - 1);
        rig.port.hold({0x01});
        rig.clock.advance(1);
        ASSERT_EQ(rig.results.size(), 1u);
        EXPECT_EQ(rig.results[0].outcome, Outcome::Suspect);
        EXPECT_TRUE(rig.results[0].words.empty());
    }
}

Bytes Framed(protocol::Framing framing, const Bytes& body) {
    if (framing == protocol::Framing::Rtu) return protocol::BuildRtuRequest(body);
    return Ascii(protocol::BuildAsciiRequest(body));
}

// A controller that sends its reply again a while later: the copy arrives in the next request's
// window, before that request's own answer, and has its length. It is held until the answer would
// have begun (twice the longest answer latency seen), and the answer behind it makes it suspect;
// the next request then waits for quiet. Two different blocks that do hold the same words still
// count, once nothing followed.
TEST(ExchangeStray, ACopyOfThePreviousReplyIsNeverTheNextAnswer) {
    const Request otherBlock = Request::Read(1, 0x4717, 2);
    for (protocol::Framing framing : {protocol::Framing::Ascii, protocol::Framing::Rtu}) {
        SCOPED_TRACE(framing == protocol::Framing::Rtu ? "RTU" : "ASCII");
        ExchangeRig rig(framing);
        const Bytes first = rig.reply();
        const Bytes second = Framed(framing, {0x01, 0x03, 0x04, 0x01, 0x11, 0x02, 0x22});
        const std::int64_t wire = Exchange::WireMs(rig.port.lineSettings(), kRead2.frame(framing).size());
        const std::int64_t settle = WholeMs(Exchange::SettleUs(rig.port.lineSettings(), framing));
        const std::int64_t replyWire = Exchange::WireMs(rig.port.lineSettings(), first.size());  // both replies
        rig.start(kRead2, 2);
        rig.clock.advance(wire + 30 + replyWire);  // the controller begins its answer 30 ms after the request
        rig.port.arrive(first);
        rig.settle();
        ASSERT_EQ(rig.results.size(), 1u);
        ASSERT_EQ(rig.results[0].outcome, Outcome::Reply);

        rig.start(otherBlock, 2);
        rig.clock.advance(wire + replyWire);
        rig.port.arrive(first);  // the copy, begun as soon as the request had ended
        rig.clock.advance(10);
        EXPECT_EQ(rig.results.size(), 1u) << "the copy was taken before its answer could begin";
        // The answer begins 10 ms after the copy (the window wakes on its first byte).
        rig.port.arrive(Bytes(second.begin(), second.begin() + 1));
        rig.clock.advance(replyWire);
        rig.port.arrive(Bytes(second.begin() + 1, second.end()));
        const std::int64_t lastByteAt = rig.clock.nowMs();
        rig.clock.advance(60);
        ASSERT_EQ(rig.results.size(), 2u);
        EXPECT_EQ(rig.results[1].outcome, Outcome::Suspect);
        EXPECT_TRUE(rig.results[1].words.empty());

        // Quiet owed from the last byte heard; the retry's own answer counts.
        const std::size_t sent = rig.port.sent.size();
        rig.start(otherBlock, 2);
        rig.clock.advance(lastByteAt + 2 * serial::kTickMs - 1 - rig.clock.nowMs());
        EXPECT_EQ(rig.port.sent.size(), sent);
        rig.clock.advance(1);
        ASSERT_EQ(rig.port.sent.size(), sent + 1);
        rig.clock.advance(wire + 30 + replyWire);
        rig.port.arrive(second);
        rig.settle();
        ASSERT_EQ(rig.results.size(), 3u);
        EXPECT_EQ(rig.results[2].outcome, Outcome::Reply);
        EXPECT_EQ(rig.results[2].words, (std::vector<std::uint16_t>{0x0111, 0x0222}));

        // The first block now holds the same words: its reply is held until an answer behind it
        // would have begun (2 x 30 ms after the request) and a settle window, then counts.
        rig.start(kRead2, 2);
        const std::int64_t sentAt = rig.clock.nowMs();
        rig.clock.advance(wire + 30 + replyWire);
        rig.port.arrive(second);
        rig.clock.advance(sentAt + wire + 60 + settle - 1 - rig.clock.nowMs());
        EXPECT_EQ(rig.results.size(), 3u);
        rig.clock.advance(1);
        ASSERT_EQ(rig.results.size(), 4u);
        EXPECT_EQ(rig.results[3].outcome, Outcome::Reply);
        EXPECT_EQ(rig.results[3].words, (std::vector<std::uint16_t>{0x0111, 0x0222}));

        // The same request again may get the same words with no wait.
        rig.start(kRead2, 2);
        rig.clock.advance(wire + 30 + replyWire);
        rig.port.arrive(second);
        rig.settle();
        ASSERT_EQ(rig.results.size(), 5u);
        EXPECT_EQ(rig.results[4].outcome, Outcome::Reply);
    }
}

// What arrives before the request can have been answered (its own time on the wire) is dropped,
// and the rest of the frame it began is no start of the reply; the real reply after it counts.
TEST(ExchangeStray, WhatArrivesBeforeTheRequestCouldBeAnsweredIsDropped) {
    for (protocol::Framing framing : {protocol::Framing::Ascii, protocol::Framing::Rtu}) {
        ExchangeRig rig(framing);
        const Bytes other = framing == protocol::Framing::Rtu
                                ? Bytes{0x01, 0x03, 0x04, 0x01, 0x11, 0x02, 0x22, 0x00, 0x00}
                                : Ascii(":01030401110222C2\r\n");
        const std::int64_t wire = Exchange::WireMs(rig.port.lineSettings(), kRead2.frame(framing).size());
        rig.start(kRead2);
        // A whole frame in the request's own time on the wire: dropped.
        rig.clock.advance(wire - 2);
        rig.port.arrive(rig.reply());
        // Another frame, begun too early and ending after: its tail is not a reply's start.
        rig.clock.advance(1);
        const std::size_t half = other.size() / 2;
        rig.port.arrive(Bytes(other.begin(), other.begin() + static_cast<std::ptrdiff_t>(half)));
        rig.clock.advance(1);
        rig.port.arrive(Bytes(other.begin() + static_cast<std::ptrdiff_t>(half), other.end()));
        rig.settle();
        EXPECT_TRUE(rig.results.empty()) << (framing == protocol::Framing::Rtu ? "RTU" : "ASCII");
        rig.clock.advance(10);
        rig.port.arrive(rig.reply());
        rig.settle();
        ASSERT_EQ(rig.results.size(), 1u);
        EXPECT_EQ(rig.results[0].outcome, Outcome::Reply);
        EXPECT_EQ(rig.results[0].words, (std::vector<std::uint16_t>{0x00FA, 0x0320}));
        EXPECT_EQ(rig.results[0].received, rig.reply());
    }
}

// Only stray bytes in the window, then silence: a time-out, and the quiet after it stays.
TEST(ExchangeStray, AWindowWithOnlyStrayBytesTimesOut) {
    ExchangeRig rig(protocol::Framing::Rtu);
    rig.start(kRead2, 2);
    rig.clock.advance(3);
    rig.port.arrive(kRtuReply);
    rig.clock.advance(2 * serial::kTickMs - 3);
    ASSERT_EQ(rig.results.size(), 1u);
    EXPECT_EQ(rig.results[0].outcome, Outcome::Timeout);
    EXPECT_TRUE(rig.results[0].received.empty());
    rig.start(kRead2, 2);
    rig.clock.advance(2 * serial::kTickMs - 1);
    EXPECT_EQ(rig.port.sent.size(), 1u);
    rig.clock.advance(1);
    EXPECT_EQ(rig.port.sent.size(), 2u);
}

// ---- the tap ----------------------------------------------------------------------------------

// The tap hears of an exchange after its owner has gone on (the next request is out already), with
// the frame as sent and the clock at sending and at the end.
TEST(ExchangeTap, HearsAfterTheOwnerWithTheFrameAndItsTimes) {
    struct Heard {
        Bytes sent;
        Outcome outcome;
        std::int64_t sentAt, doneAt;
        bool nextAlreadyOut;
    };
    struct Tap : serial::ExchangeTap {
        Exchange* exchange = nullptr;
        std::vector<Heard> heard;
        void exchanged(const serial::ExchangeRequest&, std::span<const std::uint8_t> sent, const ExchangeResult& r,
                       std::int64_t sentAt, std::int64_t doneAt) override {
            heard.push_back({Bytes(sent.begin(), sent.end()), r.outcome, sentAt, doneAt, exchange->busy()});
        }
    } tap;
    ExchangeRig rig(protocol::Framing::Ascii);
    tap.exchange = &rig.exchange;
    rig.exchange.setTap(&tap);
    serial::ExchangeRequest next;
    next.request = kRead2;
    rig.start(kRead2);
    rig.exchange.start(next, [&](const ExchangeResult& r) {
        rig.results.push_back(r);
        rig.exchange.start(next, [](const ExchangeResult&) {});  // the owner goes on at once
    });
    rig.clock.advance(20);
    rig.port.arrive(Ascii(":01030400FA0320DB\r\n"));
    rig.settle();
    ASSERT_EQ(tap.heard.size(), 1u);  // the request abandoned by the second start is not heard of
    EXPECT_EQ(tap.heard[0].sent, kRead2.frame(protocol::Framing::Ascii));
    EXPECT_EQ(tap.heard[0].outcome, Outcome::Reply);
    EXPECT_EQ(tap.heard[0].doneAt - tap.heard[0].sentAt, 20 + WholeMs(Exchange::SettleUs(rig.port.lineSettings(), protocol::Framing::Ascii)));
    EXPECT_TRUE(tap.heard[0].nextAlreadyOut);
}

}  // namespace
}  // namespace korvan
