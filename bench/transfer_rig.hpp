#pragma once
// The engine on one simulated controller at address 1 of the line-timed virtual line, for the
// benchmarks that time a transfer against the line. While `port.counting` is set, the engine's
// port counts the requests and their bytes, and a second port listening on the line counts the
// replies' bytes; limitMs() is then what the line allows for them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "monitor/monitor_engine.hpp"
#include "protocol/comm_settings.hpp"
#include "protocol/line_settings.hpp"
#include "serial/exchange.hpp"
#include "shell/app_state.hpp"
#include "sim/bus.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::bench {

inline constexpr int kLatencyMs = 5;  // the simulated controllers' reply latency (the bus default)

// The PC settings of COM1 at `config`, as a settings file gives them.
inline void UseLine(protocol::CommSettings& comm, const protocol::LineConfig& config) {
    comm.comNumber = 1;
    comm.baudRate = config.line.baudRate;
    comm.dataBits = config.line.dataBits;
    comm.stopBits = config.line.stopBits;
    comm.parityIndex = config.line.parity == protocol::Parity::None ? 0 : config.line.parity == protocol::Parity::Even ? 1 : 2;
    comm.rtuMode = config.framing == protocol::Framing::Rtu;
    comm.settingsLoaded = true;
}

class NoWindow : public monitor::MonitorHost {
public:
    void showMessage(const std::string&) override {}
    void closeWindow() override {}
};

// The engine's port: counts requests and their bytes while `counting` is set.
class CountingPort : public platform::VirtualSerialPort {
public:
    using VirtualSerialPort::VirtualSerialPort;
    bool counting = false;
    std::size_t requests = 0;
    std::size_t bytes = 0;

protected:
    void writeDevice(std::span<const std::uint8_t> data) override {
        if (counting) {
            ++requests;
            bytes += data.size();
        }
        VirtualSerialPort::writeDevice(data);
    }
};

struct TransferRig {
    // `prepare` gets the engine before its window opens (to hand it pending work); the station is
    // connected and identified when the constructor returns.
    TransferRig(const protocol::LineConfig& lineConfig, sim::Family family,
                const std::function<void(monitor::MonitorEngine&)>& prepare = {})
        : config(lineConfig), line(clock, std::make_unique<sim::Bus>(config), platform::VirtualLineOptions{true, 1}),
          port(line) {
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
        UseLine(app.comm, config);
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, port, host);
        if (prepare) prepare(*engine);
        engine->FormShow();
        engine->ComAddr0Change(0, 1);
        engine->RunBt0Click(0);
        clock.runUntil([this] { return engine->state().stations[0].firmwareVersion != 0; }, 60'000);
    }
    ~TransferRig() { engine.reset(); }
    TransferRig(const TransferRig&) = delete;
    TransferRig& operator=(const TransferRig&) = delete;

    // Starts a new count.
    void resetCounts() { port.requests = port.bytes = replyBytes = 0; }
    // What the line allows for what was counted: each request's and reply's characters at the baud
    // rate, in RTU the silence that ends each frame (3.5 characters, 1750 us above 19200 baud), and
    // the reply latency, within which the silence after the request passes (one station: no pause
    // between requests).
    double limitMs() const {
        const double charMs = protocol::characterTimeMs(config.line);
        const bool rtu = config.framing == protocol::Framing::Rtu;
        const double gapMs = rtu ? static_cast<double>(serial::Exchange::RtuSilenceUs(config.line)) / 1000.0 : 0.0;
        return static_cast<double>(port.bytes + replyBytes) * charMs +
               static_cast<double>(port.requests) * (gapMs + std::max(gapMs, static_cast<double>(kLatencyMs)));
    }

    protocol::LineConfig config;
    platform::VirtualScheduler clock;
    platform::VirtualLine line;
    CountingPort port;
    std::unique_ptr<platform::VirtualSerialPort> listener;
    std::size_t replyBytes = 0;
    shell::AppState app;
    NoWindow host;
    std::unique_ptr<monitor::MonitorEngine> engine;
};

}  // namespace korvan::bench
