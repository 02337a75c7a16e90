#pragma once
// A replayed recording as a whole: every sample of the file in memory, and the view over it that
// the mouse wheel (or + and -) zooms and a drag pans. Each pixel column of the plot draws the
// lowest and highest value of the samples it covers, so a million samples draw in one pass.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "recorder/record_file.hpp"

namespace korvan::recorder {

// The samples of a record file, one array per position.
struct Recording {
    static constexpr std::int16_t kGap = INT16_MIN;  // a failure marker: the curve breaks there

    std::array<std::vector<std::int16_t>, kPositions> values;
    std::vector<std::int64_t> ms;  // time of each sample in ms, counted on over midnight

    std::uint64_t size() const { return ms.size(); }
    void append(const Sample& sample);
    // The time of day of sample n in seconds.
    std::int64_t secondOfDay(std::uint64_t n) const { return ms[static_cast<std::size_t>(n)] / 1000 % 86400; }
};

// The values a pixel column covers: the first and the last (to join the neighbours), the lowest
// and the highest. `any` is false when every sample of the column is a gap.
struct ColumnValues {
    std::int16_t first = 0, last = 0, low = 0, high = 0;
    bool any = false;
};

// The samples of column c when `count` samples from `first` are spread over `columns` columns:
// [begin, end), at least one sample.
struct SampleSpan {
    std::uint64_t begin, end;
};
SampleSpan ColumnSamples(std::uint64_t first, std::uint64_t count, int columns, int c);
// Every column's values of one position.
void ColumnExtremes(std::span<const std::int16_t> values, std::uint64_t first, std::uint64_t count, int columns,
                    std::vector<ColumnValues>& out);

// Which samples the chart shows: `count` of them from `first`, within a recording of `total`.
class ChartZoom {
public:
    static constexpr std::uint64_t kFewest = 10;  // zoomed in the furthest: ten samples over the plot

    void reset(std::uint64_t total);
    void show(std::uint64_t first, std::uint64_t count);
    std::uint64_t first() const { return first_; }
    std::uint64_t count() const { return count_; }
    std::uint64_t total() const { return total_; }
    // Steps > 0 zoom in, < 0 out, by two each; the sample at `anchor` (0 left, 1 right) stays put.
    void zoom(int steps, double anchor);
    // Moves the view by `columns` pixel columns of a plot `width` wide (positive: later samples).
    void pan(int columns, int width);

private:
    void clamp();
    std::uint64_t total_ = 0, first_ = 0, count_ = 0;
};

}  // namespace korvan::recorder
