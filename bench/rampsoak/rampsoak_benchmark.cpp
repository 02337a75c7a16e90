// The program and menu editors against what the line and the machine allow.
//
//   rampsoak_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// ProgramWrite, ProgramRead, MenuReadAll, MenuWriteAll (one controller on the line-timed simulated
// line, virtual time): an RX7 program write (563 writes), a program read of an RX7 (562 reads) and
// of an RX2 (two dumps of 256 slots), an RX7 menu read-all (279 requests) and write-all (186
// writes), each from its first request to its completion. Counters:
//   transfer_vs       virtual seconds of one transfer
//   requests          requests of one transfer
//   limit_vs          what the line allows: each request's and reply's characters at the baud rate,
//                     in RTU the 3.5 characters of silence that end each frame, and the controller's
//                     reply latency (one station: no pause between requests)
//   line_ratio        limit_vs / transfer_vs (1 is the line's limit)
// CurveRedraw (offscreen Qt): the editor's curve of the largest program set (16 programs of 16
// steps of one minute, 99 cycles each, a chain that comes round), computed and painted 1000 x 95,
// with a PV trace of 0, 1 hour or 24 hours of samples over it. median_ms is the median time of one
// redraw (the CPU column is the mean).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/curve_painter.hpp"
#include "menusetup/menu_transfer.hpp"
#include "monitor/monitor_engine.hpp"
#include "rampsoak/program_curve.hpp"
#include "rampsoak/program_transfer.hpp"
#include "protocol/line_settings.hpp"
#include "shell/app_state.hpp"
#include "sim/bus.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

#include "../transfer_rig.hpp"
#include "../offscreen_main.hpp"

namespace {

using namespace korvan;

using bench::CountingPort;

// The transfer as the engine sees it; the count starts with its first request, so that a poll
// request chosen before the transfer began is not counted.
class CountedWork : public monitor::PendingWork {
public:
    CountedWork(monitor::PendingWork& work, CountingPort& port, serial::Scheduler& clock)
        : work_(work), port_(port), clock_(clock) {}
    std::optional<std::int64_t> firstMs;
    std::optional<monitor::WorkRequest> next() override {
        auto request = work_.next();
        if (request && !port_.counting) {
            port_.counting = true;
            firstMs = clock_.nowMs();
        }
        return request;
    }
    void done(std::span<const std::uint16_t> words) override { work_.done(words); }
    void failed(const std::string& reason) override { work_.failed(reason); }
    void abandon(const std::string& why) override { work_.abandon(why); }
    std::optional<monitor::WorkTarget> target() const override { return work_.target(); }

private:
    monitor::PendingWork& work_;
    CountingPort& port_;
    serial::Scheduler& clock_;
};

struct Rig {
    explicit Rig(const protocol::LineConfig& config, sim::Family family = sim::Family::RX7) : line(config, family) {}

    // The station the transfers go to.
    monitor::WorkTarget target() const { return *monitor::SelectedTarget(line.engine->state()); }
    // The transfer's completion: the poll's next request, sent at once, is not the transfer's.
    void finished() {
        done = true;
        line.port.counting = false;
    }
    // Runs `start` (which starts the transfer given as `work`) to finished(); false when it never comes.
    template <typename Start>
    bool run(monitor::WorkKind kind, monitor::PendingWork& work, Start start) {
        CountedWork counted(work, line.port, line.clock);
        line.engine->setWork(kind, &counted);
        line.resetCounts();
        done = false;
        start();
        const bool ok = line.clock.runUntil([&] { return done; }, 600'000);
        line.port.counting = false;
        line.engine->setWork(kind, nullptr);
        if (!ok || !counted.firstMs) return false;
        tookMs = static_cast<double>(line.clock.nowMs() - *counted.firstMs);
        limitMs = line.limitMs();
        requests = line.port.requests;
        return true;
    }

    bench::TransferRig line;
    bool done = false;
    double tookMs = 0, limitMs = 0;
    std::size_t requests = 0;
};

void Report(benchmark::State& state, const Rig& rig) {
    state.counters["transfer_vs"] = rig.tookMs / 1000.0;
    state.counters["limit_vs"] = rig.limitMs / 1000.0;
    state.counters["requests"] = static_cast<double>(rig.requests);
    state.counters["line_ratio"] = rig.limitMs / rig.tookMs;
}

// Every step timed, every program of the most steps, cycling and linked on round the chain.
rampsoak::ProgramSet LargestSet() {
    rampsoak::ProgramSet set;
    for (int p = 0; p < 16; ++p) {
        set.lastStepRef(p) = 15;
        set.cyclesRef(p) = 99;
        set.linkRef(p) = (p + 1) % 16;
    }
    for (std::size_t k = 0; k < 256; ++k) {
        set.setPoint[k] = static_cast<int>(k * 397 % 20000) - 10000;
        set.time[k] = 1;
    }
    return set;
}

void ProgramWrite(benchmark::State& state, const char* lineText) {
    state.SetLabel(std::string("RX7 program write, ") + lineText);
    Rig rig(*protocol::parseLineConfig(lineText));
    rampsoak::ProgramTransfer transfer({{}, {}, [&] { rig.finished(); }, {}});
    const rampsoak::ProgramSet set = LargestSet();
    for (auto _ : state) {
        if (!rig.run(monitor::WorkKind::ProgramUpload, transfer, [&] { transfer.startWrite(rig.target(), set, 3); })) {
            state.SkipWithError("the program write did not complete");
            return;
        }
    }
    Report(state, rig);
}
BENCHMARK_CAPTURE(ProgramWrite, ascii_9600_7E1, "9600,7,E,1,ASCII")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramWrite, rtu_19200_8N1, "19200,8,N,1,RTU")->Unit(benchmark::kMillisecond);

void ProgramRead(benchmark::State& state, sim::Family family, const char* lineText) {
    const bool large = family == sim::Family::RX7;
    state.SetLabel(std::string(large ? "RX7" : "RX2") + " program read, " + lineText);
    Rig rig(*protocol::parseLineConfig(lineText), family);
    rampsoak::ProgramTransfer transfer({{}, [&](const rampsoak::ProgramSet&, const std::optional<std::string>&) { rig.finished(); }, {}, {}});
    const rampsoak::ProgramFamily shape = large ? rampsoak::ProgramFamily::Large : rampsoak::ProgramFamily::Small;
    for (auto _ : state) {
        if (!rig.run(monitor::WorkKind::ProgramUpload, transfer, [&] { transfer.startRead(rig.target(), shape, 3); })) {
            state.SkipWithError("the program read did not complete");
            return;
        }
    }
    Report(state, rig);
}
BENCHMARK_CAPTURE(ProgramRead, rx7_ascii_9600_7E1, sim::Family::RX7, "9600,7,E,1,ASCII")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramRead, rx2_rtu_19200_8N1, sim::Family::RX2, "19200,8,N,1,RTU")->Unit(benchmark::kMillisecond);

void MenuWriteAll(benchmark::State& state, const char* lineText) {
    state.SetLabel(std::string("RX7 menu write-all, ") + lineText);
    Rig rig(*protocol::parseLineConfig(lineText));
    menusetup::MenuTransfer transfer({{}, {}, {}, {}, [&] { rig.finished(); }, {}});
    const menusetup::MenuSet set{};
    for (auto _ : state) {
        if (!rig.run(monitor::WorkKind::MenuTransfer, transfer, [&] { transfer.startWriteAll(rig.target(), set, 3); })) {
            state.SkipWithError("the menu write-all did not complete");
            return;
        }
    }
    Report(state, rig);
}
BENCHMARK_CAPTURE(MenuWriteAll, ascii_9600_7E1, "9600,7,E,1,ASCII")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MenuWriteAll, rtu_19200_8N1, "19200,8,N,1,RTU")->Unit(benchmark::kMillisecond);

void MenuReadAll(benchmark::State& state, const char* lineText) {
    state.SetLabel(std::string("RX7 menu read-all, ") + lineText);
    Rig rig(*protocol::parseLineConfig(lineText));
    menusetup::MenuTransfer transfer({{}, {}, {}, [&](const menusetup::MenuSet&) { rig.finished(); }, {}, {}});
    for (auto _ : state) {
        if (!rig.run(monitor::WorkKind::MenuTransfer, transfer, [&] { transfer.startReadAll(rig.target(), 3); })) {
            state.SkipWithError("the menu read-all did not complete");
            return;
        }
    }
    Report(state, rig);
}
BENCHMARK_CAPTURE(MenuReadAll, ascii_9600_7E1, "9600,7,E,1,ASCII")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MenuReadAll, rtu_19200_8N1, "19200,8,N,1,RTU")->Unit(benchmark::kMillisecond);

void CurveRedraw(benchmark::State& state) {
    const rampsoak::ProgramSet set = LargestSet();
    // A PV trace of one sample a second, wandering over the set points' range.
    std::vector<gui::PvPoint> actual;
    const int samples = static_cast<int>(state.range(0));
    for (int i = 0; i < samples; ++i) actual.push_back({i / 60.0, (i * 131) % 20000 - 10000});
    QImage image(1000, rampsoak::kCurveViewHeight, QImage::Format_RGB32);
    const rampsoak::CurvePlotArea area = rampsoak::CurvePlotArea::ForView(image.width(), image.height());
    std::vector<double> ms;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const rampsoak::Curve curve = rampsoak::ProgramCurve(set, area.width, area.height);
        QPainter painter(&image);
        gui::PaintCurve(painter, curve, image.width(), image.height(), actual);
        painter.end();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        lines = curve.lines.size();
    }
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["pv_samples"] = samples;
}
BENCHMARK(CurveRedraw)->Arg(0)->Arg(3600)->Arg(86400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return korvan::bench::RunOffscreen(argc, argv); }
