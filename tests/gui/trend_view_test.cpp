// The trend graph's picture on screen: a second of scrolling repaints the plot area it moved and
// the new segment, never the axes, labels and margins around it; only a full redraw repaints all.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "gui/trend_view.hpp"
#include "monitor/monitor_engine.hpp"
#include "monitor/trend_graph.hpp"
#include "support/gui_rig.hpp"
#include "support/line_rig.hpp"
#include "support/monitor_state_fixture.hpp"
#include "support/qt_app.hpp"

namespace korvan::testing {
namespace {

struct TrendOnScreen : VirtualLineRig {
    TrendOnScreen() : VirtualLineRig("9600,7,E,1,ASCII") {
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, *port, host);
        trend = std::make_unique<monitor::TrendGraph>(*engine, monitor::TrendGeometry::ForHeight(658));
        monitor::MonitorStateFixture::select(*engine, 0, 'B');
        view.setGraph(trend.get());
        trend->setCanvas(&view);
        view.resize(trend->geometry().width, trend->geometry().height);
        view.show();
        QApplication::processEvents();
    }
    // One second: a sample of `pv`, then what the screen repaints for it.
    gui::TrendView::PaintTally tick(std::uint32_t pv) {
        monitor::MonitorStateFixture::station(*engine, 0).processValue = pv;
        trend->tick();
        QApplication::processEvents();
        return view.takePaintTally();
    }

    QApplication& qt = App();  // before the view
    std::unique_ptr<RecordingPort> port = makePort();
    std::unique_ptr<monitor::MonitorEngine> engine;
    std::unique_ptr<monitor::TrendGraph> trend;
    gui::TrendView view;
};

TEST(TrendView, EachSecondRepaintsOnlyTheScrolledPlot) {
    TrendOnScreen rig;
    const monitor::TrendGeometry& g = rig.trend->geometry();
    const qint64 whole = qint64(g.width) * g.height;
    rig.trend->RECORD1Click();
    QApplication::processEvents();
    const auto redraw = rig.view.takePaintTally();
    EXPECT_GE(redraw.pixels, whole) << "the view switch repaints the whole picture";

    // The first point drawn is out of the band of the empty history: one full redraw rescales.
    for (int second = 1; second <= 2; ++second) rig.tick(1000);
    // Then, before the history is full, each second adds one segment and scrolls nothing. Minute
    // marks (every 60 samples) add their dotted line and label, also small.
    for (int second = 3; second < g.samples; ++second) {
        const auto t = rig.tick(1000);
        ASSERT_EQ(t.events, 1) << second;
        ASSERT_LT(t.pixels, whole / 10) << "second " << second;
    }
    // Full: each second scrolls the plot one pixel. The plot area, from the value axis to the
    // last sample and from the top to the time axis, is repainted, with the label of a minute
    // mark reaching out to the right edge; nothing left of the value axis (the grid labels) nor
    // under the time axis.
    const QRect scrolled(QPoint(g.left, g.top), QPoint(g.width - 1, g.baseline + 1));
    for (int second = 0; second < 120; ++second) {
        const auto t = rig.tick(1000);
        ASSERT_EQ(t.events, 1) << second;
        EXPECT_TRUE(scrolled.contains(t.bounds)) << second;
        EXPECT_LE(t.pixels, qint64(scrolled.width()) * scrolled.height()) << second;
    }
    Screenshot(rig.view, "trend");
}

}  // namespace
}  // namespace korvan::testing
