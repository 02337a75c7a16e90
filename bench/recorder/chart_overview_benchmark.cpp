// The replayed recording zoomed out and in: a million samples of ten positions drawn by Qt into the
// chart's pixmap at its default size (H = 600: 720 columns), offscreen. One iteration is one frame:
// the lowest and highest value of every column of every curve, the scale, the grid, the clock
// times and the curves, up to the pixels in the pixmap.
//
//   recorder_benchmark --benchmark_filter=Overview
//
// BM_OverviewFrame/0: the whole recording; /4: a sixteenth of it (a step of the wheel is two);
// /12: 244 samples, fewer than the plot's columns. BM_OverviewColumns: of the whole recording's
// frame, the lowest and highest values of the columns alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gui/recorder_window.hpp"
#include "recorder/chart_overview.hpp"
#include "recorder/record_chart.hpp"
#include "recorder/recorder_controls.hpp"
#include "ui/view_model.hpp"

namespace korvan {
namespace {

constexpr std::uint64_t kSamples = 1'000'000;

const recorder::Recording& TenPositions() {
    static const recorder::Recording recording = [] {
        recorder::Recording r;
        std::mt19937 random(3);
        std::array<int, recorder::kPositions> pv{};
        for (int k = 0; k < recorder::kPositions; ++k) pv[static_cast<std::size_t>(k)] = 200 + 60 * k;
        recorder::Sample s;
        for (std::uint64_t n = 0; n < kSamples; ++n) {
            for (int k = 0; k < recorder::kPositions; ++k) {
                int& v = pv[static_cast<std::size_t>(k)];
                v = std::clamp(v + static_cast<int>(random() % 7) - 3, 100, 900);
                s.words[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(v);
            }
            s.time = {static_cast<int>(n / 7200 % 24), static_cast<int>(n / 120 % 60), static_cast<int>(n / 2 % 60),
                      static_cast<int>(n % 2) * 500};
            r.append(s);
        }
        return r;
    }();
    return recording;
}

void BM_OverviewFrame(benchmark::State& state) {
    const recorder::Recording& recording = TenPositions();
    ui::ViewModel view(recorder::RecorderControls());
    recorder::RecordChart chart(view);
    gui::ChartWidget canvas;
    const recorder::ChartGeometry& g = chart.geometry();
    canvas.setCanvasSize(g.right, g.bottom);
    chart.setCanvas(&canvas);
    chart.setAddresses({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const std::uint64_t count = kSamples >> state.range(0);
    const std::uint64_t first = (kSamples - count) / 2;
    for (auto _ : state) {
        chart.drawOverview(recording, first, count);
        canvas.flush();
    }
    state.counters["samples"] = static_cast<double>(count);
}
BENCHMARK(BM_OverviewFrame)->Arg(0)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);

// The part of a frame of the whole recording that finds the columns' values (no drawing).
void BM_OverviewColumns(benchmark::State& state) {
    const recorder::Recording& recording = TenPositions();
    std::vector<recorder::ColumnValues> columns;
    for (auto _ : state) {
        for (const auto& values : recording.values) ColumnExtremes(values, 0, kSamples, 720, columns);
        benchmark::DoNotOptimize(columns.data());
    }
}
BENCHMARK(BM_OverviewColumns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvan
