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
#include "protocol/line_settings.hpp"
#include "shell/app_state.hpp"
#include "sim/bus.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

#include "transfer_rig.hpp"

namespace {

using namespace korvan;
namespace cat = korvan::family;

// The transfer's own work, which starts the count when it gives its first request: a poll request
// chosen before the transfer began (in RTU it waits for the line's silence) is not counted.
template <typename Work>
struct Counted : Work {
    bench::TransferRig* rig = nullptr;
    std::optional<std::int64_t> firstMs;
    std::optional<monitor::WorkRequest> next() override {
        auto request = Work::next();
        if (request && rig && !rig->port.counting) {
            rig->port.counting = true;
            firstMs = rig->clock.nowMs();
        }
        return request;
    }
};

struct Rig {
    Rig(const protocol::LineConfig& config, sim::Family family)
        : line(config, family, [this](monitor::MonitorEngine& engine) {
              upload.rig = download.rig = &line;
              engine.setWork(monitor::WorkKind::ParameterUpload, &upload);
              engine.setWork(monitor::WorkKind::TransferItems, &download);
          }) {}

    // The engine's pending work outlives the engine: declared before the rig.
    Counted<paramset::UploadWork> upload;
    Counted<paramset::DownloadWork> download;
    bench::TransferRig line;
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
    const protocol::LineConfig config = *protocol::parseLineConfig(setup.line);
    state.SetLabel(std::string(setup.rx2Upload ? "RX2 upload, " : "RX7 download, ") + setup.line);
    Rig rig(config, setup.rx2Upload ? sim::Family::RX2 : sim::Family::RX7);
    const std::uint8_t model = rig.line.engine->state().stations[0].modelCode;
    const monitor::WorkTarget target = *monitor::SelectedTarget(rig.line.engine->state());
    paramset::ParameterImage image{};
    cat::setImageWord(image, 1, 4000);  // a range that holds SV

    double seconds = 0, ratio = 0, requests = 0;
    for (auto _ : state) {
        rig.line.resetCounts();
        rig.upload.firstMs.reset();
        rig.download.firstMs.reset();
        bool done = false;
        if (setup.rx2Upload) {
            rig.upload.complete = [&](const paramset::ParameterImage&) {
                done = true;
                rig.line.port.counting = false;  // the poll's next request is not the transfer's
            };
            rig.upload.start(target, rig.line.engine->factoryUnlockWord(), rig.line.engine->transferRetries());
        } else {
            rig.download.complete = [&] {
                done = true;
                rig.line.port.counting = false;
            };
            rig.download.start(target, *paramset::downloadStart(model, 0x0110, image, false, rig.line.engine->factoryUnlockWord(), {}),
                               rig.line.engine->transferRetries());
        }
        if (!rig.line.clock.runUntil([&] { return done; }, 600'000)) {
            state.SkipWithError("the transfer did not complete");
            return;
        }
        rig.line.port.counting = false;
        const auto& firstMs = setup.rx2Upload ? rig.upload.firstMs : rig.download.firstMs;
        const double tookMs = static_cast<double>(rig.line.clock.nowMs() - *firstMs);
        seconds = tookMs / 1000.0;
        ratio = rig.line.limitMs() / tookMs;
        requests = static_cast<double>(rig.line.port.requests);
    }
    state.counters["transfer_vs"] = seconds;
    state.counters["requests"] = requests;
    state.counters["line_pause_ratio"] = ratio;
}

BENCHMARK(SetTransfer)->DenseRange(0, static_cast<int>(std::size(kSetups)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
