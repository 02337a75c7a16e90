// The recorder against what the line and the machine allow.
//
//   recorder_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_SampleTime (ten controllers on the line-timed simulated line, virtual time; one sample per
// iteration). Counters:
//   sample_ms      virtual milliseconds from the first request of a sample to its completion
//   limit_ms       what the line allows: each request's and reply's characters at the baud rate,
//                  the controllers' reply latency, and in RTU the pause before each request after
//                  the first (21 ms, the setting in use; the controllers need more than 20 ms)
//   ratio          sample_ms / limit_ms
// BM_OpenAndJump, BM_FullRedraw (a record file of 10^6 samples, the chart drawn by Qt into its
// pixmap, offscreen): the time of opening the file for replay and jumping to a sample anywhere in
// it, and of a full redraw of the chart (720 columns of six curves); rss_mb is the process's peak
// resident memory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "gui/recorder_window.hpp"
#include "protocol/comm_settings.hpp"
#include "recorder/recorder_window.hpp"
#include "protocol/line_settings.hpp"
#include "shell/app_state.hpp"
#include "sim/bus.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"
#include "../offscreen_main.hpp"

namespace {

using namespace korvan;

constexpr int kLatencyMs = 5;  // the simulated controllers' reply latency (the bus default)
constexpr int kControllers = 10;

struct Silent : shell::MessageHost {
    void showMessage(const std::string&) override {}
};

// When each sample began (its first request) and ended.
struct Timing : recorder::RecorderObserver {
    serial::Scheduler* clock = nullptr;
    std::int64_t firstRequestAt = -1;
    std::int64_t lastSampleMs = 0;
    std::uint64_t samples = 0;
    void sampleCompleted(std::uint64_t, const recorder::Sample&) override {
        lastSampleMs = clock->nowMs() - firstRequestAt;
        firstRequestAt = -1;
        ++samples;
    }
};

class TimedPort : public platform::VirtualSerialPort {
public:
    TimedPort(platform::VirtualLine& line, Timing& timing) : VirtualSerialPort(line), timing_(timing) {}

protected:
    void writeDevice(std::span<const std::uint8_t> data) override {
        if (timing_.firstRequestAt < 0) timing_.firstRequestAt = timing_.clock->nowMs();
        VirtualSerialPort::writeDevice(data);
    }

private:
    Timing& timing_;
};

void BM_SampleTime(benchmark::State& state, const char* lineText) {
    const protocol::LineConfig config = protocol::parseLineConfig(lineText).value();
    platform::VirtualScheduler clock;
    auto bus = std::make_unique<sim::Bus>(config);
    for (int a = 1; a <= kControllers; ++a) bus->add({sim::Family::RX2, a, std::nullopt});
    platform::VirtualLine line(clock, std::move(bus), {true, 1});
    shell::AppState app;
    app.comm.baudRate = config.line.baudRate;
    app.comm.dataBits = config.line.dataBits;
    app.comm.stopBits = config.line.stopBits;
    app.comm.parityIndex = config.line.parity == protocol::Parity::None ? 0 : config.line.parity == protocol::Parity::Even ? 1 : 2;
    app.comm.rtuMode = config.framing == protocol::Framing::Rtu;
    Timing timing;
    timing.clock = &clock;
    TimedPort port(line, timing);
    port.setEvents({});
    Silent host;
    recorder::RecorderEngine engine(app, clock, port, host);
    engine.takePortEvents();
    engine.setObserver(&timing);
    recorder::Addresses addresses{};
    for (int p = 0; p < kControllers; ++p) addresses[p] = static_cast<std::uint8_t>(p + 1);
    engine.start(addresses, 0);

    double totalMs = 0;
    for (auto _ : state) {
        const std::uint64_t before = timing.samples;
        clock.runUntil([&] { return timing.samples > before; }, 60'000);
        totalMs += static_cast<double>(timing.lastSampleMs);
    }
    const bool rtu = app.comm.rtuMode;
    const double charMs = protocol::characterTimeMs(config.line);
    const int requestChars = rtu ? 8 : 17, replyChars = rtu ? 9 : 19;
    const double limit = kControllers * ((requestChars + replyChars) * charMs + kLatencyMs) +
                         (rtu ? (kControllers - 1) * static_cast<double>(app.rtuPauseMs) : 0.0);
    const double sample = totalMs / static_cast<double>(state.iterations());
    state.counters["sample_ms"] = sample;
    state.counters["limit_ms"] = limit;
    state.counters["ratio"] = sample / limit;
    engine.stop();
}
BENCHMARK_CAPTURE(BM_SampleTime, ascii_9600_7E1, "9600,7,E,1,ASCII")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampleTime, rtu_38400_8N1, "38400,8,N,1,RTU")->Unit(benchmark::kMillisecond);

// ---- a record file of a million samples, replayed in the Qt window's chart ----

constexpr std::uint64_t kMillion = 1'000'000;

const std::string& MillionFile() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "korvan-bench-million.rec").string();
        if (std::filesystem::exists(p) && std::filesystem::file_size(p) == 12 + 25 * kMillion) return p;
        recorder::RecordWriter writer;
        recorder::RecordHeader header;
        header.addresses = {1, 2, 3, 4, 5, 6};
        writer.create(p, header);
        std::mt19937 random(7);
        recorder::Sample s;
        for (std::uint64_t n = 0; n < kMillion; ++n) {
            for (int k = 0; k < 6; ++k) s.words[k] = static_cast<std::uint16_t>(250 + 100 * k + random() % 40);
            s.time = {static_cast<int>(n / 7200 % 24), static_cast<int>(n / 120 % 60), static_cast<int>(n / 2 % 60), 0};
            writer.append(s);
        }
        return p;
    }();
    return path;
}

struct ImmediateHost : recorder::RecorderHost {
    std::string file;
    void showMessage(const std::string&) override {}
    void ask(const std::string&, const std::string&, std::function<void(bool)> answer) override { answer(true); }
    void showFileError() override { std::fprintf(stderr, "file error\n"); }
    void chooseSaveFile(const std::string&, const std::string&, FileChosen chosen) override { chosen(file); }
    void chooseOpenFile(const std::string&, FileChosen chosen) override { chosen(file); }
    void closeWindow() override {}
    bool saveChartImage(const std::string&) override { return true; }
};

struct ReplayRig {
    ReplayRig() : port(line_()), window(app, clock, *port, host) {
        host.file = MillionFile();
        chart.setCanvasSize(795, 365);
        window.chart().setCanvas(&chart);
        window.FormShow(600);
    }
    // The demo line stands by; a replay never talks on it.
    std::unique_ptr<platform::VirtualSerialPort> line_() {
        line = platform::MakeDemoLine(clock);
        return line->makePort();
    }
    platform::VirtualScheduler clock;
    std::unique_ptr<platform::VirtualLine> line;
    shell::AppState app;
    ImmediateHost host;
    gui::ChartWidget chart;
    std::unique_ptr<platform::VirtualSerialPort> port;
    recorder::RecorderWindow window;
};

double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_OpenAndJump(benchmark::State& state) {
    ReplayRig rig;
    std::mt19937 random(11);
    for (auto _ : state) {
        rig.window.RePlayBtClick(true);
        rig.window.LoopCntKeyUp(std::to_string(random() % kMillion), true);
        rig.chart.flush();
        rig.window.RePlayBtClick(false);
    }
    state.counters["rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_OpenAndJump)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state) {
    ReplayRig rig;
    rig.window.RePlayBtClick(true);
    rig.window.LoopCntKeyUp("500000", true);
    rig.chart.flush();
    for (auto _ : state) {
        rig.window.chart().fullRedraw(499'999);
        rig.chart.flush();
    }
    state.counters["rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return korvan::bench::RunOffscreen(argc, argv); }
