#pragma once
// The trend graph: one process value sample per second of every connected station, kept in a ring
// per station, and the graph of the selected station in the place of the parameter panel. The
// graph is drawn through a canvas: a whole redraw only on a view switch, a paint, a change of
// station or a rescale; otherwise each second scrolls the plot one pixel and adds one segment.
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/monitor_engine.hpp"
#include "monitor/trend_history.hpp"

namespace korvan::monitor {

// Pixel geometry of the graph for a window of height `windowHeight` (design height 658).
struct TrendGeometry {
    int width = 0, height = 0, top = 0, baseline = 0, left = 0, right = 0;
    int samples = 0;  // history length: one sample per pixel between left and right
    static TrendGeometry ForHeight(int windowHeight);
};

// What the graph draws on; the GUI keeps it as a cached picture and repaints only what changed.
class TrendCanvas {
public:
    virtual ~TrendCanvas() = default;
    virtual void clear(int width, int height) = 0;
    virtual void line(int x1, int y1, int x2, int y2, ui::Rgb color, bool dotted) = 0;
    virtual void text(int x, int y, const std::string& text, ui::Rgb color) = 0;
    // The pixels of (left, top)-(right, bottom) move one pixel to the left.
    virtual void scrollLeft(int left, int top, int right, int bottom) = 0;
};

class TrendGraph {
public:
    TrendGraph(MonitorEngine& engine, TrendGeometry geometry);

    void setCanvas(TrendCanvas* canvas) { canvas_ = canvas; }
    const TrendGeometry& geometry() const { return g_; }

    // The trend of station i starts again (connection, address change).
    void reset(int station);
    // Timer1: one sample of every connected station, then the graph.
    void tick();
    // The graph's paint event: the whole graph again while it is shown.
    void paint();
    // The view menu: the graph or the parameter panel.
    void RECORD1Click();
    void SETTING1Click();

    struct Scale {
        bool magnify = true;
        int factor = 1;
        std::int64_t base = 0;
    };
    // The rows above the time axis that the curve leaves free: the minute marks' labels go there.
    static constexpr int kLabelBand = 14;
    static constexpr int kLabelWidth = 40;  // room left of a minute mark for its label
    const Scale& scale() const { return scale_; }
    std::size_t capacity(int station) const { return h(station).values.size(); }
    int yOf(std::int64_t value) const;
    // The samples of every station for the last day (the graph itself shows the last minutes).
    const TrendHistory& history() const { return history_; }

private:
    struct History {
        std::vector<std::uint32_t> values;
        int pos = 0;
        bool full = false;
        std::uint32_t counter = 0;
        std::uint32_t highest = 0, lowest = 0;
    };
    History& h(int s) { return histories_[static_cast<std::size_t>(s & 3)]; }
    const History& h(int s) const { return histories_[static_cast<std::size_t>(s & 3)]; }
    void sample(int s);
    void fullRedraw();
    void addNewestPoint();
    void computeScale();
    // The dotted line of a minute mark at x, with the value v as its label.
    void minuteMark(int x, std::uint32_t v, bool labelled);

    MonitorEngine& engine_;
    TrendGeometry g_;
    TrendCanvas* canvas_ = nullptr;
    std::array<History, kStationCount> histories_;
    TrendHistory history_;
    int onScreen_ = kNoStation;
    Scale scale_;
    int lastX_ = 0, lastY_ = 0;
    std::int64_t range_ = 0;
};

}  // namespace korvan::monitor
