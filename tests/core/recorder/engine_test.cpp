// The sampling cycle against simulated controllers, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "protocol/messages.hpp"
#include "recorder/recorder_engine.hpp"
#include "support/recorder_rig.hpp"

namespace korvan::testing {
namespace {

using recorder::kFailureMarker;
using recorder::kStatusOk;
using recorder::kStatusTimeout;
using recorder::StatusCode;

struct FramingCase {
    const char* line;
    int timeoutTicks;  // of every request on this line
};

class SampleOfThree : public ::testing::TestWithParam<FramingCase> {};

// Positions 0, 3 and 7 used, the rest free: one sample asks the three in position order, each
// reply sending the next request at once (after more than 20 ms in RTU), and the sample holds
// the three values as sent, 0 elsewhere, and the time of its completion.
TEST_P(SampleOfThree, AsksEachUsedPositionOnceAndCompletesTheSample) {
    RecorderRig r(GetParam().line);
    r.add(sim::Family::RX2, 5, 250);
    r.add(sim::Family::RX7, 12, -100);
    r.add(sim::Family::RX1, 200, 1234);
    ASSERT_TRUE(r.engine->start(At({{0, 5}, {3, 12}, {7, 200}}), 1));
    EXPECT_EQ(r.rig.app.portOwner, shell::kOwnerRecorder);
    ASSERT_TRUE(r.runSamples(2));

    const auto& requests = r.port->requests;
    ASSERT_GE(requests.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(requests[i].address, (std::array{5, 12, 200})[i % 3]);
        EXPECT_EQ(requests[i].function, 3);
        EXPECT_EQ(requests[i].reg, 0x4700);
        EXPECT_EQ(requests[i].value, 2);
    }
    const bool rtu = r.rig.config.framing == protocol::Framing::Rtu;
    for (std::size_t i : {1u, 2u}) {
        const std::int64_t gap = requests[i].atMs - requests[i - 1].atMs;
        if (rtu) {
            EXPECT_GT(gap, 20) << i;
        }
        EXPECT_LT(gap, 200) << i;  // back to back, not one sample time each
    }
    // The next sample starts with the sample clock, one second after the first.
    EXPECT_EQ(requests[3].atMs, 1000);

    const recorder::Sample& s = r.log.samples[0];
    for (int p = 0; p < recorder::kPositions; ++p) {
        const std::uint16_t expected = p == 0 ? 250 : p == 3 ? 0xFF9C : p == 7 ? 1234 : 0;
        EXPECT_EQ(s.words[p], expected) << "position " << p;
    }
    EXPECT_EQ(s.time.hour, 10);
    EXPECT_EQ(s.time.second, static_cast<int>(r.log.completedAtMs[0] / 1000));
    EXPECT_EQ(s.time.millisecond, static_cast<int>(r.log.completedAtMs[0] % 1000 % 256));
    EXPECT_EQ(r.engine->sampleCounter(), 2u);
    r.engine->stop();
    EXPECT_EQ(r.rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(r.port->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Framings, SampleOfThree,
                         ::testing::Values(FramingCase{"9600,7,E,1,ASCII", 15}, FramingCase{"38400,8,N,1,RTU", 2}),
                         [](const auto& info) { return info.index == 0 ? std::string("Ascii") : std::string("Rtu"); });

// A controller that goes silent times out at three ticks (the cycle does not pass it meanwhile),
// is dropped and carries the failure marker from that sample on; the others go on being sampled.
TEST(RecorderEngine, SilentControllerIsDroppedWithTheMarkerAndTheOthersGoOn) {
    for (const char* line : {"9600,7,E,1,ASCII", "19200,8,N,1,RTU"}) {
        SCOPED_TRACE(line);
        RecorderRig r(line);
        r.add(sim::Family::RX2, 1, 100);
        sim::Controller& mute = r.add(sim::Family::RX2, 2, 200);
        r.add(sim::Family::RX5, 3, 300);
        ASSERT_TRUE(r.engine->start(At({{0, 1}, {1, 2}, {2, 3}}), 0));
        ASSERT_TRUE(r.runSamples(2));
        // Silent from the third sample on.
        mute.addFault({sim::FaultKind::Silence, 1.0});
        ASSERT_TRUE(r.runSamples(6));

        ASSERT_EQ(r.log.dropped, std::vector<int>{1});
        EXPECT_EQ(r.log.failures.size(), 3u);
        EXPECT_EQ(r.log.failures[0], std::string(msg::kStationPrefix) + " 2" + msg::kTimeout);
        EXPECT_EQ(r.engine->failurePosition(1), 2);  // dropped while the third sample was under way
        EXPECT_EQ(r.engine->addresses()[1], 0);
        for (std::size_t n = 0; n < r.log.samples.size(); ++n) {
            const auto& w = r.log.samples[n].words;
            // The others' values as they came (the simulated processes move).
            EXPECT_EQ(w[0], static_cast<std::uint16_t>(r.log.values.at({n, 0}))) << n;
            EXPECT_EQ(w[2], static_cast<std::uint16_t>(r.log.values.at({n, 2}))) << n;
            const std::uint16_t second = n < 2 ? static_cast<std::uint16_t>(r.log.values.at({n, 1})) : kFailureMarker;
            EXPECT_EQ(w[1], second) << n;
        }
        EXPECT_TRUE(r.engine->recording());
    }
}

// Every slot of the sample clock has its sample or is reported missed at the tick that ends it,
// with why: the failure in the slot, or a cycle that was still asking.
TEST(RecorderEngine, EverySlotHasItsSampleOrIsReportedMissed) {
    RecorderRig r("9600,7,E,1,ASCII");
    r.add(sim::Family::RX2, 1, 100);
    r.add(sim::Family::RX2, 2, 200).addFault({sim::FaultKind::Silence, 1.0});
    const std::int64_t start = r.rig.clock.nowMs();
    ASSERT_TRUE(r.engine->start(At({{0, 1}, {1, 2}}), 0));
    ASSERT_TRUE(r.runSamples(12));
    const std::int64_t end = r.rig.clock.nowMs();

    std::set<int> why;
    for (const auto& [at, status] : r.log.missed) why.insert(status);
    EXPECT_EQ(why, (std::set<int>{kStatusOk, kStatusTimeout}));
    for (std::int64_t tick = start + 500; tick <= end; tick += 500) {
        const auto sampled = std::count_if(r.log.completedAtMs.begin(), r.log.completedAtMs.end(),
                                           [&](std::int64_t t) { return t >= tick - 500 && t < tick; });
        const auto missed = std::count_if(r.log.missed.begin(), r.log.missed.end(),
                                          [&](const auto& m) { return m.first == tick; });
        EXPECT_EQ(sampled + missed, 1) << "slot ending at " << tick - start << " ms";
    }
    EXPECT_STREQ(StatusCode(kStatusOk), "overrun");
    EXPECT_STREQ(StatusCode(kStatusTimeout), "timeout");
}

// Dropping the only controller completes the sample (with the marker), then recording ends and
// the line is given back.
TEST(RecorderEngine, DroppingTheLastAddressEndsRecording) {
    RecorderRig r("9600,7,E,1,ASCII");
    r.add(sim::Family::RX2, 9, 100).addFault({sim::FaultKind::Silence, 1.0});
    ASSERT_TRUE(r.engine->start(At({{4, 9}}), 0));
    ASSERT_TRUE(r.rig.runUntil([&] { return !r.engine->recording(); }));
    ASSERT_EQ(r.log.samples.size(), 1u);
    EXPECT_EQ(r.log.samples[0].words[4], kFailureMarker);
    EXPECT_EQ(r.log.stopped, 1);
    EXPECT_EQ(r.rig.app.portOwner, shell::kOwnerNobody);
    EXPECT_FALSE(r.port->isOpen());
}

// Failures of one request: each status reported with its text, the position asked again at the
// next tick; nothing is stored for it.
TEST(RecorderEngine, FailedRepliesAreReportedAndAskedAgain) {
    struct Case {
        sim::FaultKind fault;
        int pvError;  // sensor error in the PV's high byte
        const char* message;
    };
    for (const Case& c : {Case{sim::FaultKind::BadCheck, 0, msg::kBadCheck},
                          Case{sim::FaultKind::WrongAddress, 0, msg::kReplyIncorrect},
                          Case{sim::FaultKind::Exception, 0, msg::kExceptionIllegalCommand},
                          Case{sim::FaultKind::Slow, 3, msg::kInputFault}}) {
        for (const char* line : {"9600,7,E,1,ASCII", "9600,8,N,1,RTU"}) {
            SCOPED_TRACE(std::string(line) + " " + c.message);
            RecorderRig r(line);
            sim::Controller& bad = r.add(sim::Family::RX2, 3, 100);
            if (c.pvError) {
                bad.setPvError(3);  // sensor not connected
            } else {
                bad.addFault({c.fault, 1.0});
            }
            ASSERT_TRUE(r.engine->start(At({{0, 3}}), 1));
            ASSERT_TRUE(r.rig.runUntil([&] { return r.log.failures.size() == 2; }));
            EXPECT_EQ(r.log.failures[0], std::string(msg::kStationPrefix) + " 1" + c.message);
            EXPECT_EQ(r.port->requests.size(), 2u);
            EXPECT_EQ(r.port->requests[1].atMs, 1000);  // the next tick, not at once
            EXPECT_TRUE(r.log.samples.empty());
        }
    }
}

// The ASCII time-out is the recorder's 15 ticks even after a recording in RTU has set its own.
TEST(RecorderEngine, AsciiTimeoutStaysFifteenTicksAfterAnRtuRecording) {
    RecorderRig r("9600,8,N,1,RTU");
    r.add(sim::Family::RX2, 1, 100);
    ASSERT_TRUE(r.engine->start(At({{0, 1}}), 1));
    ASSERT_TRUE(r.runSamples(1));
    r.engine->stop();

    // Switch the PC and the line to ASCII; the controller is gone silent.
    r.rig.app.comm.rtuMode = false;
    r.rig.app.comm.dataBits = 7;
    r.rig.app.comm.parityIndex = 1;
    r.rig.controller(1).addFault({sim::FaultKind::Silence, 1.0});
    r.engine = nullptr;
    r.port = nullptr;
    auto port = std::make_unique<RecordingPort>(*r.rig.line, r.rig.clock, protocol::Framing::Ascii);
    recorder::RecorderEngine engine(r.rig.app, r.rig.clock, *port, r.rig.host,
                                    [&] { return VirtualTimeOfDay(r.rig.clock); });
    engine.takePortEvents();
    RecorderLog log;
    log.clock = &r.rig.clock;
    engine.setObserver(&log);
    const std::int64_t t0 = r.rig.clock.nowMs();
    ASSERT_TRUE(engine.start(At({{0, 1}}), 0));
    ASSERT_TRUE(r.rig.runUntil([&] { return !log.failures.empty(); }));
    EXPECT_EQ(r.rig.clock.nowMs() - t0, 15 * serial::kTickMs);
}

// The sample clock at sample time 0: a tick every 500 ms, each starting a sample.
TEST(RecorderEngine, HalfSecondSampleClock) {
    RecorderRig r("9600,7,E,1,ASCII");
    r.add(sim::Family::RX2, 1, 100);
    r.add(sim::Family::RX2, 2, 100);
    ASSERT_TRUE(r.engine->start(At({{0, 1}, {1, 2}}), 0));
    EXPECT_EQ(r.engine->timer1().interval(), 500);
    ASSERT_TRUE(r.runSamples(5));
    std::vector<std::int64_t> starts;
    for (const Request& q : r.port->requests)
        if (q.address == 1) starts.push_back(q.atMs);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 500, 1000, 1500, 2000}));
}

// A device that fails while recording (adapter pulled): the user is told, recording ends and the
// line is given back; nothing more is sent.
TEST(RecorderEngine, DeviceFailureEndsRecordingAndGivesTheLineBack) {
    RecorderRig r("9600,7,E,1,ASCII");
    r.add(sim::Family::RX2, 1, 100);
    ASSERT_TRUE(r.engine->start(At({{0, 1}}), 0));
    ASSERT_TRUE(r.runSamples(3));
    const std::string why = "COM1 (/dev/ttyUSB0) hung up; was the adapter unplugged?";
    r.port->fail(why);
    r.rig.clock.advance(0);
    EXPECT_FALSE(r.engine->recording());
    EXPECT_EQ(r.log.stopped, 1);
    EXPECT_EQ(r.rig.host.messages, std::vector<std::string>{why});
    EXPECT_EQ(r.rig.app.portOwner, shell::kOwnerNobody);
    const std::size_t sent = r.port->requests.size();
    r.rig.clock.advance(10'000);
    EXPECT_EQ(r.port->requests.size(), sent);
}

// The line belongs to another function: nothing is sent, the user is told.
TEST(RecorderEngine, RefusesWhileAnotherFunctionOwnsTheLine) {
    RecorderRig r("9600,7,E,1,ASCII");
    r.add(sim::Family::RX2, 1, 100);
    r.rig.app.portOwner = shell::kOwnerMonitor;
    EXPECT_FALSE(r.engine->start(At({{0, 1}}), 1));
    EXPECT_EQ(r.rig.host.messages, std::vector<std::string>{shell::PortInUseText(shell::kOwnerMonitor)});
    EXPECT_FALSE(r.port->isOpen());
    EXPECT_EQ(r.rig.app.portOwner, shell::kOwnerMonitor);
    // Nothing used: nothing is sent either.
    r.rig.app.portOwner = shell::kOwnerNobody;
    EXPECT_FALSE(r.engine->start(recorder::Addresses{}, 1));
    EXPECT_TRUE(r.port->requests.empty());
}

}  // namespace
}  // namespace korvan::testing
