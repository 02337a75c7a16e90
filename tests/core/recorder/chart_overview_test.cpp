// A whole recording on the chart: the lowest and highest value of each pixel column, the zoom and
// pan over it, and the reading under the mouse that gives back what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "recorder/chart_overview.hpp"
#include "recorder/record_chart.hpp"
#include "recorder/recorder_controls.hpp"
#include "ui/plot_scale.hpp"
#include "ui/view_model.hpp"

namespace korvan::recorder {
namespace {

// A value that wanders, from a small generator of its own (the same on every run).
std::vector<std::int16_t> Wandering(std::size_t n, std::uint32_t seed) {
    std::vector<std::int16_t> values(n);
    std::uint32_t x = seed;
    int v = 250;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        v = std::clamp(v + static_cast<int>(x >> 29) - 3, -2000, 2000);
        values[i] = static_cast<std::int16_t>(v);
    }
    return values;
}

TEST(ChartOverview, EachColumnKeepsTheExtremesOfAMillionSamples) {
    std::vector<std::int16_t> values = Wandering(1'000'000, 5);
    values[123'457] = 30000;    // a spike up
    values[987'654] = -30000;   // and one down
    values[500'000] = Recording::kGap;
    const int columns = 720;
    std::vector<ColumnValues> out;
    ColumnExtremes(values, 0, values.size(), columns, out);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(columns));
    std::uint64_t covered = 0;
    for (int c = 0; c < columns; ++c) {
        const SampleSpan span = ColumnSamples(0, values.size(), columns, c);
        covered += span.end - span.begin;
        std::int16_t low = INT16_MAX, high = INT16_MIN;
        for (std::uint64_t i = span.begin; i < span.end; ++i) {
            if (values[i] == Recording::kGap) continue;
            low = std::min(low, values[i]);
            high = std::max(high, values[i]);
        }
        ASSERT_TRUE(out[static_cast<std::size_t>(c)].any) << c;
        EXPECT_EQ(out[static_cast<std::size_t>(c)].low, low) << c;
        EXPECT_EQ(out[static_cast<std::size_t>(c)].high, high) << c;
        if (span.begin <= 123'457 && 123'457 < span.end) {
            EXPECT_EQ(high, 30000);
        }
        if (span.begin <= 987'654 && 987'654 < span.end) {
            EXPECT_EQ(low, -30000);
        }
    }
    EXPECT_EQ(covered, values.size()) << "every sample in exactly one column";
    // Fewer samples than columns: each column shows the sample under it.
    ColumnExtremes(values, 10, 36, columns, out);
    for (int c = 0; c < columns; c += 37) {
        const std::int16_t v = values[static_cast<std::size_t>(10 + c * 36 / columns)];
        EXPECT_EQ(out[static_cast<std::size_t>(c)].low, v) << c;
        EXPECT_EQ(out[static_cast<std::size_t>(c)].high, v) << c;
    }
}

TEST(ChartOverview, ZoomKeepsTheSampleUnderTheMouseAndStaysInTheRecording) {
    struct Step {
        int zoom;       // steps, 0: a pan instead
        double anchor;  // where the mouse is, 0 left .. 1 right
        int pan;        // columns of a 720 wide plot
        std::uint64_t first, count;
    };
    const Step steps[] = {
        {1, 0.5, 0, 250, 500},      // in around the middle
        {1, 0.0, 0, 250, 250},      // in at the left edge: the first sample stays
        {0, 0, 360, 375, 250},      // half a plot later
        {0, 0, -10000, 0, 250},     // not before the start
        {0, 0, 100000, 750, 250},   // nor past the end
        {20, 1.0, 0, 990, 10},      // at most ten samples over the plot
        {-30, 0.5, 0, 0, 1000},     // out to the whole recording
    };
    ChartZoom zoom;
    zoom.reset(1000);
    for (const Step& s : steps) {
        if (s.zoom != 0) {
            zoom.zoom(s.zoom, s.anchor);
        } else {
            zoom.pan(s.pan, 720);
        }
        EXPECT_EQ(zoom.first(), s.first) << s.zoom << "/" << s.pan;
        EXPECT_EQ(zoom.count(), s.count) << s.zoom << "/" << s.pan;
    }
}

// Keeps the polylines the chart draws, by colour.
struct PolylineCanvas : ChartCanvas {
    std::vector<std::pair<ui::Rgb, std::vector<Point>>> runs;
    std::vector<std::string> texts;
    void fill(int, int, ui::Rgb) override { runs.clear(), texts.clear(); }
    void line(int, int, int, int, ui::Rgb, int, bool) override {}
    void text(int, int, const std::string& t, ui::Rgb) override { texts.push_back(t); }
    void scrollLeft(int, int, int, int) override {}
    void polyline(const std::vector<Point>& points, ui::Rgb color, int) override { runs.emplace_back(color, points); }
    // The pixel rows the curve of `color` covers in column x.
    std::pair<int, int> rows(ui::Rgb color, int x) const {
        int top = INT32_MAX, bottom = INT32_MIN;
        for (const auto& [c, points] : runs)
            for (const Point& p : points)
                if (c == color && p.x == x) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        return {top, bottom};
    }
};

TEST(ChartOverview, ReadingGivesBackWhatTheColumnDrew) {
    ui::ViewModel view(RecorderControls());
    RecordChart chart(view);
    PolylineCanvas canvas;
    chart.setCanvas(&canvas);
    chart.setAddresses({3, 0, 7});
    Recording recording;
    const std::vector<std::int16_t> a = Wandering(100'000, 1), b = Wandering(100'000, 2);
    for (std::size_t i = 0; i < a.size(); ++i) {
        Sample s;
        s.words[0] = static_cast<std::uint16_t>(a[i]);
        s.words[2] = i == 50'000 ? kFailureMarker : static_cast<std::uint16_t>(b[i]);
        const int second = 23 * 3600 + 59 * 60 + static_cast<int>(i / 2);  // from 23:59:00 on, two a second
        s.time = {second / 3600 % 24, second / 60 % 60, second % 60, static_cast<int>(i % 2) * 500};
        recording.append(s);
    }
    EXPECT_EQ(recording.ms[120] - recording.ms[119], 500) << "the clock goes on over midnight";
    const ChartGeometry& g = chart.geometry();
    struct View {
        std::uint64_t first, count;
    };
    for (const View& v : {View{0, 100'000}, View{40'000, 2'000}, View{50'000, 300}}) {
        chart.drawOverview(recording, v.first, v.count);
        ASSERT_TRUE(chart.showsOverview());
        for (int x = g.left; x < g.left + g.width; x += 13) {
            const std::optional<ChartReading> r = chart.readAt(x);
            ASSERT_TRUE(r) << x;
            EXPECT_GE(r->sample, v.first);
            EXPECT_LT(r->sample, v.first + v.count);
            const int second = (23 * 3600 + 59 * 60 + static_cast<int>(r->sample / 2)) % 86400;
            EXPECT_EQ(r->time, ui::ClockText(second, true)) << x;
            ASSERT_TRUE(r->values[0]) << x;
            EXPECT_EQ(*r->values[0], a[r->sample]);
            EXPECT_FALSE(r->values[1]) << "no address, no reading";
            // The value read lies on the pixels the column drew.
            const auto [top, bottom] = canvas.rows(kCurveColors[0], x);
            const int y = std::clamp(chart.valueToY(*r->values[0]), g.top, g.base);
            EXPECT_LE(top, y) << x;
            EXPECT_GE(bottom, y) << x;
        }
        EXPECT_FALSE(chart.readAt(g.left - 1));
        EXPECT_FALSE(chart.readAt(g.left + g.width));
        EXPECT_FALSE(canvas.texts.empty()) << "clock times under the axis";
    }
    // The failure marker reads as nothing, and breaks the curve.
    chart.drawOverview(recording, 49'990, 20);
    bool found = false;
    for (int x = g.left; x < g.left + g.width; ++x) {
        const std::optional<ChartReading> r = chart.readAt(x);
        if (r && r->sample == 50'000) {
            found = true;
            EXPECT_FALSE(r->values[2]);
        }
    }
    EXPECT_TRUE(found);
    int runsOfTwo = 0;
    for (const auto& run : canvas.runs) runsOfTwo += run.first == kCurveColors[2];
    EXPECT_EQ(runsOfTwo, 2);
}

// While recording, the reading under the mouse is the sample whose column ends there, also once
// the plot scrolls.
TEST(ChartOverview, ReadingOfTheScrollingColumns) {
    ui::ViewModel view(RecorderControls());
    RecordChart chart(view);
    PolylineCanvas canvas;
    chart.setCanvas(&canvas);
    chart.setAddresses({1});
    const ChartGeometry& g = chart.geometry();
    for (const std::uint64_t last : {100u, 1000u}) {
        for (std::uint64_t n = 0; n <= last; ++n) {
            chart.storeValue(0, n, static_cast<std::int16_t>(n % 700));
            chart.storeTime(n, {static_cast<int>(n / 3600), static_cast<int>(n / 60 % 60), static_cast<int>(n % 60), 0});
            chart.update(n);
        }
        for (std::uint64_t back : {0u, 1u, 57u}) {
            const std::optional<ChartReading> r = chart.readAt(g.left + chart.cursor() - static_cast<int>(back));
            ASSERT_TRUE(r) << last << " back " << back;
            EXPECT_EQ(r->sample, last - back);
            ASSERT_TRUE(r->values[0]);
            EXPECT_EQ(*r->values[0], static_cast<std::int16_t>((last - back) % 700));
            EXPECT_EQ(r->time, ui::ClockText(static_cast<int>(last - back), true));
        }
        EXPECT_FALSE(chart.readAt(g.left + chart.cursor() + 1)) << "right of the newest sample";
        EXPECT_FALSE(chart.showsOverview());
        chart.clear();
    }
}

}  // namespace
}  // namespace korvan::recorder
