// The bus statistics the monitor shows count each station from its connection on.
#include <gtest/gtest.h>

#include "support/monitor_rig.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::monitortest {
namespace {

TEST(EngineStatistics, AStationCountsFromItsConnectionTheOthersGoOn) {
    const protocol::LineConfig config = Line("9600,7,E,1,ASCII");
    platform::VirtualScheduler clock;
    shell::AppState app;
    app.comm.commSettings = CommWordFor(config);
    protocol::DecodeCommSettings(app.comm);
    traffic::TrafficLog log(traffic::DefaultSecretRules(monitor::kDefaultFactoryUnlockWord));
    app.traffic = &log;
    ScriptedPort port(clock, config.framing);
    port.add(sim::Family::RX2, 1);
    port.add(sim::Family::RX5, 2);
    testing::RecordingHost host;
    monitor::MonitorEngine engine(app, clock, port, host);
    engine.FormShow();
    for (int station : {0, 1}) {
        engine.ComAddr0Change(station, station + 1);
        engine.RunBt0Click(station);
    }
    const auto& stations = log.statistics().stations();
    ASSERT_TRUE(clock.runUntil([&] { return stations.count(1) && stations.at(1).requests >= 20; }, 60000));
    const auto secondBefore = stations.at(2).requests;
    ASSERT_GT(secondBefore, 0u);

    engine.RunBt0Click(0);  // station 1 off and on again
    engine.RunBt0Click(0);
    EXPECT_EQ(stations.count(1), 0u);
    ASSERT_TRUE(clock.runUntil([&] { return stations.count(1) && stations.at(1).requests >= 2; }, 60000));
    EXPECT_LT(stations.at(1).requests, 10u);
    EXPECT_GE(stations.at(2).requests, secondBefore);

    // Another address on a connected station is another controller: its figures start too.
    engine.ComAddr0Change(1, 1);
    EXPECT_EQ(stations.count(1), 0u);
    engine.FormClose();
}

}  // namespace
}  // namespace korvan::monitortest
