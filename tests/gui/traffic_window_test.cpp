// The traffic window and the bus statistics, opened from the monitor window on the demo line in
// virtual time: the frames of the poll appear as the window refreshes, the monitor's statistics
// panel follows its menu item.
#include <gtest/gtest.h>

#include <QAction>
#include <QTableWidget>
#include <memory>
#include <string>

#include "gui/main_window.hpp"
#include "gui/monitor_window.hpp"
#include "gui/traffic_window.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

class TrafficOnDemoLine : public VirtualLineRig {
public:
    TrafficOnDemoLine() : VirtualLineRig(DemoControllers{}) {
        App();
        app.comm.commSettings = protocol::ComposeCommWord(1, 2, 1, 0, 0, 0);
        protocol::DecodeCommSettings(app.comm);
        app.traffic = &log;
        window = std::make_unique<gui::MainWindow>(app, clock, *mainPort, *port1, *monitorPort,
                                                   [](int) { return std::string(); });
        window->setActivationLoadsSettings(false);
        window->show();
        Flush(clock);
    }
    ~TrafficOnDemoLine() {
        window.reset();
        Flush(clock);
    }
    void advance(std::int64_t ms) {
        for (std::int64_t done = 0; done < ms; done += 10) {
            clock.advance(10);
            Flush(clock);
        }
    }

    traffic::TrafficLog log{traffic::DefaultSecretRules(0x5AA5)};
    std::unique_ptr<RecordingPort> mainPort = makePort();
    std::unique_ptr<RecordingPort> port1 = makePort();
    std::unique_ptr<RecordingPort> monitorPort = makePort();
    std::unique_ptr<gui::MainWindow> window;
};

TEST(TrafficWindow, OpensFromTheMonitorAndShowsThePollFramesWithTheirOutcome) {
    TrafficOnDemoLine rig;
    rig.window->logic().MenuItemClick("MONITOR1");
    Flush(rig.clock);
    gui::MonitorWindow& monitor = *rig.window->monitor();
    monitor.engine().ComAddr0Change(0, 3);
    monitor.engine().RunBt0Click(0);
    rig.advance(2000);

    auto* open = monitor.findChild<QAction*>("TrafficItem");
    ASSERT_NE(open, nullptr);
    open->trigger();
    Flush(rig.clock);
    gui::TrafficWindow* traffic = rig.window->traffic();
    ASSERT_NE(traffic, nullptr);
    EXPECT_TRUE(traffic->isVisible());
    auto* table = traffic->findChild<QTableWidget*>("TrafficRows");
    ASSERT_NE(table, nullptr);
    const int shown = table->rowCount();
    ASSERT_GT(shown, 4);  // the header row and the frames so far
    EXPECT_EQ(static_cast<std::size_t>(shown - 1), rig.log.records().size());
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), QString::fromUtf8("结果"));
    const int last = shown - 1;
    EXPECT_EQ(table->item(last, 1)->text(), "RX");
    EXPECT_EQ(table->item(last, 2)->text(), "3");
    EXPECT_TRUE(table->item(last, 3)->text().endsWith(" ms")) << table->item(last, 3)->text().toStdString();
    EXPECT_EQ(table->item(last, 0)->foreground().color(), QColor(0x00, 0x80, 0x00));  // a good reply

    // New frames come in with the next refresh.
    rig.advance(1000);
    traffic->logic().refresh();
    Flush(rig.clock);
    EXPECT_GT(table->rowCount(), shown);

    // The bus statistics follow "总线统计" in a window of their own, which takes no room from the
    // monitor's panels; closing it unchecks the item.
    QWidget* statistics = monitor.statisticsPanel();
    ASSERT_NE(statistics, nullptr);
    EXPECT_FALSE(statistics->isVisible());
    auto* item = monitor.findChild<QAction*>("BusStatsItem");
    const QSize panels = monitor.findChild<QWidget*>("ParaPL")->size();
    item->trigger();
    Flush(rig.clock);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_TRUE(statistics->isWindow());
    EXPECT_EQ(monitor.findChild<QWidget*>("ParaPL")->size(), panels);
    statistics->close();
    Flush(rig.clock);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(statistics->isVisible());
}

}  // namespace
}  // namespace korvan::testing
