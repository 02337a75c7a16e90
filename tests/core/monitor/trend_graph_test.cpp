// The trend graph in virtual time: the history ring, the scale, scrolling instead of redrawing,
// and the full redraws only where they are due.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "monitor/trend_graph.hpp"
#include "monitor/window_hooks.hpp"
#include "support/monitor_rig.hpp"
#include "support/monitor_state_fixture.hpp"

namespace korvan::monitortest {
namespace {

using monitor::TrendGeometry;

// Counts what the graph draws.
struct CountingCanvas : monitor::TrendCanvas {
    int clears = 0, lines = 0, texts = 0, scrolls = 0;
    void clear(int, int) override { ++clears; }
    void line(int, int, int, int, ui::Rgb, bool) override { ++lines; }
    void text(int, int, const std::string&, ui::Rgb) override { ++texts; }
    void scrollLeft(int, int, int, int) override { ++scrolls; }
};

struct TrendRig : ScriptRig {
    TrendRig() : ScriptRig("9600,7,E,1,ASCII"), trend(*engine, TrendGeometry::ForHeight(658)) {
        trend.setCanvas(&canvas);
        monitor::MonitorStateFixture::select(*engine, 0, 'B');
    }
    void ticks(int n, std::uint32_t pv) {
        monitor::MonitorStateFixture::station(*engine, 0).processValue = pv;
        for (int i = 0; i < n; ++i) trend.tick();
    }
    monitor::TrendGraph trend;
    CountingCanvas canvas;
};

TEST(TrendGraph, GeometryAndRing) {
    EXPECT_EQ(TrendGeometry::ForHeight(658).samples, 720);  // twelve minutes at the design height
    TrendRig rig;
    EXPECT_EQ(rig.trend.capacity(0), 2000u);
    // A window taller than 1827 pixels needs more than 2000 samples: the ring grows.
    monitor::TrendGraph tall(*rig.engine, TrendGeometry::ForHeight(2000));
    EXPECT_GT(tall.geometry().samples, 2000);
    EXPECT_EQ(tall.capacity(0), static_cast<std::size_t>(tall.geometry().samples));
}

TEST(TrendGraph, ConstantValueMagnifiesTenfoldInTheMiddle) {
    TrendRig rig;
    rig.trend.RECORD1Click();
    rig.ticks(5, 1000);
    EXPECT_TRUE(rig.trend.scale().magnify);
    EXPECT_EQ(rig.trend.scale().factor, 10);
    const int y = rig.trend.yOf(1000);
    EXPECT_NEAR(y, rig.trend.geometry().baseline / 2, rig.trend.scale().factor);  // within one tenth of the middle
}

TEST(TrendGraph, ScrollsOnePixelASecondAndRedrawsOnlyWhenDue) {
    TrendRig rig;
    rig.trend.RECORD1Click();
    rig.ticks(720, 1000);  // the ring fills
    const int clearsBefore = rig.canvas.clears;
    rig.ticks(60, 1000);
    EXPECT_EQ(rig.canvas.scrolls, 60);
    EXPECT_EQ(rig.canvas.clears, clearsBefore) << "no full redraw while the value stays in the band";
    rig.ticks(1, 5000);  // out of the band: rescaled at once
    EXPECT_EQ(rig.canvas.clears, clearsBefore + 1);
    rig.trend.SETTING1Click();
    const int clears = rig.canvas.clears;
    rig.ticks(10, 1000);
    EXPECT_EQ(rig.canvas.clears, clears) << "the hidden graph draws nothing";
    EXPECT_TRUE(rig.engine->view()["ParaPL"].visible);
    EXPECT_FALSE(rig.engine->view()["DrawIme"].visible);
}

// Where the graph draws: the curve's segments (white, solid) and the texts.
struct PlacingCanvas : monitor::TrendCanvas {
    struct Text {
        int x, y;
    };
    int lowestCurveY = 0;  // the largest y (lowest point on screen) of the curve
    std::vector<Text> texts;
    void clear(int, int) override {
        lowestCurveY = 0;
        texts.clear();
    }
    void line(int x1, int y1, int x2, int y2, ui::Rgb color, bool dotted) override {
        // The curve goes one pixel right a sample; the axes are longer.
        if (color == ui::colors::kWhite && !dotted && x2 - x1 == 1) lowestCurveY = std::max({lowestCurveY, y1, y2});
    }
    void text(int x, int y, const std::string&, ui::Rgb) override { texts.push_back({x, y}); }
    void scrollLeft(int, int, int, int) override {}
};

// The minute marks' labels sit under the whole curve and above the time axis, right of the value
// axis: a PV that swings over the band (full redraw and one segment a second) covers none.
TEST(TrendGraph, MinuteLabelsStayOffTheCurve) {
    TrendRig rig;
    PlacingCanvas canvas;
    rig.trend.setCanvas(&canvas);
    rig.trend.RECORD1Click();
    const TrendGeometry& g = rig.trend.geometry();
    for (int second = 0; second < 900; ++second) rig.ticks(1, static_cast<std::uint32_t>(1000 + (second * 37) % 400));
    for (bool redrawn : {false, true}) {
        if (redrawn) rig.trend.paint();
        const int gridTexts = static_cast<int>(std::count_if(canvas.texts.begin(), canvas.texts.end(), [&](const auto& t) { return t.x < g.left; }));
        ASSERT_GT(static_cast<int>(canvas.texts.size()), gridTexts) << "minute labels drawn";
        for (const PlacingCanvas::Text& t : canvas.texts) {
            if (t.x < g.left) continue;  // the value axis' grid labels
            EXPECT_GT(t.y, canvas.lowestCurveY) << "a minute label at x " << t.x << " over the curve";
            EXPECT_LE(t.y + 12, g.baseline) << "above the time axis";
        }
    }
}

// The day-long history behind the program editor's PV: a ring per station, oldest first, and the
// PV word in tenths as the station's decimals say.
TEST(TrendHistory, KeepsEachStationsNewestSamplesOldestFirst) {
    monitor::TrendHistory history(3);
    for (int i = 0; i < 5; ++i) history.add(1, {.ms = i * 1000, .pv = static_cast<std::uint16_t>(i)});
    history.add(2, {.ms = 7});
    ASSERT_EQ(history.size(1), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(history.at(1, i).ms, static_cast<std::int64_t>(i + 2) * 1000);
    history.clear(1);
    EXPECT_EQ(history.size(1), 0u);
    ASSERT_EQ(history.size(2), 1u);
    EXPECT_EQ(history.at(2, 0).ms, 7);

    const struct {
        std::uint16_t word;
        int decimals;
        int tenths;
    } cases[] = {{25, 0, 250}, {0xFFFB, 0, -50}, {1234, 1, 1234}, {0xFFCE, 1, -50}, {1234, 2, 123}, {12345, 3, 123}};
    for (const auto& c : cases) {
        monitor::StationState s;
        s.processValue = c.word;
        s.decimals = c.decimals;
        EXPECT_EQ(monitor::TrendSample::Of(s, 0).tenths(), c.tenths) << c.word << " with " << c.decimals;
    }
}

}  // namespace
}  // namespace korvan::monitortest
