// The line coming back after the device failed: the same stations, with their addresses, are
// connected again once the device is there, by themselves or when the user says so.
#include <gtest/gtest.h>

#include <set>

#include "monitor/reconnect.hpp"
#include "support/monitor_rig.hpp"

namespace korvan::monitortest {
namespace {

using monitor::EventKind;

struct ReturnRig : ScriptRig {
    ReturnRig() : ScriptRig("9600,7,E,1,ASCII"), lineReturn(*engine, clock, [this] { return present; }) {
        port.add(sim::Family::RX2, 1);
        port.add(sim::Family::RX7, 3);
        connect(0, 1);
        connect(2, 3);
        EXPECT_TRUE(runRequests(30));
    }
    // The adapter is pulled and stays away for `awayMs`.
    void pullFor(std::int64_t awayMs) {
        present = false;
        port.failDevice("COM1 (scripted) 不存在");
        clock.advance(0);
        EXPECT_FALSE(state().connected(0));
        EXPECT_FALSE(state().connected(2));
        const std::size_t before = port.requests.size();
        clock.advance(awayMs);
        EXPECT_EQ(port.requests.size(), before);  // nothing is tried while it is away
        present = true;
    }
    bool addressesPolled(std::set<int> wanted) {
        const std::size_t from = port.requests.size();
        if (!runRequests(30)) return false;
        std::set<int> seen;
        for (std::size_t i = from; i < port.requests.size(); ++i) seen.insert(port.requests[i].address);
        return seen == wanted;
    }
    bool present = true;
    monitor::LineReturn lineReturn;
};

TEST(LineReturn, AutomaticConnectsTheSameStationsWhenTheDeviceIsBack) {
    ReturnRig rig;
    rig.lineReturn.setAutomatic(true);
    rig.pullFor(5000);
    EXPECT_TRUE(rig.lineReturn.waiting());
    rig.clock.advance(monitor::LineReturn::kProbeIntervalMs);
    EXPECT_TRUE(rig.state().connected(0));
    EXPECT_TRUE(rig.state().connected(2));
    EXPECT_FALSE(rig.lineReturn.waiting());
    EXPECT_TRUE(rig.addressesPolled({1, 3}));
    EXPECT_FALSE(rig.observer.readings.empty());

    // It comes back as often as it goes, and an open that fails is tried again.
    rig.pullFor(1000);
    rig.port.openResult = {false, "busy"};
    rig.clock.advance(3 * monitor::LineReturn::kProbeIntervalMs);
    EXPECT_FALSE(rig.state().connected(0));
    EXPECT_TRUE(rig.lineReturn.waiting());
    rig.port.openResult = {true, {}};
    rig.clock.advance(monitor::LineReturn::kProbeIntervalMs);
    EXPECT_TRUE(rig.addressesPolled({1, 3}));
}

TEST(LineReturn, OfferedOnceThenConnectedOnTheUsersWord) {
    ReturnRig rig;
    int offers = 0;
    rig.lineReturn.setOffer([&] { ++offers; });
    rig.pullFor(2000);
    EXPECT_EQ(offers, 0);
    rig.clock.advance(10 * monitor::LineReturn::kProbeIntervalMs);
    EXPECT_EQ(offers, 1);
    EXPECT_FALSE(rig.state().connected(0));
    EXPECT_TRUE(rig.lineReturn.connectAgain());
    EXPECT_TRUE(rig.addressesPolled({1, 3}));
}

// A station the user disconnected before the failure stays disconnected.
TEST(LineReturn, OnlyTheStationsConnectedAtTheFailureReturn) {
    ReturnRig rig;
    rig.lineReturn.setAutomatic(true);
    rig.engine->RunBt0Click(2);
    ASSERT_FALSE(rig.state().connected(2));
    ASSERT_TRUE(rig.runRequests(5));
    rig.pullFor(1000);
    rig.clock.advance(monitor::LineReturn::kProbeIntervalMs);
    EXPECT_TRUE(rig.addressesPolled({1}));
    EXPECT_FALSE(rig.state().connected(2));
}

}  // namespace
}  // namespace korvan::monitortest
