// The monitor's poll cycle over the simulated line with line timing: how close the engine comes to
// what the line allows, and what it costs in real CPU time.
//
//   poll_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Counters (per benchmark; the medians of the repetitions are the figures to quote):
//   req_per_vs         requests per second of the virtual clock
//   pure_line_ratio    that rate over the pure line limit: for each request, the request's and the
//                      reply's bytes at the baud rate and, in RTU, the silence that ends each of the
//                      two frames (3.5 characters, 1750 us above 19200 baud); nothing else
//   line_pause_ratio   that rate over the line plus the pauses the line cannot do without: the
//                      controller's reply latency and, in RTU with several stations, the pause
//                      between a reply and the next request (21 ms by default; a setting); the
//                      silence after a request passes within the latency, the one after a reply
//                      within the pause
//   cpu_s_per_1k_req   real CPU time per 1000 requests, in seconds
//
// Each iteration is one request. The wire figures come from a second, identical run with a port
// that listens to the replies: the line is deterministic, and the listener stays out of the timed run.
//
// PanelRefresh: one refresh of the parameter panel of an RX7 (steps 15 to 32, decoded by the panel
// logic) at 9600,7,E,1,ASCII, one refresh an iteration. Counters:
//   refresh_vms        virtual milliseconds from the step-15 request to the end of the step-32
//                      reply (the next request goes out the moment that reply is handled)
//   requests, wire_chars  the requests of a refresh, and their characters and the replies' together
//   line_pause_ratio   the line time of those requests and replies plus the reply latency of each,
//                      over refresh_vms
//   decode_cpu_share   real time spent in the step decoders and the panel's view-model updates,
//                      over refresh_vms (the share of one CPU they would take on a real line)
//   process_cpu_share  the CPU time of the whole iteration (engine, simulated line and controller
//                      included) over refresh_vms
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/monitor_engine.hpp"
#include "parameters/parameter_panels.hpp"
#include "protocol/comm_settings.hpp"
#include "protocol/line_settings.hpp"
#include "serial/exchange.hpp"
#include "shell/app_state.hpp"
#include "sim/bus.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

#include "transfer_rig.hpp"

namespace {

using namespace korvan;

using bench::kLatencyMs;
using bench::NoWindow;

// Identification and the first parameter steps of the selected station are behind the cycle by then.
constexpr std::size_t kWarmUpRequests = 300;
constexpr sim::Family kFamilies[4] = {sim::Family::RX2, sim::Family::RX1, sim::Family::RX5, sim::Family::RX7};

// The engine's port: counts the requests and their bytes.
class CountingPort : public platform::VirtualSerialPort {
public:
    using VirtualSerialPort::VirtualSerialPort;
    std::size_t requests = 0;
    std::size_t bytes = 0;
    std::function<void()> onRequest;  // as each request is about to go out

protected:
    void writeDevice(std::span<const std::uint8_t> data) override {
        if (onRequest) onRequest();  // before it is counted
        ++requests;
        bytes += data.size();
        VirtualSerialPort::writeDevice(data);
    }
};

struct Rig {
    Rig(const protocol::LineConfig& config, int stations, std::int64_t rtuPauseMs, bool listen)
        : line(clock, std::make_unique<sim::Bus>(config), platform::VirtualLineOptions{true, 1}), port(line) {
        line.bus().setReplyLatencyMs(kLatencyMs);
        for (int i = 0; i < stations; ++i) line.bus().add({kFamilies[i], i + 1, std::nullopt});
        if (listen) {
            // A second port on the line hears every reply byte the engine's port hears.
            listener = line.makePort();
            listener->setLineSettings(config.line);
            listener->setEvents({[this](std::size_t) { replyBytes += listener->readAll().size(); }, {}, {}});
            listener->open();
        }
        bench::UseLine(app.comm, config);
        app.rtuPauseMs = rtuPauseMs;
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, port, host);
        engine->FormShow();
        for (int i = 0; i < stations; ++i) {
            engine->ComAddr0Change(i, i + 1);
            engine->RunBt0Click(i);
        }
    }
    ~Rig() { engine.reset(); }

    bool runRequests(std::size_t n) {
        const std::size_t target = port.requests + n;
        // No request takes a minute, time-outs and pauses included.
        return clock.runUntil([&] { return port.requests >= target; }, 60'000 * static_cast<std::int64_t>(n));
    }
    int connected() const {
        int n = 0;
        for (const auto& s : engine->state().stations) n += s.stationConnected;
        return n;
    }

    platform::VirtualScheduler clock;
    platform::VirtualLine line;
    CountingPort port;
    std::unique_ptr<platform::VirtualSerialPort> listener;
    std::size_t replyBytes = 0;
    shell::AppState app;
    NoWindow host;
    std::unique_ptr<monitor::MonitorEngine> engine;
};

struct Setup {
    const char* line;
    int stations;
    std::int64_t rtuPauseMs = shell::AppState{}.rtuPauseMs;
};
const Setup kSetups[] = {
    {"9600,7,E,1,ASCII", 1},
    {"9600,7,E,1,ASCII", 4},
    {"38400,8,N,1,RTU", 1},
    {"38400,8,N,1,RTU", 4},
    {"38400,8,N,1,RTU", 4, 0},
};

void PollCycle(benchmark::State& state) {
    const Setup& setup = kSetups[state.range(0)];
    const protocol::LineConfig config = *protocol::parseLineConfig(setup.line);
    state.SetLabel(std::string(setup.line) + ", " + std::to_string(setup.stations) +
                   (setup.stations == 1 ? " station" : " stations") +
                   (setup.rtuPauseMs != shell::AppState{}.rtuPauseMs ? ", pause " + std::to_string(setup.rtuPauseMs) + " ms" : ""));

    Rig rig(config, setup.stations, setup.rtuPauseMs, false);
    if (!rig.runRequests(kWarmUpRequests)) {
        state.SkipWithError("the poll cycle stopped during the warm-up");
        return;
    }
    const std::int64_t startMs = rig.clock.nowMs();
    const std::size_t startRequests = rig.port.requests;
    bool running = true;
    for (auto _ : state) {
        if (!rig.runRequests(1)) {
            running = false;
            break;
        }
    }
    if (!running || rig.connected() != setup.stations) {
        state.SkipWithError("a station stopped answering");
        return;
    }
    const std::size_t requests = rig.port.requests - startRequests;
    const double virtualSeconds = static_cast<double>(rig.clock.nowMs() - startMs) / 1000.0;

    // The same run again with a listener, for the bytes on the wire.
    Rig wire(config, setup.stations, setup.rtuPauseMs, true);
    wire.runRequests(kWarmUpRequests);
    const std::int64_t wireStartMs = wire.clock.nowMs();
    const std::size_t requestBytes0 = wire.port.bytes;
    const std::size_t replyBytes0 = wire.replyBytes;
    wire.runRequests(requests);
    if (wire.clock.nowMs() - wireStartMs != rig.clock.nowMs() - startMs || wire.connected() != setup.stations) {
        state.SkipWithError(("the run with the listener went differently: " + std::to_string(wire.clock.nowMs() - wireStartMs) +
                             " ms against " + std::to_string(rig.clock.nowMs() - startMs) + " ms, " +
                             std::to_string(wire.connected()) + " stations connected")
                                .c_str());
        return;
    }
    const double charMs = protocol::characterTimeMs(config.line);
    const bool rtu = config.framing == protocol::Framing::Rtu;
    const double n = static_cast<double>(requests);
    const double gapMs = rtu ? static_cast<double>(serial::Exchange::RtuSilenceUs(config.line)) / 1000.0 : 0.0;
    const double pauseMs = rtu && setup.stations > 1 ? static_cast<double>(setup.rtuPauseMs) : 0.0;
    const double wireMs = static_cast<double>((wire.port.bytes - requestBytes0) + (wire.replyBytes - replyBytes0)) * charMs;
    const double pureSeconds = (wireMs + 2 * gapMs * n) / 1000.0;
    const double withPausesSeconds = (wireMs + (std::max(gapMs, static_cast<double>(kLatencyMs)) + std::max(gapMs, pauseMs)) * n) / 1000.0;

    const double rate = n / virtualSeconds;
    state.counters["req_per_vs"] = rate;
    state.counters["pure_line_ratio"] = rate / (n / pureSeconds);
    state.counters["line_pause_ratio"] = rate / (n / withPausesSeconds);
    // CPU seconds / (iterations / 1000): seconds per 1000 requests.
    state.counters["cpu_s_per_1k_req"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(PollCycle)->DenseRange(0, static_cast<int>(std::size(kSetups)) - 1)->Unit(benchmark::kMicrosecond);

// The panel logic as the engine's hooks, with a stopwatch around each parameter step it decodes.
class TimedPanels : public monitor::MonitorHooks {
public:
    explicit TimedPanels(monitor::MonitorEngine& engine) : panels_(engine) {}
    void parameterStep(int step, int station, std::span<const std::uint16_t> words) override {
        const auto start = std::chrono::steady_clock::now();
        panels_.parameterStep(step, station, words);
        spent += std::chrono::steady_clock::now() - start;
    }
    void limitedPanels(int station) override { panels_.limitedPanels(station); }
    void securityChanged(int station) override { panels_.securityChanged(station); }
    int completedReads() const { return panels_.completedReads(); }
    std::chrono::steady_clock::duration spent{};

private:
    parameters::ParameterPanels panels_;
};

void PanelRefresh(benchmark::State& state) {
    const protocol::LineConfig config = *protocol::parseLineConfig("9600,7,E,1,ASCII");
    state.SetLabel("RX7, steps 15 to 32, 9600,7,E,1,ASCII");
    Rig rig(config, 0, 0, true);
    rig.line.bus().add({sim::Family::RX7, 1, std::nullopt});
    TimedPanels panels(*rig.engine);
    rig.engine->setHooks(&panels);
    rig.engine->ComAddr0Change(0, 1);
    rig.engine->RunBt0Click(0);
    if (!rig.clock.runUntil([&] { return panels.completedReads() >= 1; }, 60'000)) {
        state.SkipWithError("the first parameter read did not end");
        return;
    }

    // Where the refresh begins and ends, marked as the requests go out.
    struct Mark {
        std::int64_t ms = -1;
        std::size_t requestBytes = 0, requests = 0;
    };
    Mark begin, end;
    int previousStep = -1;
    rig.port.onRequest = [&] {
        const int step = rig.engine->state().pollStep;
        const Mark now{rig.clock.nowMs(), rig.port.bytes, rig.port.requests};
        if (step == 15 && previousStep != 15) begin = now;
        if (previousStep == 32 && step != 32) end = now;
        previousStep = step;
    };

    std::int64_t refreshMs = 0;
    double lineMs = 0;
    std::chrono::steady_clock::duration decoding{};
    std::size_t wireChars = 0, refreshRequests = 0;
    const double charMs = protocol::characterTimeMs(config.line);
    for (auto _ : state) {
        begin = end = Mark{};
        rig.engine->requestPanelRefresh();  // as after every write
        const auto spentBefore = panels.spent;
        // At each mark the listener may hear the last byte of the reply before just after the
        // engine did, at the same instant: what is due now runs before its count is taken (the
        // reply to the request just sent is still to come).
        if (!rig.clock.runUntil([&] { return begin.ms >= 0; }, 60'000)) {
            state.SkipWithError("the refresh did not begin");
            return;
        }
        rig.clock.runPending();
        const std::size_t replyBytesBefore = rig.replyBytes;
        if (!rig.clock.runUntil([&] { return end.ms >= 0; }, 60'000)) {
            state.SkipWithError("the refresh did not end");
            return;
        }
        rig.clock.runPending();
        decoding += panels.spent - spentBefore;
        refreshMs += end.ms - begin.ms;
        const std::size_t requestBytes = end.requestBytes - begin.requestBytes;
        const std::size_t replyBytes = rig.replyBytes - replyBytesBefore;
        const std::size_t requests = end.requests - begin.requests;
        lineMs += static_cast<double>(requestBytes + replyBytes) * charMs + static_cast<double>(requests * kLatencyMs);
        wireChars += requestBytes + replyBytes;
        refreshRequests += requests;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["refresh_vms"] = static_cast<double>(refreshMs) / iterations;
    state.counters["requests"] = static_cast<double>(refreshRequests) / iterations;
    state.counters["wire_chars"] = static_cast<double>(wireChars) / iterations;
    state.counters["line_pause_ratio"] = lineMs / static_cast<double>(refreshMs);
    state.counters["decode_cpu_share"] =
        std::chrono::duration<double, std::milli>(decoding).count() / static_cast<double>(refreshMs);
    // CPU seconds over the virtual seconds of the refreshes (the counter multiplies by the
    // iterations, divides by the CPU time and inverts).
    state.counters["process_cpu_share"] =
        benchmark::Counter(static_cast<double>(refreshMs) / 1000.0 / iterations,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(PanelRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
