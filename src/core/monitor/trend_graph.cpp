/*
 * Keeps a ring of 16-bit process values for each station and draws the selected station's ring on
 * a TrendCanvas. tick samples every connected station, then draws, and only then advances each
 * ring's position and counter, so the drawing code finds the newest sample at values[pos]. A draw
 * is either fullRedraw, which rescales from the ring's highest and lowest values and repaints the
 * axes, grid and curve, or addNewestPoint, which adds one segment and scrolls one pixel once the
 * ring is full. onScreen_ records which station the canvas shows; setting it to kNoStation forces
 * the next draw to be a full one.
 */
#include "monitor/trend_graph.hpp"

#include <algorithm>

#include "protocol/text_conv.hpp"

namespace korvan::monitor {

namespace {

// Every size in TrendGeometry is given for a window this tall and scaled linearly by Scaled.
constexpr int kDesignHeight = 658;
constexpr std::size_t kMinHistory = 2000;     // the ring grows beyond this for very tall windows
constexpr std::uint32_t kRangeCheckEvery = 120;
// 12000 and the 120 it wraps to are both multiples of kRangeCheckEvery and kMinuteSamples, so
// range checks and minute marks keep their spacing across a wrap, and the counter does not fall
// back to zero.
constexpr std::uint32_t kCounterWrap = 12000;
constexpr int kMinuteSamples = 60;
// A shrink of the range that frees more than this many pixels of height forces a rescale.
constexpr int kSlackPixels = 50;
namespace colors = ui::colors;

// Integer scaling with truncation: for a 329-pixel window, a design width of 785 gives 329*785/658
// = 392.
int Scaled(int h, int design) { return h * design / kDesignHeight; }

}  // namespace

// At the design height this gives width 785, baseline 225, left 35 and right 755, so 720 samples;
// top stays 0, and samples is never below 2.
TrendGeometry TrendGeometry::ForHeight(int windowHeight) {
    TrendGeometry g;
    g.width = Scaled(windowHeight, 785);
    g.height = Scaled(windowHeight, 250);
    g.baseline = Scaled(windowHeight, 225);
    g.left = Scaled(windowHeight, 35);
    g.right = Scaled(windowHeight, 755);
    g.samples = std::max(2, g.right - g.left);
    return g;
}

// Only the first g_.samples slots serve as the ring; any slots beyond them stay zero.
TrendGraph::TrendGraph(MonitorEngine& engine, TrendGeometry geometry) : engine_(engine), g_(geometry) {
    // The Part's history holds 2000 entries; a taller window grows the ring instead of overflowing it.
    for (History& x : histories_) x.values.assign(std::max(kMinHistory, static_cast<std::size_t>(g_.samples)), 0);
}

// The station's day history is cleared along with the ring, and if the station is on screen,
// clearing onScreen_ makes the next tick redraw it whole.
void TrendGraph::reset(int s) {
    History& x = h(s);
    x.pos = 0;
    x.counter = 0;
    x.full = false;
    history_.clear(s);
    if (s == engine_.state().selectedStation) onScreen_ = kNoStation;
}

void TrendGraph::sample(int s) {
    History& x = h(s);
    const int n = g_.samples;
    // The ring wraps at g_.samples, not at the vector's size; from then on full marks every used
    // slot as holding data.
    if (x.pos >= n) {
        x.pos = 0;
        x.full = true;
    }
    // Only the low 16 bits of the process value are kept.
    const std::uint32_t v = engine_.state().stations[static_cast<std::size_t>(s)].processValue & 0xFFFF;
    history_.add(s, TrendSample::Of(engine_.state().stations[static_cast<std::size_t>(s)], engine_.nowMs()));
    x.values[static_cast<std::size_t>(x.pos)] = v;
    // Before the first wrap, the samples at slots 0 and 1 each restart the range, so the range
    // starts over from slot 1, the first slot that fullRedraw draws in an unwrapped ring.
    if (x.pos <= 1 && !x.full) {
        x.highest = x.lowest = v;
    } else {
        x.highest = std::max(x.highest, v);
        x.lowest = std::min(x.lowest, v);
    }
    // The running highest and lowest only ever widen, so once the ring has wrapped, the true
    // extremes of the n used slots are found again every 120 counts.
    if (x.full && x.counter % kRangeCheckEvery == 0) {
        const auto [lo, hi] = std::minmax_element(x.values.begin(), x.values.begin() + n);
        if (*hi != x.highest || *lo != x.lowest) {
            x.highest = *hi;
            x.lowest = *lo;
            if (s == engine_.state().selectedStation) {
                // slack is the old drawn range minus the new one, converted to pixels at the
                // present scale. For example, range_ 400 narrowing to 100 at factor 1 without
                // magnify frees 300 pixels, which is more than 50, so the graph is redrawn on a
                // new scale.
                const std::int64_t slack = range_ - (x.highest - x.lowest);
                const std::int64_t pixels = scale_.magnify ? slack * scale_.factor : slack / scale_.factor;
                if (pixels > kSlackPixels) onScreen_ = kNoStation;
            }
        }
    }
}

void TrendGraph::tick() {
    const MonitorState& m = engine_.state();
    for (int s = 0; s < kStationCount; ++s)
        if (m.connected(s)) sample(s);
    // Drawing waits until the selected ring has moved past slot 0.
    if (m.graphView && m.hasSelection()) {
        const History& x = h(m.selectedStation);
        if (x.pos > 0 || x.full) {
            // A change of selected station, or a reset that cleared onScreen_, redraws everything;
            // otherwise one segment is added.
            if (onScreen_ != m.selectedStation) fullRedraw();
            else addNewestPoint();
        }
    }
    // Positions advance only after drawing, which is why the drawing code finds the newest sample
    // at values[pos].
    for (int s = 0; s < kStationCount; ++s) {
        if (!m.connected(s)) continue;
        History& x = h(s);
        ++x.pos;
        if (++x.counter >= kCounterWrap) x.counter = kRangeCheckEvery;
    }
}

// available is baseline minus 30 pixels: 195 for baseline 225. A narrower range is magnified by
// the largest factor up to 10 that fits, so a range of 40 gets factor 4 (160 fits, 200 does not)
// and base = lowest + 20 - 112/4. A wider range is divided by the smallest factor that fits, so
// 500 gets factor 3. Either way base puts the middle of the range near half the baseline height.
void TrendGraph::computeScale() {
    const History& x = h(engine_.state().selectedStation);
    range_ = static_cast<std::int64_t>(x.highest) - x.lowest;
    const std::int64_t available = g_.baseline - 30;
    if (range_ < available) {
        scale_.magnify = true;
        scale_.factor = 1;
        for (int f = 10; f >= 1; --f)
            if (range_ * f <= available) {
                scale_.factor = f;
                break;
            }
        scale_.base = (x.lowest + range_ / 2) - (g_.baseline / 2) / scale_.factor;
    } else {
        scale_.magnify = false;
        scale_.factor = 1;
        while (range_ / scale_.factor > available) ++scale_.factor;
        scale_.base = (x.lowest + range_ / 2) - static_cast<std::int64_t>(g_.baseline / 2) * scale_.factor;
    }
}

// Higher values get smaller y, and a value equal to base lands one pixel below the baseline.
int TrendGraph::yOf(std::int64_t v) const {
    const std::int64_t d = scale_.magnify ? (v - scale_.base) * scale_.factor : (v - scale_.base) / scale_.factor;
    return static_cast<int>(g_.baseline - d + 1);
}

// The label shows v with its last digit after a point, so 1234 is shown as 123.4.
void TrendGraph::minuteMark(int x, std::uint32_t v, bool labelled) {
    canvas_->line(x, g_.top + 5, x, g_.baseline, colors::kSilver, true);
    if (!labelled) return;
    // The label sits in the band above the time axis that the curve never enters (a point there
    // rescales the graph), left of the mark and ending before it: it scrolls with the plot, covers
    // no curve and leaves nothing in the column that a scroll repeats.
    canvas_->text(x - kLabelWidth, g_.baseline - kLabelBand, std::to_string(v / 10) + "." + std::to_string(v % 10), colors::kWhite);
}

void TrendGraph::fullRedraw() {
    const MonitorState& m = engine_.state();
    if (!m.hasSelection()) return;
    // onScreen_ and the scale are updated even when there is no canvas to draw on.
    onScreen_ = m.selectedStation;
    const History& x = h(onScreen_);
    computeScale();
    if (!canvas_) return;
    canvas_->clear(g_.width, g_.height);
    canvas_->line(g_.left - 15, g_.baseline, g_.right + 10, g_.baseline, colors::kWhite, false);
    canvas_->line(g_.left, g_.top, g_.left, g_.baseline + 15, colors::kWhite, false);
    const int f = scale_.factor;
    // The grid step in raw units grows with the shrink factor and is finest under strong
    // magnification: magnified by factor 6 it is 10, shrunk by factor 12 it is 500.
    const std::int64_t step = scale_.magnify ? (f > 4 ? 10 : 50) : f <= 5 ? 100 : f <= 20 ? 500 : f <= 40 ? 1000 : 2000;
    // base is rounded down to a multiple of step, negatives included: a base of -25 with step 10
    // starts the grid at -30.
    std::int64_t value = scale_.base >= 0 ? scale_.base / step * step : -((-scale_.base + step - 1) / step) * step;
    // Grid lines climb from there until they reach the top edge, and guard caps the loop at 1000
    // lines.
    for (int guard = 0; guard < 1000; ++guard, value += step) {
        const int y = yOf(value);
        if (y <= 0) break;
        if (y > g_.baseline - kLabelBand) continue;  // the band of the minute labels stays clear
        canvas_->line(g_.left, y, g_.right + 5, y, colors::kSilver, false);
        // A value of 250 is labelled 25.0; only the whole part of value/10 is shown.
        canvas_->text(g_.left - 32, y - 4, std::to_string(value / 10) + ".0", colors::kWhite);
    }
    const int n = g_.samples;
    // A wrapped ring is drawn from the oldest slot, pos + 1, through all n slots to the newest at
    // pos; an unwrapped one is drawn from slot 1 over pos - 1 points.
    const int count = x.full ? n : x.pos - 1;
    int index = x.full ? (x.pos + 1) % n : 1;
    lastX_ = g_.left + 1;
    lastY_ = yOf(x.values[static_cast<std::size_t>(index)]);
    for (int i = 1; i <= count; ++i) {
        const std::uint32_t v = x.values[static_cast<std::size_t>(index)];
        const int px = g_.left + i, py = yOf(v);
        canvas_->line(lastX_, lastY_, px, py, colors::kWhite, false);
        lastX_ = px;
        lastY_ = py;
        // The sample counter of this point, counted back from the newest.
        const std::int64_t counter = static_cast<std::int64_t>(x.counter) - (count - i);
        // Labels need i > 40: a label is kLabelWidth wide and ends at its mark, so this keeps it
        // right of the vertical axis.
        if (counter > 0 && counter % kMinuteSamples == 0) minuteMark(px, v, i > 40);
        index = (index + 1) % n;
    }
}

void TrendGraph::addNewestPoint() {
    const History& x = h(engine_.state().selectedStation);
    const std::uint32_t v = x.values[static_cast<std::size_t>(x.pos)];
    const int y = yOf(v);
    // A point inside the label band, or within 5 pixels of the top, has outgrown the present
    // scale.
    if (y > g_.baseline - (kLabelBand + 1) || y <= 5) {
        fullRedraw();  // outside the band: a new scale
        return;
    }
    if (!canvas_) return;
    // Before the wrap the curve grows rightward, one pixel per count. Once the ring is full, the
    // plot scrolls one pixel left and the new point always goes at right, joined to the previous
    // point, which now sits at right - 1.
    int px = g_.left + static_cast<int>(x.counter);
    if (x.full) {
        canvas_->scrollLeft(g_.left + 2, g_.top, g_.right + 4, g_.baseline);
        px = g_.right;
        lastX_ = g_.right - 1;
    }
    canvas_->line(lastX_, lastY_, px, y, colors::kWhite, false);
    lastX_ = px;
    lastY_ = y;
    if (x.counter % kMinuteSamples == 0) minuteMark(px, v, true);
}

void TrendGraph::paint() {
    // Outside the graph view the parameter panel is shown, so a paint draws nothing.
    if (engine_.state().graphView) fullRedraw();
}

void TrendGraph::RECORD1Click() {
    ui::ViewModel& v = engine_.view();
    v.setVisible("ParaPL", false);
    v.setVisible("DrawIme", true);
    v.setFront("DrawIme", true);
    v.setVisible("SecurityPL", false);
    v.setChecked("SETTING1", false);
    v.setChecked("RECORD1", true);
    // The graph is redrawn here only when the view actually switches.
    if (!engine_.state().graphView) {
        engine_.setGraphView(true);
        fullRedraw();
    }
}

void TrendGraph::SETTING1Click() {
    const MonitorState& m = engine_.state();
    ui::ViewModel& v = engine_.view();
    v.setVisible("ParaPL", true);
    v.setFront("ParaPL", true);
    v.setVisible("DrawIme", false);
    // The security panel is shown only when a station is selected and its model code is 'C'.
    const bool rx5 = m.hasSelection() && m.stations[static_cast<std::size_t>(m.selectedStation)].modelCode == 'C';
    v.setVisible("SecurityPL", rx5);
    v.setChecked("SETTING1", true);
    v.setChecked("RECORD1", false);
    engine_.setGraphView(false);
}

}  // namespace korvan::monitor
