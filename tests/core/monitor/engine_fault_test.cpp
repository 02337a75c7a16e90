// Replies the simulated line does not produce: damaged, malformed, foreign, exceptional or late
// ones, on a scripted port; and the engine's time-outs to the tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/monitor_rig.hpp"
#include "serial/exchange.hpp"

namespace korvan::monitortest {
namespace {

using monitor::EventKind;

constexpr const char* kAscii = "9600,7,E,1,ASCII";
constexpr const char* kRtu = "38400,8,N,1,RTU";

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One RX2 at address 1, polled until the status loop runs.
struct FaultRig : ScriptRig {
    explicit FaultRig(const char* line) : ScriptRig(line) {
        port.add(sim::Family::RX2, 1);
        connect(0, 1);
        EXPECT_TRUE(runRequests(20));
    }
    protocol::Framing framing() const { return config.framing; }
    // The next request to `reg` is answered by `reply(request, normal)`; the others normally.
    void onceAt(int reg, std::function<std::optional<Bytes>(const Request&, std::optional<Bytes>)> reply) {
        port.fault = [this, reg, reply, used = false](const Request& r, std::optional<Bytes> normal) mutable {
            if (used || r.reg != reg || r.function != 3) return normal;
            used = true;
            faulted = r;
            return reply(r, normal);
        };
    }
    Request faulted;
};

struct FaultCase {
    const char* name;
    const char* line;
    std::function<std::optional<Bytes>(const Request&, std::optional<Bytes>, protocol::Framing)> reply;
    const char* text;
};

// The normal answer of the controller; these faults all start from one.
Bytes Normal(const std::optional<Bytes>& reply) {
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Bytes(8, 0));
}

Bytes FlipCheck(Bytes frame, protocol::Framing framing) {
    if (framing == protocol::Framing::Rtu) {
        frame[frame.size() - 1] ^= 0x5A;
    } else {
        // the LRC's two hex characters sit before CR LF
        char& low = reinterpret_cast<char&>(frame[frame.size() - 3]);
        low = low == '0' ? '1' : '0';
    }
    return frame;
}

const FaultCase kFaults[] = {
    {"AsciiBadLrc", kAscii, [](auto&, auto normal, auto f) { return FlipCheck(Normal(normal), f); }, "接收资料中检查码错误 !!!"},
    {"RtuBadCrc", kRtu, [](auto&, auto normal, auto f) { return FlipCheck(Normal(normal), f); }, "接收资料中检查码错误 !!!"},
    {"AsciiNoColon", kAscii,
     [](auto&, auto normal, auto) {
         Bytes b = Normal(normal);
         b[0] = '#';
         return std::optional<Bytes>(b);
     },
     "接收资料中格式错误 !!!"},
    {"AsciiGarbageBeforeReply", kAscii,
     [](auto&, auto normal, auto) {
         Bytes b = {0x00, 0x7F};
         const Bytes n = Normal(normal);
         b.insert(b.end(), n.begin(), n.end());
         return std::optional<Bytes>(b);
     },
     "接收资料中格式错误 !!!"},
    {"AsciiTooShort", kAscii, [](auto&, auto, auto) { return std::optional<Bytes>(Text(":01\r\n")); },
     "接收资料中格式错误 !!!"},
    {"AsciiOverlong", kAscii, [](auto&, auto, auto) { return std::optional<Bytes>(Bytes(150, 'A')); },
     "接收资料中格式错误 !!!"},
    {"RtuOverlong", kRtu, [](auto&, auto, auto) { return std::optional<Bytes>(Bytes(150, 0x11)); },
     "接收资料中格式错误 !!!"},
    {"AsciiOtherAddress", kAscii, [](auto&, auto, auto f) { return std::optional<Bytes>(Frame(f, {2, 3, 2, 0, 1})); },
     "功能地址错误"},
    {"RtuOtherAddress", kRtu, [](auto&, auto, auto f) { return std::optional<Bytes>(Frame(f, {9, 3, 2, 0, 1})); },
     "功能地址错误"},
    {"AsciiReadException", kAscii, [](auto&, auto, auto f) { return std::optional<Bytes>(Frame(f, {1, 0x83, 3})); },
     "读取错误 : 非法资料内容 !!!"},
    {"RtuReadException", kRtu, [](auto&, auto, auto f) { return std::optional<Bytes>(Frame(f, {1, 0x83, 2})); },
     "读取错误 : 非法功能地址 !!!"},
    {"RtuUnnamedExceptionCode", kRtu, [](auto&, auto, auto f) { return std::optional<Bytes>(Frame(f, {1, 0x83, 9})); },
     "读取错误 : 未知的错误   !!!"},
    {"AsciiUnknownFunction", kAscii, [](auto&, auto, auto f) { return std::optional<Bytes>(Frame(f, {1, 0x45, 0})); },
     "未知的指令   !!!"},
    {"AsciiSilence", kAscii, [](auto&, auto, auto) { return std::optional<Bytes>(); }, "接收资料愈时"},
    {"RtuSilence", kRtu, [](auto&, auto, auto) { return std::optional<Bytes>(); }, "接收资料愈时"},
    {"AsciiCutShort", kAscii,  // no LF: the reply never completes
     [](auto&, auto normal, auto) {
         Bytes b = Normal(normal);
         b.pop_back();
         return std::optional<Bytes>(b);
     },
     "接收资料愈时"},
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, IsReportedAndTheSameRequestIsSentAgain) {
    const FaultCase& c = GetParam();
    FaultRig rig(c.line);
    const auto framing = rig.framing();
    rig.onceAt(0x4700, [&](const Request& r, std::optional<Bytes> normal) { return c.reply(r, normal, framing); });
    const std::size_t before = rig.observer.events.size();
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.events.size() > before; }, 5000));
    EXPECT_EQ(rig.observer.events.back().kind, EventKind::Error);
    EXPECT_EQ(rig.observer.events.back().text, c.text);
    EXPECT_EQ(rig.text("ErrMessage"), c.text);
    EXPECT_EQ(rig.engine->view()["ErrMessage"].fontColor, ui::colors::kRed);
    EXPECT_EQ(rig.engine->view()["RunLED0"].color, monitor::kLampFailed);
    EXPECT_EQ(rig.state().stations[0].errorCount, 1u);
    EXPECT_EQ(rig.text("ErrCnt0"), "1");

    // Repeated as soon as the line allows: at once in ASCII, after the frame silence in RTU, and
    // after a time-out only once the line has stayed quiet for another time-out period (a late
    // reply is dropped there). Then answered, and the cycle goes on.
    const bool timedOut = std::string(c.text) == "接收资料愈时";
    const std::int64_t eventAt = rig.clock.nowMs();
    const std::int64_t replyAt = rig.faulted.atMs + rig.port.latencyMs;
    const std::int64_t silenceEnd = replyAt + (serial::Exchange::RtuSilenceUs(rig.port.lineSettings()) + 999) / 1000;
    const std::int64_t pause = timedOut                            ? rig.state().timeoutTicks * serial::kTickMs
                               : framing == protocol::Framing::Rtu ? std::max<std::int64_t>(0, silenceEnd - eventAt)
                                                                 : 0;
    const auto& r = rig.port.requests;
    ASSERT_TRUE(rig.clock.runUntil([&] { return r.back().atMs > rig.faulted.atMs; }, 5000));
    EXPECT_EQ(r.back().reg, rig.faulted.reg);
    EXPECT_EQ(r.back().value, rig.faulted.value);
    EXPECT_EQ(r.back().atMs - eventAt, pause);
    ASSERT_TRUE(rig.runRequests(1));
    EXPECT_FALSE(r.back().reg == rig.faulted.reg && r.back().value == rig.faulted.value);
    EXPECT_EQ(rig.engine->view()["RunLED0"].color, monitor::kLampGood);
    EXPECT_EQ(rig.state().stations[0].errorCount, 1u);
    EXPECT_TRUE(rig.state().connected(0));

    // Clearing the counters turns the status line back to normal.
    rig.engine->ClrBt0MouseDown(0);
    EXPECT_EQ(rig.text("ErrMessage"), "一切正常");
    EXPECT_EQ(rig.text("ErrCnt0"), "0");
    EXPECT_EQ(rig.text("ExecCnt0"), "0");
    EXPECT_EQ(rig.engine->view()["ErrMessage"].fontColor, ui::colors::kGreen);
}

INSTANTIATE_TEST_SUITE_P(Replies, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineTimeouts, TicksByFramingBaudRateAndKindOfRequest) {
    struct Case {
        const char* line;
        int readTicks;
    };
    const Case cases[] = {{"9600,7,E,1,ASCII", 18}, {"2400,8,N,1,ASCII", 18}, {"38400,8,N,1,RTU", 1},
                          {"19200,8,E,1,RTU", 2},   {"9600,8,N,1,RTU", 2},    {"4800,8,N,2,RTU", 3},
                          {"2400,8,O,1,RTU", 3}};
    for (const Case& c : cases) {
        ScriptRig rig(c.line);  // nobody answers
        rig.connect(0, 1);
        ASSERT_EQ(rig.port.requests.size(), 1u);
        EXPECT_EQ(rig.state().timeoutTicks, c.readTicks) << c.line;
        rig.clock.advance(c.readTicks * serial::kTickMs - 1);
        EXPECT_TRUE(rig.observer.events.empty()) << c.line;
        rig.clock.advance(1);
        ASSERT_EQ(rig.observer.events.size(), 1u) << c.line;
        EXPECT_EQ(rig.observer.events[0].text, "接收资料愈时");
    }
}

TEST(EngineTimeouts, AsciiWritesGet50TicksAndRtuGetsTheLongOneOnce) {
    ScriptRig ascii(kAscii);
    ascii.port.add(sim::Family::RX2, 1);
    ascii.connect(0, 1);
    ASSERT_TRUE(ascii.runRequests(5));
    ascii.port.fault = [](const Request& r, std::optional<Bytes> normal) {
        return r.function == 6 ? std::optional<Bytes>() : normal;
    };
    ascii.engine->queueWrite(0x4701, 500);
    ASSERT_TRUE(ascii.clock.runUntil([&] { return ascii.port.requests.back().function == 6; }, 2000));
    const std::int64_t sent = ascii.port.requests.back().atMs;
    EXPECT_EQ(ascii.state().timeoutTicks, 50);
    ascii.clock.runUntil([&] { return !ascii.observer.events.empty(); }, 10000);
    ASSERT_FALSE(ascii.observer.events.empty());
    EXPECT_EQ(ascii.clock.nowMs() - sent, 50 * serial::kTickMs);

    ScriptRig rtu(kRtu);
    rtu.port.add(sim::Family::RX2, 1);
    rtu.connect(0, 1);
    ASSERT_TRUE(rtu.runRequests(5));
    rtu.engine->requestLongTimeoutOnce();
    ASSERT_TRUE(rtu.runRequests(1));
    EXPECT_EQ(rtu.state().timeoutTicks, 10);
    ASSERT_TRUE(rtu.runRequests(1));
    EXPECT_EQ(rtu.state().timeoutTicks, 1);
}

// An RTU read of 4 registers expects 13 bytes; a 5-byte exception ends at its fifth byte, and the
// RX1's own answer to identification at the length it announces.
TEST(EngineRtu, ShortExceptionReplyEndsAtItsFifthByte) {
    ScriptRig rig(kRtu);
    rig.port.add(sim::Family::RX1, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(1));  // identification, step 1 sent
    rig.port.fault = [](const Request& r, std::optional<Bytes> normal) {
        return r.reg == 0x4728 ? std::optional<Bytes>(Frame(protocol::Framing::Rtu, {1, 0x83, 2})) : normal;
    };
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port.requests.back().reg == 0x4728; }, 2000));
    const std::int64_t sent = rig.port.requests.back().atMs;
    rig.observer.events.clear();
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.observer.events.empty(); }, 2000));
    // The port answers once the request has ended on the wire; the settle window follows.
    const std::int64_t request = serial::Exchange::WireMs(rig.port.lineSettings(), 8) + 1;
    const std::int64_t silence = (serial::Exchange::RtuSilenceUs(rig.port.lineSettings()) + 999) / 1000;
    EXPECT_EQ(rig.clock.nowMs() - sent, request + rig.port.latencyMs + silence);
    EXPECT_EQ(rig.observer.events[0].text, "读取错误 : 非法功能地址 !!!");
    // A complete reply of the announced length ends at once; the next request follows after the
    // frame silence of 3.5 characters, the reply's settle window at the same time.
    rig.port.fault = nullptr;
    ASSERT_TRUE(rig.runRequests(2));
    const auto& r = rig.port.requests;
    EXPECT_EQ(r[r.size() - 1].atMs - r[r.size() - 2].atMs, request + rig.port.latencyMs + silence);
}

TEST(EngineExceptions, FourthReadExceptionInARowMovesThePollOn) {
    FaultRig rig(kAscii);
    rig.port.fault = [](const Request& r, std::optional<Bytes> normal) {
        return r.reg == 0x4728 ? std::optional<Bytes>(Frame(protocol::Framing::Ascii, {1, 0x83, 2})) : normal;
    };
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port.requests.back().reg == 0x4728; }, 5000));
    const std::size_t first = rig.port.requests.size() - 1;
    ASSERT_TRUE(rig.runRequests(4));
    const auto& r = rig.port.requests;
    for (std::size_t i = first; i < first + 4; ++i) EXPECT_EQ(r[i].reg, 0x4728) << i;
    EXPECT_EQ(r[first + 4].reg, 0x4700);  // step 5
    EXPECT_EQ(rig.state().errorCounts.readExceptions, 0);
    EXPECT_TRUE(rig.state().connected(0));
    EXPECT_EQ(rig.observer.count(EventKind::Error), 4);
}

// A refused write is sent again at the next turns (up to the fourth refusal) unless its caller
// takes it back when it hears the first outcome, as korvan-cli set does.
TEST(EngineWrites, AWriteTakenBackAtItsRefusalIsNotSentAgain) {
    for (const bool withdraw : {false, true}) {
        LineRig rig(kRtu);
        rig.add(sim::Family::RX1, 1);
        rig.connect(0, 1);
        ASSERT_TRUE(rig.runRequests(5));
        std::optional<monitor::ReplyError> outcome;
        rig.engine->queueWrite(0x0FFF, 1, false, [&](const monitor::ReplyError& e) {
            outcome = e;
            if (withdraw) rig.engine->withdrawWrite();
        });
        ASSERT_TRUE(rig.clock.runUntil([&] { return outcome.has_value(); }, 2000));
        EXPECT_EQ(outcome->state, monitor::ErrorState::Exception);
        ASSERT_TRUE(rig.runRequests(6));
        const auto writes = std::count_if(rig.port->requests.begin(), rig.port->requests.end(),
                                          [](const Request& r) { return r.function == 6; });
        if (withdraw) EXPECT_EQ(writes, 1);
        else EXPECT_GT(writes, 1) << "the design's retries";
    }
}

TEST(EngineWrites, SingleWriteIsSentBeforeThePollAndTheParametersAreReadAgain) {
    LineRig rig(kAscii);
    sim::Controller& c = rig.add(sim::Family::RX2, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(20));
    rig.engine->queueWrite(0x4701, 555);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port->requests.back().function == 6; }, 2000));
    const Request write = rig.port->requests.back();
    EXPECT_EQ(write.reg, 0x4701);
    EXPECT_EQ(write.value, 555);
    EXPECT_EQ(rig.state().timeoutTicks, 50);
    ASSERT_TRUE(rig.runRequests(1));
    EXPECT_EQ(rig.port->requests.back().function, 3);  // the poll goes on
    EXPECT_EQ(c.reg(0x4701), 555);
    EXPECT_FALSE(rig.state().writePending);
    EXPECT_EQ(rig.observer.count(EventKind::Error), 0);
    // The parameters are read again at the end of the loop, and the new set value shows.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port->requests.back().reg == 0x4720; }, 10000));
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.text("SV0") == "55.5"; }, 10000));
}

TEST(EngineWrites, UnlockWriteGoesFirstAndDoesNotSwallowTheWrite) {
    LineRig rig("19200,8,N,1,RTU");
    sim::Controller& c = rig.add(sim::Family::RX1, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(20));
    rig.engine->queueWrite(0x4721, 12, true);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port->requests.back().function == 6; }, 2000));
    ASSERT_TRUE(rig.runRequests(2));
    const auto& r = rig.port->requests;
    const Request& unlock = r[r.size() - 3];
    const Request& write = r[r.size() - 2];
    EXPECT_EQ(unlock.function, 6);
    EXPECT_EQ(unlock.reg, 0x471B);  // RX1's unlock register
    EXPECT_EQ(unlock.value, monitor::kDefaultFactoryUnlockWord);
    EXPECT_EQ(write.function, 6);
    EXPECT_EQ(write.reg, 0x4721);
    EXPECT_EQ(write.value, 12);
    EXPECT_EQ(c.reg(0x4721), 12);
    EXPECT_FALSE(rig.state().writePending);
    EXPECT_FALSE(rig.state().factoryUnlockPending);
    EXPECT_FALSE(rig.state().unlockDone);  // a write uses up the unlock
}

TEST(EngineWrites, EchoThatDiffersInTheLowByteIsAMismatchAndTheWriteIsDropped) {
    for (const char* line : {kAscii, kRtu}) {
        FaultRig rig(line);
        const auto framing = rig.framing();
        rig.port.fault = [framing](const Request& r, std::optional<Bytes> normal) {
            if (r.function != 6) return normal;
            return std::optional<Bytes>(Frame(framing, {1, 6, 0x47, 0x01, 0x00, 0x51}));
        };
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().panelRefresh; }, 5000));
        rig.engine->queueWrite(0x4701, 0x0050);
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.observer.events.empty(); }, 5000));
        EXPECT_EQ(rig.observer.events[0].text, "写入资料比对错误 !!!");
        EXPECT_FALSE(rig.state().writePending);
        EXPECT_TRUE(rig.state().panelRefresh);
        ASSERT_TRUE(rig.runRequests(1));
        EXPECT_EQ(rig.port.requests.back().function, 3) << line;  // not sent again
    }
}

TEST(EngineWrites, WriteExceptionsAreRetriedUntilTheFourth) {
    FaultRig rig(kAscii);
    rig.port.fault = [](const Request& r, std::optional<Bytes> normal) {
        return r.function == 6 ? std::optional<Bytes>(Frame(protocol::Framing::Ascii, {1, 0xE8, 2})) : normal;
    };
    rig.engine->queueWrite(0x4701, 10);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Error) == 4; }, 20000));
    EXPECT_EQ(rig.observer.events[0].text, "写入错误 : 非法功能地址 !!!");
    int writes = 0;
    for (const Request& r : rig.port.requests) writes += r.function == 6;
    EXPECT_EQ(writes, 4);
    EXPECT_FALSE(rig.state().writePending);
    ASSERT_TRUE(rig.runRequests(3));
    EXPECT_EQ(rig.port.requests.back().function, 3);

    // 0x86, the refusal of the write itself, is a write exception too (not an echo that differs),
    // in both framings, and counts toward the fourth.
    for (const char* line : {kAscii, kRtu}) {
        FaultRig other(line);
        const auto framing = other.framing();
        other.port.fault = [framing](const Request& r, std::optional<Bytes> normal) {
            return r.function == 6 ? std::optional<Bytes>(Frame(framing, {1, 0x86, 2})) : normal;
        };
        other.engine->queueWrite(0x4701, 10);
        ASSERT_TRUE(other.clock.runUntil([&] { return other.observer.count(EventKind::Error) == 4; }, 20000)) << line;
        for (const auto& e : other.observer.events) EXPECT_EQ(e.text, "写入错误 : 非法功能地址 !!!") << line;
        EXPECT_FALSE(other.state().writePending) << line;
    }
}

// Pending work of the later transfers: served in priority order, each with its own request.
class FakeWork : public monitor::PendingWork {
public:
    std::vector<monitor::WorkRequest> queue;
    std::vector<std::vector<std::uint16_t>> results;
    int abandoned = 0;
    std::optional<monitor::WorkRequest> next() override {
        if (queue.empty()) return std::nullopt;
        return queue.front();
    }
    void done(std::span<const std::uint16_t> words) override {
        results.emplace_back(words.begin(), words.end());
        queue.erase(queue.begin());
    }
    void abandon(const std::string&) override {
        ++abandoned;
        queue.clear();
    }
};

TEST(EngineWork, PendingWorkPreemptsThePollInPriorityOrder) {
    FaultRig rig(kAscii);
    FakeWork transfer, upload, menu;
    rig.engine->setWork(monitor::WorkKind::TransferItems, &transfer);
    rig.engine->setWork(monitor::WorkKind::ParameterUpload, &upload);
    rig.engine->setWork(monitor::WorkKind::MenuTransfer, &menu);
    menu.queue = {{3, 0x4762, 1}};
    upload.queue = {{3, 0x4704, 2}, {3, 0x4706, 1}};
    transfer.queue = {{6, 0x4706, 11}, {6, 0x4707, 12}};
    rig.engine->queueWrite(0x4701, 300);
    const std::size_t from = rig.port.requests.size();  // after the poll request in flight
    const int step = rig.state().pollStep;
    ASSERT_TRUE(rig.runRequests(8));
    std::vector<std::pair<int, int>> order;
    for (std::size_t i = from; i < from + 6; ++i) order.push_back({rig.port.requests[i].function, rig.port.requests[i].reg});
    const std::vector<std::pair<int, int>> expected = {{6, 0x4706}, {6, 0x4707}, {6, 0x4701},
                                                       {3, 0x4704}, {3, 0x4706}, {3, 0x4762}};
    EXPECT_EQ(order, expected);
    ASSERT_EQ(upload.results.size(), 2u);
    EXPECT_EQ(upload.results[0].size(), 2u);
    EXPECT_EQ(upload.results[1].size(), 1u);
    EXPECT_EQ(transfer.results.size(), 2u);
    EXPECT_TRUE(transfer.results[0].empty());
    EXPECT_EQ(rig.port.requests[from + 6].function, 3);
    EXPECT_NE(rig.state().pollStep, step);  // the poll resumed where it stood and went on
    EXPECT_EQ(rig.state().stations[0].execCount, rig.port.requests.size());

    // A work that failed is asked again; a selection change or a reset stops it.
    upload.queue = {{3, 0x9999, 1}};  // answered with an exception
    ASSERT_TRUE(rig.clock.runUntil([&] { return upload.abandoned == 1; }, 10000));
    EXPECT_EQ(rig.observer.count(EventKind::Error), 4);
    rig.engine->FormShow();
    EXPECT_EQ(transfer.abandoned, 2);
}

TEST(EngineWork, BroadcastWritesArePacedByTheirTimeoutAndCountAsDone) {
    FaultRig rig(kAscii);
    FakeWork transfer;
    rig.engine->setWork(monitor::WorkKind::TransferItems, &transfer);
    transfer.queue = {{6, 0x4706, 1, true}, {6, 0x4707, 2, true}};
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port.requests.back().address == 0; }, 2000));
    const std::int64_t first = rig.port.requests.back().atMs;
    ASSERT_TRUE(rig.runRequests(1));
    EXPECT_EQ(rig.port.requests.back().address, 0);
    EXPECT_EQ(rig.port.requests.back().atMs - first, 5 * serial::kTickMs);
    ASSERT_TRUE(rig.runRequests(1));
    EXPECT_EQ(transfer.results.size(), 2u);
    EXPECT_TRUE(rig.observer.events.empty());
}

TEST(EngineRx5, SecurityWriteReplyRestartsAtTheSelectedStationUncompared) {
    ScriptRig rig(kAscii);
    rig.port.add(sim::Family::RX5, 1);
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(20));
    rig.port.fault = [](const Request& r, std::optional<Bytes> normal) {
        return r.function == 6 ? std::optional<Bytes>(Frame(protocol::Framing::Ascii, {1, 6, 0, 0, 0, 0})) : normal;
    };
    rig.engine->queueSecurityWrite(0x4751, 0x40);
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.port.requests.back().function == 6; }, 2000));
    ASSERT_TRUE(rig.runRequests(1));
    EXPECT_EQ(rig.port.requests.back().function, 0x67);  // identification of the selected station
    EXPECT_FALSE(rig.state().writePending);
    EXPECT_FALSE(rig.state().securityWritePending);
    EXPECT_TRUE(rig.observer.events.empty());
}

TEST(EngineReception, BytesArrivingBetweenRequestsAreDropped) {
    ScriptRig rig(kRtu);
    rig.port.add(sim::Family::RX2, 1);
    rig.port.add(sim::Family::RX2, 2);
    rig.connect(0, 1);
    rig.connect(1, 2);
    ASSERT_TRUE(rig.runRequests(10));
    // The pause between two RTU requests: nothing is out.
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().requestBusy; }, 1000));
    rig.port.inject({0x01, 0x03, 0xFF});
    ASSERT_TRUE(rig.runRequests(10));
    EXPECT_TRUE(rig.observer.events.empty());
    EXPECT_EQ(rig.state().stations[0].errorCount + rig.state().stations[1].errorCount, 0u);
}

// Any bytes at all as replies, in both framings: the engine never reads past its buffer, never
// stalls, and keeps every station until four time-outs in a row (pieces that never make a frame
// count as time-outs: a station so dropped is connected again and the run goes on).
TEST(EngineReception, RandomRepliesNeverStopThePoll) {
    for (const char* line : {kAscii, kRtu}) {
        ScriptRig rig(line);
        rig.port.add(sim::Family::RX7, 1);
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        rig.port.fault = [&](const Request&, std::optional<Bytes> normal) -> std::optional<Bytes> {
            switch (next() % 4) {
                case 0: return normal;
                case 1: {  // noise of any length
                    Bytes b(next() % 130);
                    for (auto& x : b) x = static_cast<std::uint8_t>(next());
                    return b;
                }
                case 2: {  // the reply with a few bytes changed
                    Bytes b = normal.value_or(Bytes{});
                    for (int k = 0; k < 3 && !b.empty(); ++k) b[next() % b.size()] = static_cast<std::uint8_t>(next());
                    return b;
                }
                default: {  // cut somewhere, or ASCII text with LF in odd places
                    Bytes b = normal.value_or(Bytes{});
                    if (!b.empty()) b.resize(next() % b.size());
                    if (next() % 2) b.push_back('\n');
                    return b;
                }
            }
        };
        rig.connect(0, 1);
        while (rig.port.requests.size() < 600) {
            if (!rig.state().connected(0)) {
                // Dropped only after four errors in a row.
                const auto& events = rig.observer.events;
                ASSERT_GE(events.size(), 5u);
                EXPECT_EQ(events.back().kind, EventKind::Dropped);
                for (std::size_t k = events.size() - 5; k + 1 < events.size(); ++k)
                    EXPECT_EQ(events[k].kind, EventKind::Error) << line;
                rig.connect(0, 1);
            }
            const std::size_t target = rig.port.requests.size() + 1;
            ASSERT_TRUE(rig.clock.runUntil(
                [&] { return rig.port.requests.size() >= target || !rig.state().connected(0); }, 600000))
                << line;
        }
        EXPECT_FALSE(rig.observer.readings.empty()) << line;
        EXPECT_GT(rig.observer.count(EventKind::Error), 50) << line;
    }
}

}  // namespace
}  // namespace korvan::monitortest
