// Replies that come after the time-out: never taken for the answer to a later request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/monitor_rig.hpp"
#include "serial/exchange.hpp"

namespace korvan::monitortest {
namespace {

using monitor::EventKind;

struct LateCase {
    const char* line;
    std::int64_t lateMs;  // beyond the time-out of a read on that line
};

const LateCase kLateCases[] = {
    {"9600,8,E,1,RTU", 130},     // 2 ticks = 110 ms
    {"9600,7,E,1,ASCII", 1100},  // 18 ticks = 990 ms
};

// Every reading shows the controller's own set value; none shows words of another request.
void ExpectOnlyTrueValues(const Observer& observer, const std::string& sv, const char* line) {
    for (const auto& r : observer.readings) {
        EXPECT_EQ(r.sv, sv) << line;
        EXPECT_NE(r.pv, "信号错误") << line;
    }
}

TEST(EngineLateReply, OneLateReplyIsDroppedAndTheNextCycleIsRightAgain) {
    for (const LateCase& c : kLateCases) {
        ScriptRig rig(c.line);
        rig.port.add(sim::Family::RX2, 1).setReg(0x4701, 300);
        rig.connect(0, 1);
        ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.readings.size() >= 2; }, 20000)) << c.line;
        const std::string sv = rig.observer.readings.back().sv;
        ASSERT_EQ(sv, "30.0") << c.line;

        // The next read of the PV/SV block is answered late, once.
        bool used = false;
        rig.port.fault = [&](const Request& r, std::optional<Bytes> normal) {
            const bool late = !used && r.reg == 0x4700 && r.function == 3;
            used = used || late;
            rig.port.latencyMs = late ? c.lateMs : 5;
            return normal;
        };
        ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Error) == 1; }, 20000)) << c.line;
        EXPECT_EQ(rig.observer.events[0].text, "接收资料愈时") << c.line;
        const std::size_t before = rig.observer.readings.size();
        ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.readings.size() >= before + 3; }, 30000)) << c.line;
        ExpectOnlyTrueValues(rig.observer, sv, c.line);
        EXPECT_EQ(rig.observer.count(EventKind::Error), 1) << c.line;
        EXPECT_TRUE(rig.state().connected(0)) << c.line;
    }
}

TEST(EngineLateReply, AStationThatAlwaysAnswersLateTimesOutAndIsDropped) {
    for (const LateCase& c : kLateCases) {
        ScriptRig rig(c.line);
        rig.port.add(sim::Family::RX2, 1);
        rig.port.latencyMs = c.lateMs;
        rig.connect(0, 1);
        ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Dropped) == 1; }, 60000)) << c.line;
        EXPECT_EQ(rig.observer.count(EventKind::Error), 4) << c.line;
        for (const auto& e : rig.observer.events)
            if (e.kind == EventKind::Error) {
                EXPECT_EQ(e.text, "接收资料愈时") << c.line;
            }
        EXPECT_TRUE(rig.observer.readings.empty()) << c.line;
        EXPECT_FALSE(rig.state().connected(0)) << c.line;
        // Every request went out after the line had been quiet for a whole time-out period.
        const auto& r = rig.port.requests;
        for (std::size_t i = 1; i < r.size(); ++i)
            EXPECT_GE(r[i].atMs - r[i - 1].atMs, 2 * rig.state().timeoutTicks * serial::kTickMs) << c.line << " " << i;
    }
}

// A read reply whose byte count does not fit the request (well formed, correct check) is a
// format error; its words are not shown.
TEST(EngineLateReply, ByteCountThatDoesNotFitTheRequestIsAFormatError) {
    for (const char* line : {"9600,7,E,1,ASCII", "9600,8,N,1,RTU"}) {
        ScriptRig rig(line);
        rig.port.add(sim::Family::RX2, 1).setReg(0x4701, 1000);
        rig.connect(0, 1);
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.observer.readings.empty(); }, 20000)) << line;
        const std::string sv = rig.observer.readings.back().sv;
        const auto framing = rig.config.framing;
        bool used = false;
        rig.port.fault = [&](const Request& r, std::optional<Bytes> normal) {
            if (used || r.reg != 0x4700) return normal;
            used = true;
            return std::optional<Bytes>(Frame(framing, {1, 3, 2, 0x00, 0x06}));
        };
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.observer.events.empty(); }, 20000)) << line;
        EXPECT_EQ(rig.observer.events[0].text, "接收资料中格式错误 !!!") << line;
        const std::size_t before = rig.observer.readings.size();
        ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.readings.size() > before; }, 20000)) << line;
        ExpectOnlyTrueValues(rig.observer, sv, line);
    }
}

// With several RTU stations a pause goes before each request (a setting); at 0 only the frame
// silence of 3.5 characters is left, as with one station.
TEST(EngineRtuPause, IsASettingAndAtZeroTheLineIsUsedAsWithOneStation) {
    for (std::int64_t pause : {std::int64_t{21}, std::int64_t{0}, std::int64_t{40}}) {
        ScriptRig rig("38400,8,N,1,RTU");
        rig.app.rtuPauseMs = pause;
        rig.port.add(sim::Family::RX2, 1);
        rig.port.add(sim::Family::RX2, 2);
        rig.connect(0, 1);
        rig.connect(1, 2);
        std::vector<std::int64_t> sentUs;  // to the microsecond: the frame silence is 1750 us
        rig.port.fault = [&](const Request&, std::optional<Bytes> normal) {
            sentUs.push_back(rig.clock.nowUs());
            return normal;
        };
        ASSERT_TRUE(rig.runRequests(40)) << pause;
        const std::int64_t silence = serial::Exchange::RtuSilenceUs(rig.port.lineSettings());
        const std::int64_t request = serial::Exchange::WireMs(rig.port.lineSettings(), 8) + 1;  // as the port answers
        for (std::size_t i = sentUs.size() - 20; i < sentUs.size(); ++i)
            EXPECT_EQ(sentUs[i] - sentUs[i - 1], (request + rig.port.latencyMs) * 1000 + std::max(pause * 1000, silence))
                << pause << " " << i;
    }
}

// A device that fails while open (adapter pulled) is heard at once: the status line names it, the
// line is given back, every station is dropped with that text, and nothing more is sent.
TEST(EngineDeviceFailure, GivesTheLineBackAndDropsEveryStation) {
    ScriptRig rig("9600,7,E,1,ASCII");
    rig.port.add(sim::Family::RX2, 1);
    rig.port.add(sim::Family::RX7, 2);
    rig.connect(0, 1);
    rig.connect(1, 2);
    ASSERT_TRUE(rig.runRequests(10));
    ASSERT_EQ(rig.app.portOwner, shell::kOwnerMonitor);
    const std::string why = "COM1 (/dev/ttyUSB0) hung up; was the adapter unplugged?";
    rig.port.failDevice(why);
    rig.clock.advance(0);
    EXPECT_EQ(rig.text("ErrMessage"), why);
    EXPECT_EQ(rig.engine->view()["ErrMessage"].fontColor, ui::colors::kRed);
    EXPECT_FALSE(rig.engine->portOpen());
    EXPECT_EQ(rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(rig.state().connected(0));
    EXPECT_FALSE(rig.state().connected(1));
    EXPECT_EQ(rig.observer.count(EventKind::PortFailed), 1);
    EXPECT_EQ(rig.observer.count(EventKind::Dropped), 2);
    for (const auto& e : rig.observer.events)
        if (e.kind == EventKind::Dropped) {
            EXPECT_EQ(e.text, why);
        }
    const std::size_t sent = rig.port.requests.size();
    rig.clock.advance(10'000);
    EXPECT_EQ(rig.port.requests.size(), sent);
    // Connecting again opens the port anew and polls.
    rig.engine->RunBt0Click(0);
    ASSERT_TRUE(rig.runRequests(3));
    EXPECT_TRUE(rig.state().connected(0));
}

}  // namespace
}  // namespace korvan::monitortest
