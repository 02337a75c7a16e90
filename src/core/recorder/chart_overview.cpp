/*
 * Holds a replayed record in memory and reduces any shown window of it to one value range per
 * pixel column. append turns each sample's words into per-position values, with failure markers as
 * gaps, and gives each sample a time that never goes back. ColumnSamples splits the shown samples
 * among the columns, and ColumnExtremes gathers each column's first, last, lowest and highest
 * value from that split. ChartZoom keeps the window (first, count) inside the recording as it is
 * zoomed about a point and panned; every change ends in clamp.
 */
#include "recorder/chart_overview.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace korvan::recorder {

void Recording::append(const Sample& sample) {
    for (int k = 0; k < kPositions; ++k) {
        const std::uint16_t w = sample.words[static_cast<std::size_t>(k)];
        values[static_cast<std::size_t>(k)].push_back(w == kFailureMarker ? kGap : static_cast<std::int16_t>(w));
    }
    const TimeOfDay& t = sample.time;
    const std::int64_t ofDay = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    constexpr std::int64_t kDay = 86'400'000;
    if (ms.empty()) {
        ms.push_back(ofDay);
    } else {
        // Time only goes on: a time of day below the last one is the next day.
        const std::int64_t last = ms.back();
        // The step from the last time is taken modulo a day and kept in [0, day): 23:59:59.000 (86
        // 399 000) then 00:00:01.000 gives ((1 000 − 86 399 000) % day + day) % day = 2 000, so 86
        // 401 000. An equal time adds nothing.
        ms.push_back(last + ((ofDay - last % kDay) % kDay + kDay) % kDay);
    }
}

SampleSpan ColumnSamples(std::uint64_t first, std::uint64_t count, int columns, int c) {
    const auto n = static_cast<std::uint64_t>(std::max(columns, 1));
    const auto col = static_cast<std::uint64_t>(std::max(c, 0));
    // Integer division splits the samples evenly, so 5 samples over 2 columns give [0,2) and
    // [2,5). With fewer samples than columns, end is raised to begin + 1, so 1 sample over 3
    // columns gives [0,1) to each column.
    const std::uint64_t begin = first + col * count / n;
    const std::uint64_t end = std::max(begin + 1, first + (col + 1) * count / n);
    return {begin, end};
}

void ColumnExtremes(std::span<const std::int16_t> values, std::uint64_t first, std::uint64_t count, int columns,
                    std::vector<ColumnValues>& out) {
    out.assign(static_cast<std::size_t>(std::max(columns, 0)), ColumnValues{});
    for (int c = 0; c < columns; ++c) {
        const SampleSpan span = ColumnSamples(first, count, columns, c);
        const std::uint64_t end = std::min<std::uint64_t>(span.end, values.size());
        ColumnValues& col = out[static_cast<std::size_t>(c)];
        if (span.begin >= end) continue;
        const std::int16_t* from = values.data() + span.begin;
        const std::int16_t* to = values.data() + end;
        // Branch-free over the column (the gap is the smallest int16: it never is the highest).
        std::int16_t low = INT16_MAX, high = INT16_MIN;
        for (const std::int16_t* v = from; v != to; ++v) {
            high = std::max(high, *v);
            low = std::min(low, *v == Recording::kGap ? static_cast<std::int16_t>(INT16_MAX) : *v);
        }
        col.any = high != Recording::kGap;
        if (!col.any) continue;
        col.low = low;
        col.high = high;
        // Both searches find a value, since any is true only when some sample is not a gap.
        col.first = *std::find_if(from, to, [](std::int16_t v) { return v != Recording::kGap; });
        col.last = *std::find_if(std::make_reverse_iterator(to), std::make_reverse_iterator(from),
                                 [](std::int16_t v) { return v != Recording::kGap; });
    }
}

void ChartZoom::reset(std::uint64_t total) {
    total_ = total;
    first_ = 0;
    count_ = total;
}

void ChartZoom::show(std::uint64_t first, std::uint64_t count) {
    first_ = first;
    count_ = count;
    clamp();
}

void ChartZoom::zoom(int steps, double anchor) {
    anchor = std::clamp(anchor, 0.0, 1.0);
    const double at = static_cast<double>(first_) + anchor * static_cast<double>(count_);
    double count = static_cast<double>(count_) * std::pow(2.0, -steps);
    // For example, first 0, count 1000, anchor 0.5 and steps 1 give at 500 and count 500, so first
    // is 250. The count never drops below kFewest unless the whole recording is shorter.
    count = std::clamp(count, static_cast<double>(std::min(kFewest, total_)), static_cast<double>(total_));
    count_ = static_cast<std::uint64_t>(std::llround(count));
    const double first = at - anchor * static_cast<double>(count_);
    first_ = first <= 0 ? 0 : static_cast<std::uint64_t>(std::llround(first));
    clamp();
}

void ChartZoom::pan(int columns, int width) {
    // Pixels become samples at the current density: 100 columns of a 500-wide plot showing 2 000
    // samples move the view by 400 samples.
    const double samples = static_cast<double>(columns) * static_cast<double>(count_) / std::max(width, 1);
    const double first = static_cast<double>(first_) + samples;
    first_ = first <= 0 ? 0 : static_cast<std::uint64_t>(std::llround(first));
    clamp();
}

void ChartZoom::clamp() {
    count_ = std::clamp<std::uint64_t>(count_, std::min(kFewest, total_), total_);
    // This runs after count is bounded by total, so total − count cannot wrap. An empty recording
    // leaves first and count at 0.
    first_ = std::min(first_, total_ - count_);
}

}  // namespace korvan::recorder
