// A station that answers only with pieces of replies is dropped like a silent one: bytes that
// never complete a frame are no answer, in either framing.
#include <gtest/gtest.h>

#include "support/monitor_rig.hpp"

namespace korvan::monitortest {
namespace {

using monitor::EventKind;

TEST(EngineDrop, AStationSendingOnlyHalfRepliesIsDroppedAndTheOtherPolled) {
    for (const char* line : {"9600,7,E,1,ASCII", "19200,8,N,1,RTU"}) {
        SCOPED_TRACE(line);
        LineRig rig(line);
        rig.add(sim::Family::RX2, 1);
        rig.add(sim::Family::RX7, 2);
        rig.connect(0, 1);
        rig.connect(1, 2);
        ASSERT_TRUE(rig.runRequests(40));
        ASSERT_EQ(rig.observer.count(EventKind::Error), 0);
        rig.controller(2).addFault({sim::FaultKind::Truncated});

        ASSERT_TRUE(rig.clock.runUntil([&] { return rig.observer.count(EventKind::Dropped) == 1; }, 20000));
        EXPECT_EQ(rig.observer.count(EventKind::Error), 4);
        EXPECT_EQ(rig.observer.events.back().station, 1);
        EXPECT_EQ(rig.observer.events.back().text, "接收资料愈时");
        EXPECT_FALSE(rig.state().connected(1));
        EXPECT_TRUE(rig.state().connected(0));
        const std::size_t after = rig.port->requests.size();
        ASSERT_TRUE(rig.runRequests(10));
        for (std::size_t i = after; i < rig.port->requests.size(); ++i) EXPECT_EQ(rig.port->requests[i].address, 1);
    }
}

// Pieces between good replies do not add up: only a run of four without a frame drops.
TEST(EngineDrop, FragmentsBetweenGoodRepliesNeverDrop) {
    ScriptRig rig("9600,7,E,1,ASCII");
    rig.port.add(sim::Family::RX2, 1);
    int n = 0;
    rig.port.fault = [&](const Request&, std::optional<Bytes> reply) -> std::optional<Bytes> {
        if (!reply || ++n % 4 == 0) return reply;  // three halves, then a whole reply
        reply->resize(reply->size() / 2);
        return reply;
    };
    rig.connect(0, 1);
    ASSERT_TRUE(rig.runRequests(80, 600000));
    EXPECT_EQ(rig.observer.count(EventKind::Dropped), 0);
    EXPECT_TRUE(rig.state().connected(0));
    EXPECT_GE(rig.observer.count(EventKind::Error), 55);
}

}  // namespace
}  // namespace korvan::monitortest
