/*
 * Draws recorder curves on a ChartCanvas in two ways. In the first, samples are stored per
 * position into rings of values and times; update then draws the newest sample as one column and
 * scrolls once the plot is full. When automatic scaling finds data outside the drawn span,
 * everything is redrawn from the rings. In the second, drawOverview draws a whole Recording
 * reduced to one value range per column, and keeps a pointer to it so readAt reads samples there
 * rather than in the rings. scaleAndGrid, shared by both, sets the scale, writes the scale boxes
 * and draws the grid.
 */
#include "recorder/record_chart.hpp"

#include <algorithm>
#include <charconv>

#include "recorder/csv_export.hpp"
#include "ui/colour_contrast.hpp"
#include "ui/plot_scale.hpp"

namespace korvan::recorder {
namespace {

// Builds the names of indexed view controls: "PV" and 3 give "PV3".
std::string Indexed(const char* name, int i) { return name + std::to_string(i); }

// A whole number, as the scale boxes must hold: digits with an optional minus sign, nothing else.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars also refuses a leading plus sign or space, a value outside int's range, and any
    // trailing text such as a decimal point.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

ChartGeometry ChartGeometry::ForHeight(int h) {
    // Every measure is a share of a 600-pixel-high layout. At h = 600 they are left 35, plotEnd
    // 755, base 345, top 5, right 795 and bottom 365.
    h = std::max(h, 60);
    ChartGeometry g;
    g.left = 35 * h / 600;
    g.plotEnd = 755 * h / 600;
    // The plot is at most kMaxColumns wide, the size the rings are given, and plotEnd moves to
    // match the narrowed width.
    g.width = std::min(g.plotEnd - g.left, RecordChart::kMaxColumns);
    g.plotEnd = g.left + g.width;
    g.base = 345 * h / 600;
    g.top = 5 * h / 600;
    g.right = 795 * h / 600;
    g.bottom = 365 * h / 600;
    return g;
}

RecordChart::RecordChart(ui::ViewModel& view, ChartGeometry geometry) : view_(view) {
    shown_.fill(true);
    setBackground(static_cast<int>(kBackgroundColors.size()) - 1);  // white
    setGeometry(geometry);
}

void RecordChart::setGeometry(const ChartGeometry& geometry) {
    g_ = geometry;
    // All earlier samples are forgotten: the rings restart with zero values and the cursor at the
    // left.
    for (auto& ring : ring_) ring.assign(kMaxColumns, 0);
    for (auto& ring : timeRing_) ring.assign(kMaxColumns, 0);
    cursor_ = 0;
}

bool RecordChart::anythingToDraw() const {
    for (int p = 0; p < kPositions; ++p)
        if (shown_[p] && addresses_[p] != 0) return true;
    return false;
}

void RecordChart::setBackground(int index) {
    index = std::clamp(index, 0, static_cast<int>(kBackgroundColors.size()) - 1);
    background_ = kBackgroundColors[static_cast<std::size_t>(index)].rgb;
    // The first eight colours are dark: white lines and texts on them.
    foreground_ = index < 8 ? ui::colors::kWhite : ui::colors::kBlack;
    // A curve that hardly stands out from the background gets a rim of the foreground colour.
    for (int p = 0; p < kPositions; ++p) cased_[p] = ui::Contrast(kCurveColors[p], background_) < kLeastCurveContrast;
}

void RecordChart::storeValue(int p, std::uint64_t n, std::int16_t value) {
    ring_[p][index(n)] = value;
    // Sample 0 starts the extremes. After the ring has wrapped, every kTimeMarkEvery-th sample
    // rebuilds them from the ring, which drops values that have left it. All other samples only
    // widen the extremes.
    if (n == 0) {
        largest_[p] = smallest_[p] = value;
    } else if (n >= static_cast<std::uint64_t>(g_.width) && n % kTimeMarkEvery == 0) {
        // Values leave the ring as new ones come: the extremes are found anew now and then.
        rescanExtremes();
    } else {
        takeIntoExtremes(p, value);
    }
}

void RecordChart::storeReplayValue(int p, std::uint64_t n, std::int16_t value) {
    ring_[p][index(n)] = value;
    if (n == 0) {
        // Here the extremes only widen: values that have left the ring still count toward them.
        largest_[p] = smallest_[p] = value;
    } else {
        takeIntoExtremes(p, value);
    }
}

void RecordChart::storeMarker(int p, std::uint64_t n) { ring_[p][index(n)] = kMarker; }

void RecordChart::storeTime(std::uint64_t n, const TimeOfDay& t) {
    const std::size_t i = index(n);
    timeRing_[0][i] = static_cast<std::uint8_t>(t.hour);
    timeRing_[1][i] = static_cast<std::uint8_t>(t.minute);
    timeRing_[2][i] = static_cast<std::uint8_t>(t.second);
    timeRing_[3][i] = static_cast<std::uint8_t>(t.millisecond);
}

void RecordChart::resetExtremes() {
    // Each range starts empty, so the first value taken in raises largest and lowers smallest.
    largest_.fill(-32767);
    smallest_.fill(32767);
}

void RecordChart::takeIntoExtremes(int p, std::int16_t value) {
    largest_[p] = std::max<int>(largest_[p], value);
    smallest_[p] = std::min<int>(smallest_[p], value);
}

void RecordChart::rescanExtremes() {
    for (int p = 0; p < kPositions; ++p) {
        int hi = -32767, lo = 32767;
        // Only the first width slots are read, which are the ones the plot uses. A position whose
        // slots all hold markers ends with largest −32767 and smallest 32767, so growScale never
        // widens the scale for it.
        for (int i = 0; i < g_.width; ++i) {
            const std::int32_t v = ring_[p][static_cast<std::size_t>(i)];
            if (v == kMarker) continue;
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
        largest_[p] = hi;
        smallest_[p] = lo;
    }
}

std::optional<std::int16_t> RecordChart::ringValue(int p, int i) const {
    const std::int32_t v = ring_[p][static_cast<std::size_t>(i)];
    if (v == kMarker) return std::nullopt;
    return static_cast<std::int16_t>(v);
}

void ChartCanvas::polyline(const std::vector<Point>& points, ui::Rgb color, int width) {
    // Each point is joined to the next, so fewer than two points draw nothing.
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, color, width, false);
}

void RecordChart::clear() {
    // Dropping the overview sends readAt back to the rings. The axes are drawn only when there is
    // a canvas.
    overview_.reset();
    drawnColumns_ = 0;
    if (!canvas_) return;
    canvas_->fill(g_.right, g_.bottom, background_);
    canvas_->line(g_.left - 20, g_.base + 1, g_.plotEnd + 25, g_.base + 1, foreground_, 1, false);
    canvas_->line(g_.left - 1, g_.top + 2, g_.left - 1, g_.bottom - 5, foreground_, 1, false);
}

// Without divide_, each value unit takes factor_ pixels; with divide_, factor_ units share one
// pixel. For example, with base 345, offset −7 and factor 3, value 107 is at y 3 and value −7 at y
// 345.
int RecordChart::valueToY(int v) const { return divide_ ? g_.base - (v - offset_) / factor_ : g_.base - (v - offset_) * factor_; }

int RecordChart::clampY(int y) const { return std::clamp(y, g_.top, g_.base); }

int RecordChart::gridStep() const {
    if (divide_) return 50 * factor_;
    return factor_ > 7 ? 5 : factor_ > 3 ? 10 : factor_ > 1 ? 20 : 50;
}

// Grows the scale to the data of the curves drawn; true when it grew.
bool RecordChart::growScale() {
    bool grew = false;
    for (int p = 0; p < kPositions; ++p) {
        if (!shown_[p] || addresses_[p] == 0) continue;
        // The comparison is against the span scaleAndGrid last drew, so the scale grows only when
        // a value lies outside what is on screen.
        if (largest_[p] > max_) max_ = largest_[p], grew = true;
        if (smallest_[p] < min_) min_ = smallest_[p], grew = true;
    }
    return grew;
}

void RecordChart::scaleAndGrid(std::uint64_t n) {
    clear();
    // Once the ring is full, the slot after the newest holds the oldest sample. Before that, the
    // curves start at slot 0.
    const std::size_t first = n < static_cast<std::uint64_t>(g_.width) ? 0 : (index(n) + 1) % static_cast<std::size_t>(g_.width);
    max_ = -32767;
    min_ = 32767;
    if (fixed_) {
        const std::optional<int> hi = WholeNumber(view_.text("MaxScale"));
        const std::optional<int> lo = WholeNumber(view_.text("MinScale"));
        // Fixed mode needs two whole numbers with max above min. Anything else switches back to
        // automatic and sets DisplayMd to its first item.
        if (hi && lo && *hi > *lo) {
            max_ = *hi;
            min_ = *lo;
        } else {
            fixed_ = false;
            view_.setIndex("DisplayMd", 0);
        }
    }
    if (!fixed_) growScale();

    // This adds one unit of margin on each side, so 0..100 gives 102.
    const int range = (max_ + 1) - (min_ - 1);
    const int plot = g_.base - 10;
    divide_ = range >= plot;
    if (!divide_) {
        if (fixed_) {
            factor_ = std::max(1, plot / range);
        } else {
            factor_ = 1;
            // In automatic mode, the loop picks the most pixels per value, up to 10, that still
            // fit. A range of 102 in 335 pixels gives 3.
            for (int f = 10; f >= 1; --f) {
                if (range * f <= plot) {
                    factor_ = f;
                    break;
                }
            }
        }
    } else if (fixed_) {
        factor_ = std::max(1, range / plot);
    } else {
        // In automatic mode, the loop picks the fewest values per pixel that fit. For range 1 000
        // in 335 pixels, factors 1 and 2 leave too many; 3 gives 333.
        factor_ = 1;
        while (range / factor_ > plot) ++factor_;
    }
    const int mid = (min_ + max_) / 2;
    const int half = g_.base / 2;
    // The middle value sits at half the base height, and the shown span is symmetric about it. For
    // 0..100 with factor 3: mid 50, offset 50 − 172 / 3 = −7, so max 107 and min −7, shown in the
    // boxes as 10.7 and −0.7.
    offset_ = divide_ ? mid - half * factor_ : mid - half / factor_;
    max_ = 2 * mid - offset_;
    min_ = offset_;
    if (!fixed_) {
        view_.setText("MaxScale", OneDecimal(static_cast<std::int16_t>(std::clamp(max_, -32768, 32767))));
        view_.setText("MinScale", OneDecimal(static_cast<std::int16_t>(std::clamp(min_, -32768, 32767))));
    }

    if (canvas_) {
        const int step = gridStep();
        // The largest multiple of the step not above the offset.
        int v = offset_ >= 0 ? offset_ / step * step : -((-offset_ + step - 1) / step) * step;
        // Lines start one step above that multiple and continue until they leave the top. With
        // offset −7 and step 20, v starts at −20, so the first line is at 0.
        for (;;) {
            v += step;
            const int y = valueToY(v);
            if (y <= 0) break;
            canvas_->line(g_.left, y, g_.plotEnd + 20, y, foreground_, 1, false);
            // Labels stay clear of the top edge and the base line.
            if (y > g_.top + 6 && y < g_.base - 10)
                canvas_->text(g_.left - 30, y - 6, OneDecimal(static_cast<std::int16_t>(std::clamp(v, -32768, 32767))), foreground_);
        }
    }
    for (int p = 0; p < kPositions; ++p) {
        if (!shown_[p] || addresses_[p] == 0) continue;
        const std::int32_t v = ring_[p][first];
        // Each curve starts from the oldest sample in the ring. A marker there starts it on the
        // base line.
        lastPoint_[p] = clampY(v == kMarker ? g_.base : valueToY(v));
    }
    cursor_ = 0;
}

void RecordChart::update(std::uint64_t n) {
    if (!anythingToDraw()) return;
    // Sample 0 has no segment to draw; it only sets the scale and grid.
    if (n == 0) {
        scaleAndGrid(0);
        return;
    }
    if (!fixed_) {
        const int oldMax = max_, oldMin = min_;
        // In automatic mode, a value outside the drawn span redraws every column at the new scale.
        // Otherwise only the newest column is added.
        if (growScale()) {
            fullRedraw(n);
            return;
        }
        max_ = oldMax;
        min_ = oldMin;
    }
    column(n);
}

void RecordChart::fullRedraw(std::uint64_t n) {
    const std::uint64_t w = static_cast<std::uint64_t>(g_.width);
    // This redraws the newest width samples, or samples 1 to n while fewer than width are stored.
    redrawColumns(n, (n > w ? n - w : 0) + 1, n);
}

void RecordChart::redrawColumns(std::uint64_t n, std::uint64_t from, std::uint64_t to) {
    scaleAndGrid(n);
    // The c >= from test and the break at to stop the loop even when to is the largest uint64
    // value, where ++c would wrap to 0.
    for (std::uint64_t c = from; c <= to && c >= from; ++c) {
        column(c);
        if (c == to) break;
    }
}

int RecordChart::secondOfDay(std::size_t i) const { return timeRing_[0][i] * 3600 + timeRing_[1][i] * 60 + timeRing_[2][i]; }

std::string RecordChart::timeText(std::size_t i) const {
    // Fields are written without leading zeros, so 9:05:03 reads 9:5:3.
    return std::to_string(timeRing_[0][i]) + ":" + std::to_string(timeRing_[1][i]) + ":" + std::to_string(timeRing_[2][i]);
}

void RecordChart::column(std::uint64_t n) {
    const std::size_t i = index(n);
    const std::string time = timeText(i);
    view_.setText("ErrMess", time);
    const int x = g_.left + cursor_;
    for (int p = 0; p < kPositions; ++p) {
        const std::int32_t v = ring_[p][i];
        if (v == kMarker) {
            // A failed reading shows Err and sets the address to 0. After that, anythingToDraw,
            // growScale and the drawing below pass over this position.
            view_.setText(Indexed("PV", p), "Err");
            addresses_[p] = 0;
            continue;
        }
        view_.setText(Indexed("PV", p), OneDecimal(static_cast<std::int16_t>(v)));
        if (!shown_[p] || addresses_[p] == 0 || !canvas_) continue;
        const int y = clampY(valueToY(v));
        if (cased_[p]) {
            // The rim under the new segment, and the segment before drawn again over the rim's
            // end: one rim along the curve, not a mark at every column.
            canvas_->line(x, lastPoint_[p], x + 1, y, foreground_, 4, false);
            if (drawnColumns_ > 0) canvas_->line(x - 1, pointBefore_[p], x, lastPoint_[p], kCurveColors[p], 2, false);
        }
        // Each sample adds a width-2 segment from the previous point at x to the new point at x +
        // 1.
        canvas_->line(x, lastPoint_[p], x + 1, y, kCurveColors[p], 2, false);
        pointBefore_[p] = lastPoint_[p];
        lastPoint_[p] = y;
    }
    // Every kTimeMarkEvery-th sample gets a vertical mark. Its clock text and the curves' values
    // are written only once the cursor is far enough right for them to fit, and values only away
    // from the top and base.
    if (canvas_ && n % kTimeMarkEvery == 0) {
        canvas_->line(x, g_.top, x, g_.base, foreground_, 1, true);
        if (cursor_ > 30) canvas_->text(x - 35, g_.base + 4, ui::ClockText(secondOfDay(i), true), foreground_);
        for (int p = 0; p < kPositions; ++p) {
            if (!shown_[p] || addresses_[p] == 0) continue;
            if (cursor_ > 20 && lastPoint_[p] > g_.top + 2 && lastPoint_[p] < g_.base - 16)
                canvas_->text(x - 20, lastPoint_[p] + 2, OneDecimal(static_cast<std::int16_t>(ring_[p][i])), kCurveColors[p]);
        }
    }
    newest_ = n;
    drawnColumns_ = std::min(drawnColumns_ + 1, g_.width);
    // When the plot is full, the drawing scrolls left and the cursor stays at the last column.
    // From then on, the newest sample is always drawn at the right edge.
    if (++cursor_ >= g_.width) {
        if (canvas_) canvas_->scrollLeft(g_.left + 1, g_.top, g_.plotEnd + 15, g_.bottom);
        cursor_ = g_.width - 1;
    }
}

void RecordChart::drawOverview(const Recording& recording, std::uint64_t first, std::uint64_t count) {
    // The window is bounded to the recording, so a first past the end leaves nothing to draw.
    first = std::min(first, recording.size());
    count = std::min(count, recording.size() - first);
    resetExtremes();
    for (int p = 0; p < kPositions; ++p) {
        if (!drawn(p)) continue;
        // The extremes come from the column ranges, so the scale fits the shown window rather than
        // the whole recording.
        ColumnExtremes(recording.values[static_cast<std::size_t>(p)], first, count, g_.width, columns_[p]);
        for (const ColumnValues& c : columns_[p]) {
            if (!c.any) continue;
            largest_[p] = std::max<int>(largest_[p], c.high);
            smallest_[p] = std::min<int>(smallest_[p], c.low);
        }
    }
    // scaleAndGrid calls clear, which drops any overview, so the new overview must be set after
    // it.
    scaleAndGrid(0);
    overview_ = Overview{&recording, first, count};
    // With no samples shown, the time axis is skipped, since it reads the last shown time.
    if (!canvas_ || count == 0) return;
    overviewTimeAxis(recording, first, count);
    for (int p = 0; p < kPositions; ++p)
        if (drawn(p)) overviewCurve(p, columns_[p]);
}

void RecordChart::overviewTimeAxis(const Recording& recording, std::uint64_t first, std::uint64_t count) {
    const auto begin = recording.ms.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    const std::int64_t t0 = *begin, t1 = *(end - 1);
    // ui::TimeStep gets the shown span in seconds and a count that grows by one per 90 pixels of
    // width, never below two. Its step, in seconds, is turned back into ms.
    const std::int64_t step = ui::TimeStep((t1 - t0) / 1000, std::max(g_.width / 90, 2)) * 1000;
    for (std::int64_t tick : ui::Ticks(t0, t1, step)) {
        // append keeps ms from decreasing, so lower_bound finds the first shown sample at or after
        // the tick. x then places it in proportion to its index in the window.
        const auto n = static_cast<std::uint64_t>(std::lower_bound(begin, end, tick) - begin);
        const int x = g_.left + static_cast<int>(n * static_cast<std::uint64_t>(g_.width) / count);
        canvas_->line(x, g_.top, x, g_.base, foreground_, 1, true);
        // Ticks too near either end of the plot get no text. Seconds are shown only when ticks are
        // less than a minute apart.
        if (x - g_.left > 20 && x < g_.plotEnd - 20)
            canvas_->text(x - 25, g_.base + 4, ui::ClockText(tick / 1000 % 86400, step < 60000), foreground_);
    }
}

void RecordChart::overviewCurve(int p, const std::vector<ColumnValues>& columns) {
    // One polyline per unbroken run: each column goes through its first, highest, lowest and
    // last value, so the vertical line covers every sample of the column.
    std::vector<ChartCanvas::Point> run;
    run.reserve(columns.size() * 4);
    auto flush = [&] {
        // A lone point is stretched one pixel to the right, since polyline draws nothing for a
        // single point.
        if (run.size() == 1) run.push_back({run[0].x + 1, run[0].y});
        // The rim is drawn first, so the curve lies on top of it.
        if (cased_[p]) canvas_->polyline(run, foreground_, 4);
        canvas_->polyline(run, kCurveColors[p], 2);
        run.clear();
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnValues& v = columns[c];
        // A column of gaps only ends the run, so the curve breaks there.
        if (!v.any) {
            if (!run.empty()) flush();
            continue;
        }
        const int x = g_.left + static_cast<int>(c);
        for (std::int16_t value : {v.first, v.high, v.low, v.last}) {
            const ChartCanvas::Point point{x, clampY(valueToY(value))};
            // Repeats of the same point are dropped, so a flat column adds one point, not four.
            if (run.empty() || !(run.back() == point)) run.push_back(point);
        }
    }
    if (!run.empty()) flush();
}

std::optional<ChartReading> RecordChart::readAt(int x) const {
    const int c = x - g_.left;
    if (c < 0 || c >= g_.width) return std::nullopt;
    ChartReading reading;
    if (overview_) {
        const Overview& o = *overview_;
        if (o.count == 0) return std::nullopt;
        // The middle sample of the column: one the column's vertical line passes through.
        const SampleSpan span = ColumnSamples(o.first, o.count, g_.width, c);
        // For example, span [10, 14) gives sample 10 + 3 / 2 = 11. The min keeps the pick inside
        // the shown window.
        reading.sample = std::min(span.begin + (span.end - span.begin - 1) / 2, o.first + o.count - 1);
        reading.time = ui::ClockText(o.recording->secondOfDay(reading.sample), true);
        for (int p = 0; p < kPositions; ++p) {
            const std::int16_t v = o.recording->values[static_cast<std::size_t>(p)][static_cast<std::size_t>(reading.sample)];
            if (drawn(p) && v != Recording::kGap) reading.values[static_cast<std::size_t>(p)] = v;
        }
        return reading;
    }
    // Columns: the newest sample ends at left + cursor, the ones before it one pixel each to the left.
    const int back = g_.left + cursor_ - x;
    // Only columns drawn since the last clear count, and never one before sample 0. With cursor
    // 50, x = left + 47 gives back 3, which is sample newest − 3.
    if (back < 0 || back >= drawnColumns_ || static_cast<std::uint64_t>(back) > newest_) return std::nullopt;
    reading.sample = newest_ - static_cast<std::uint64_t>(back);
    const std::size_t i = index(reading.sample);
    reading.time = ui::ClockText(secondOfDay(i), true);
    for (int p = 0; p < kPositions; ++p) {
        const std::int32_t v = ring_[p][i];
        // Positions that are not drawn, or that failed at that sample, get no value in the
        // reading.
        if (drawn(p) && v != kMarker) reading.values[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(v);
    }
    return reading;
}

}  // namespace korvan::recorder
