// A day of monitoring in virtual time: four stations polled on a line with six controllers, each
// showing every kind of fault on 1 % of its requests. Nothing grows, every fault is reported with
// its text, dropped stations come back when connected again, and what the engine counted is what
// went over the line.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "support/monitor_rig.hpp"
#include "protocol/messages.hpp"

namespace korvan::monitortest {
namespace {

using monitor::EventKind;
using sim::FaultKind;

// A whole day; under the sanitizers, which make every step many times slower, three hours: enough
// for a first and a last hour that do not overlap, and for every fault kind many times over.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t kDayMs = 3 * 3600 * 1000LL;
#else
constexpr std::int64_t kDayMs = 24 * 3600 * 1000LL;
#endif
// Counts that a whole day gives at least, in proportion to the time soaked.
constexpr std::uint64_t PerDay(std::uint64_t n) { return n * static_cast<std::uint64_t>(kDayMs) / (24 * 3600 * 1000ULL); }
constexpr std::int64_t kSliceMs = 60 * 1000;
constexpr int kPolled = 4;

// What the PC reports for a request that one fault alone struck (ASCII line, a read).
std::string TextOf(FaultKind kind) {
    switch (kind) {
        case FaultKind::Silence:
        case FaultKind::Truncated:
        case FaultKind::Slow: return msg::kTimeout;
        case FaultKind::BadCheck: return msg::kBadCheck;
        case FaultKind::WrongAddress: return msg::kWrongAddress;
        case FaultKind::Exception: return msg::kReadErrorPrefix;
        case FaultKind::Garbage:
        // A reply with its copy on its heels is not taken; a reply late by less than a time-out
        // is its own request's answer, by more the time-out's.
        case FaultKind::Duplicate: return msg::kMalformed;
        case FaultKind::Late: return msg::kTimeout;
    }
    return {};
}

class Tally : public monitor::MonitorObserver {
public:
    void reading(const monitor::Reading& r) override { ++readings[static_cast<std::size_t>(r.station)]; }
    void event(const monitor::Event& e) override {
        if (e.kind == EventKind::Dropped) ++drops;
        if (e.kind != EventKind::Error) return;
        // Exception texts go by their prefix (the code's text follows it).
        std::string text = e.text;
        if (text.rfind(msg::kReadErrorPrefix, 0) == 0) text = msg::kReadErrorPrefix;
        ++errors[e.station][text];
    }
    std::array<std::uint64_t, kPolled> readings{};
    std::map<int, std::map<std::string, std::uint64_t>> errors;
    int drops = 0;
};

TEST(MonitorSoak, ADayWithOnePercentOfEveryFault) {
    LineRig rig("9600,7,E,1,ASCII");
    const sim::Family families[] = {sim::Family::RX1, sim::Family::RX2, sim::Family::RX5,
                                    sim::Family::RX7, sim::Family::RX2, sim::Family::RX7};
    for (int address = 1; address <= 6; ++address) {
        sim::Controller& c = rig.add(families[address - 1], address);
        for (int kind = 0; kind <= static_cast<int>(FaultKind::Slow); ++kind) {
            sim::Fault fault{static_cast<FaultKind>(kind), 0.01};
            // A slow reply lands in the quiet time after its request's time-out, where it is
            // dropped; a later one would run into the next request's reply on the wire and damage
            // both, which is no fault of the PC's and makes the count of reports unpredictable.
            fault.delayMs = 1500;
            c.addFault(fault);
        }
    }
    for (int s = 0; s < kPolled; ++s) rig.connect(s, s + 1);
    Tally tally;
    const monitor::Subscription subscription = rig.engine->subscribe(tally);

    std::array<std::uint64_t, 7> sentTo{};  // requests on the wire per address
    std::size_t mostPending = 0;
    std::uint64_t requestsFirstHour = 0, requestsLastHour = 0;
    for (std::int64_t t = 0; t < kDayMs; t += kSliceMs) {
        rig.clock.advance(kSliceMs);
        mostPending = std::max(mostPending, rig.clock.pending());
        for (const Request& r : rig.port->requests) ++sentTo[static_cast<std::size_t>(r.address % 7)];
        if (t < 3600 * 1000) requestsFirstHour += rig.port->requests.size();
        if (t >= kDayMs - 3600 * 1000) requestsLastHour += rig.port->requests.size();
        rig.port->requests.clear();
        // A user connects a dropped station again.
        for (int s = 0; s < kPolled; ++s)
            if (!rig.state().connected(s)) rig.connect(s, s + 1);
    }

    // Nothing grows: the clock's queue stays small and the poll rate holds over the day.
    EXPECT_LE(mostPending, 16u);
    EXPECT_GT(requestsFirstHour, 10000u);
    EXPECT_NEAR(static_cast<double>(requestsLastHour), static_cast<double>(requestsFirstHour), requestsFirstHour * 0.05);

    // The faults end. A request struck in the day's last moments may still be on its way (a
    // reply awaited until its time-out): one more slice, with no fault left to strike, lets it end.
    for (int address = 1; address <= 6; ++address) rig.controller(address).setFaults({});
    rig.clock.advance(kSliceMs);
    for (int s = 0; s < kPolled; ++s)
        if (!rig.state().connected(s)) rig.connect(s, s + 1);

    for (int s = 0; s < kPolled; ++s) {
        const int address = s + 1;
        SCOPED_TRACE(address);
        const auto& station = rig.state().stations[static_cast<std::size_t>(s)];
        // The engine's counts are what went over the line and what it reported.
        std::uint64_t reported = 0;
        for (const auto& [text, n] : tally.errors[s]) reported += n;
        EXPECT_EQ(station.errorCount, reported);
        // Every request a single fault struck is reported with that fault's text (a request that
        // several struck at once gives one error of one of their texts).
        std::map<std::string, std::uint64_t> single, several;
        std::uint64_t struck = 0;
        for (const auto& [bits, n] : rig.controller(address).faultsShown()) {
            struck += n;
            if ((bits & (bits - 1)) == 0) {
                for (int kind = 0; kind < 7; ++kind)
                    if (bits == (1u << kind)) single[TextOf(static_cast<FaultKind>(kind))] += n;
            } else {
                several["any"] += n;
            }
        }
        EXPECT_GT(struck, PerDay(1000));
        for (const auto& [text, n] : single) {
            EXPECT_GE(tally.errors[s][text], n) << text;
            EXPECT_LE(tally.errors[s][text], n + several["any"]) << text;
        }
        EXPECT_EQ(reported, struck);
        EXPECT_GT(tally.readings[static_cast<std::size_t>(s)], PerDay(10000));
    }
    // The two controllers nobody polls were never asked, so never struck, and never answered.
    EXPECT_TRUE(rig.controller(5).faultsShown().empty());
    EXPECT_TRUE(rig.controller(6).faultsShown().empty());
    EXPECT_EQ(sentTo[5] + sentTo[6], 0u);

    // Every station is polled again and reads without an error.
    const Tally before = tally;
    rig.clock.advance(kSliceMs);
    for (int s = 0; s < kPolled; ++s) {
        EXPECT_TRUE(rig.state().connected(s));
        EXPECT_GT(tally.readings[static_cast<std::size_t>(s)], before.readings[static_cast<std::size_t>(s)]);
    }
    EXPECT_EQ(tally.errors, before.errors);
    std::printf("soak: drops %d, errors of station 1: %llu, readings of station 1: %llu\n", tally.drops,
                static_cast<unsigned long long>(rig.state().stations[0].errorCount),
                static_cast<unsigned long long>(tally.readings[0]));
}

}  // namespace
}  // namespace korvan::monitortest
