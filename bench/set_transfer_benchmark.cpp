// Whole-set transfers over the simulated line with line timing: an RX2 upload (256 dump reads) and
// an RX7 download (its items, after the two reads it depends on), each measured from its first
// request to its completion on the virtual clock.
//
//   poll_benchmark --benchmark_filter=SetTransfer
//
// Counters:
//   transfer_vs       virtual seconds of one transfer
//   requests          requests of one transfer
//   line_pause_ratio  the line limit over the time taken: for each request the request's and the
//                     reply's bytes at the baud rate, in RTU the 3.5 characters of silence that end
//                     each frame, and the controller's reply latency (one station: no RTU pause)
// The CPU column is the real CPU time of one transfer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "monitor/monitor_engine.hpp"
#include "paramset/transfer_work.hpp"
#include "serial/line_settings.hpp"
#include "shell/app_state.hpp"
#include "sim/bus.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace {

using namespace korvan;
namespace cat = korvan::parameters;

constexpr int kLatencyMs = 5;  // the bus default

class NoWindow : public monitor::MonitorHost {
public:
    void showMessage(const std::string&) override {}
    void closeWindow() override {}
};

// The engine's port: counts requests and their bytes from the moment it is told to.
class CountingPort : public platform::VirtualSerialPort {
public:
    using VirtualSerialPort::VirtualSerialPort;
    bool counting = false;
    std::size_t requests = 0;
    std::size_t bytes = 0;
    std::optional<std::int64_t> firstMs;
    serial::Scheduler* clock = nullptr;

protected:
    void writeDevice(std::span<const std::uint8_t> data) override {
        if (counting) {
            ++requests;
            bytes += data.size();
        }
        VirtualSerialPort::writeDevice(data);
    }
};

// The transfer's own work, which starts the count when it gives its first request: a poll request
// chosen before the transfer began (in RTU it waits for the line's silence) is not counted.
template <typename Work>
struct Counted : Work {
    CountingPort* port = nullptr;
    std::optional<monitor::WorkRequest> next() override {
        auto request = Work::next();
        if (request && port && !port->counting) {
            port->counting = true;
            port->firstMs = port->clock->nowMs();
        }
        return request;
    }
};

struct Rig {
    Rig(const serial::LineConfig& config, sim::Family family)
        : line(clock, std::make_unique<sim::Bus>(config), platform::VirtualLineOptions{true, 1}), port(line) {
        line.bus().setReplyLatencyMs(kLatencyMs);
        line.bus().add({family, 1, std::nullopt});
        listener = line.makePort();
        listener->setLineSettings(config.line);
        listener->setEvents({[this](std::size_t) {
                                 const std::size_t n = listener->readAll().size();
                                 if (port.counting) replyBytes += n;
                             },
                             {}, {}});
        listener->open();
        port.clock = &clock;
        upload.port = download.port = &port;
        app.comm.comNumber = 1;
        app.comm.baudRate = config.line.baudRate;
        app.comm.dataBits = config.line.dataBits;
        app.comm.stopBits = config.line.stopBits;
        app.comm.parityIndex = config.line.parity == serial::Parity::None ? 0 : config.line.parity == serial::Parity::Even ? 1 : 2;
        app.comm.rtuMode = config.framing == serial::Framing::Rtu;
        app.comm.settingsLoaded = true;
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, port, host);
        engine->setWork(monitor::WorkKind::ParameterUpload, &upload);
        engine->setWork(monitor::WorkKind::TransferItems, &download);
        engine->FormShow();
        engine->ComAddr0Change(0, 1);
        engine->RunBt0Click(0);
        clock.runUntil([this] { return engine->state().stations[0].firmwareVersion != 0; }, 60'000);
    }
    ~Rig() { engine.reset(); }

    platform::VirtualScheduler clock;
    platform::VirtualLine line;
    CountingPort port;
    std::unique_ptr<platform::VirtualSerialPort> listener;
    std::size_t replyBytes = 0;
    shell::AppState app;
    NoWindow host;
    std::unique_ptr<monitor::MonitorEngine> engine;
    Counted<paramset::UploadWork> upload;
    Counted<paramset::DownloadWork> download;
};

struct Setup {
    const char* line;
    bool rx2Upload;  // else an RX7 download
};
const Setup kSetups[] = {
    {"9600,7,E,1,ASCII", true},
    {"38400,8,N,1,RTU", true},
    {"9600,7,E,1,ASCII", false},
    {"38400,8,N,1,RTU", false},
};

void SetTransfer(benchmark::State& state) {
    const Setup& setup = kSetups[state.range(0)];
    const serial::LineConfig config = *serial::parseLineConfig(setup.line);
    state.SetLabel(std::string(setup.rx2Upload ? "RX2 upload, " : "RX7 download, ") + setup.line);
    Rig rig(config, setup.rx2Upload ? sim::Family::RX2 : sim::Family::RX7);
    const std::uint8_t model = rig.engine->state().stations[0].modelCode;
    paramset::ParameterImage image{};
    cat::setImageWord(image, 1, 4000);  // a range that holds SV

    double seconds = 0, ratio = 0, requests = 0;
    for (auto _ : state) {
        rig.port.requests = rig.port.bytes = rig.replyBytes = 0;
        rig.port.firstMs.reset();
        bool done = false;
        if (setup.rx2Upload) {
            rig.upload.complete = [&](const paramset::ParameterImage&) {
                done = true;
                rig.port.counting = false;  // the poll's next request is not the transfer's
            };
            rig.upload.start(model, rig.engine->factoryUnlockWord());
        } else {
            rig.download.complete = [&] {
                done = true;
                rig.port.counting = false;
            };
            rig.download.start(*paramset::downloadStart(model, 0x0110, image, false, rig.engine->factoryUnlockWord(), {}));
        }
        if (!rig.clock.runUntil([&] { return done; }, 600'000)) {
            state.SkipWithError("the transfer did not complete");
            return;
        }
        rig.port.counting = false;
        const double tookMs = static_cast<double>(rig.clock.nowMs() - *rig.port.firstMs);
        const double charMs = serial::characterTimeMs(config.line);
        const bool rtu = config.framing == serial::Framing::Rtu;
        const double n = static_cast<double>(rig.port.requests);
        const double limitMs = static_cast<double>(rig.port.bytes + rig.replyBytes) * charMs +
                               n * ((rtu ? 2 * 3.5 * charMs : 0.0) + kLatencyMs);
        seconds = tookMs / 1000.0;
        ratio = limitMs / tookMs;
        requests = n;
    }
    state.counters["transfer_vs"] = seconds;
    state.counters["requests"] = requests;
    state.counters["line_pause_ratio"] = ratio;
}

BENCHMARK(SetTransfer)->DenseRange(0, static_cast<int>(std::size(kSetups)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
