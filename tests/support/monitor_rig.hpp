#pragma once
// The monitor engine in virtual time: on a simulated line with controllers of every family (the
// shared window-logic rig), or on a scripted port whose replies a test can damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor_engine.hpp"
#include "protocol/comm_settings.hpp"
#include "protocol/frame.hpp"
#include "serial/exchange.hpp"
#include "sim/bus.hpp"
#include "sim/controller.hpp"
#include "support/line_rig.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::monitortest {

using testing::Bytes;
using testing::CommWordFor;
using testing::DecodeRequest;
using testing::Line;
using testing::RecordingPort;
using testing::Request;

inline Bytes Frame(protocol::Framing framing, const Bytes& body) {
    if (framing == protocol::Framing::Rtu) return protocol::BuildRtuRequest(body);
    const std::string text = protocol::BuildAsciiRequest(body);
    return Bytes(text.begin(), text.end());
}

class Observer : public monitor::MonitorObserver {
public:
    std::vector<monitor::Reading> readings;
    std::vector<monitor::Event> events;
    void reading(const monitor::Reading& r) override { readings.push_back(r); }
    void event(const monitor::Event& e) override { events.push_back(e); }
    int count(monitor::EventKind kind) const {
        int n = 0;
        for (const auto& e : events) n += e.kind == kind;
        return n;
    }
};

// A port with controllers right behind it: each request is answered by the addressed controller
// `latencyMs` after its end on the wire (the reply arrives whole), unless `fault` changes or
// swallows the reply.
class ScriptedPort : public serial::SerialPort {
public:
    ScriptedPort(platform::VirtualScheduler& clock, protocol::Framing framing)
        : SerialPort(clock), clock_(clock), framing_(framing) {}

    std::string deviceName() const override { return "COM1 (scripted)"; }

    sim::Controller& add(sim::Family family, int address) {
        controllers_.push_back(std::make_unique<sim::Controller>(family, address, protocol::LineConfig{}));
        return *controllers_.back();
    }
    // Gets the request and the frame the controller would answer with (none: it stays silent);
    // returns what goes on the line.
    std::function<std::optional<Bytes>(const Request&, std::optional<Bytes>)> fault;
    std::vector<Request> requests;
    serial::OpenResult openResult{true, {}};
    std::int64_t latencyMs = 5;

    void inject(const Bytes& bytes) { receive(bytes); }
    // The adapter is pulled.
    void failDevice(const std::string& message) { reportDeviceError(message); }

protected:
    serial::OpenResult openDevice() override { return openResult; }
    void closeDevice() override {}
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        const auto request = DecodeRequest(framing_, bytes, clock_.nowMs());
        if (!request) return;
        requests.push_back(*request);
        std::optional<Bytes> reply;
        const Bytes body = protocol::RequestBody(static_cast<std::uint8_t>(request->address),
                                                 static_cast<std::uint8_t>(request->function),
                                                 static_cast<std::uint16_t>(request->reg),
                                                 static_cast<std::uint16_t>(request->value));
        for (auto& c : controllers_) {
            if (c->address() != request->address) continue;
            if (auto answer = c->handle(body, clock_.nowMs())) reply = Frame(framing_, *answer);
        }
        if (fault) reply = fault(*request, reply);
        if (!reply || reply->empty()) return;
        // The controller hears the request only once it has ended on the wire.
        const std::int64_t wireMs = serial::Exchange::WireMs(lineSettings(), bytes.size()) + 1;
        clock_.schedule(wireMs + latencyMs, [this, bytes = *reply] {
            if (isOpen()) receive(bytes);
        });
    }

private:
    platform::VirtualScheduler& clock_;
    protocol::Framing framing_;
    std::vector<std::unique_ptr<sim::Controller>> controllers_;
};

// The engine on a simulated line (line timing on) with controllers at the line's settings.
struct LineRig : testing::VirtualLineRig {
    explicit LineRig(std::string_view lineText, platform::VirtualLineOptions options = {true, 1})
        : VirtualLineRig(lineText, options), port(makePort()) {
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, *port, host);
        subscription = engine->subscribe(observer);
        engine->FormShow();
    }

    void connect(int station, int address) {
        engine->ComAddr0Change(station, address);
        engine->RunBt0Click(station);
    }
    // Runs until `n` more requests went out (false when the limit passes first).
    bool runRequests(std::size_t n, std::int64_t limitMs = 60000) {
        const std::size_t target = port->requests.size() + n;
        return clock.runUntil([&] { return port->requests.size() >= target; }, limitMs);
    }
    const monitor::MonitorState& state() const { return engine->state(); }
    const std::string& text(const std::string& name) const { return engine->view().text(name); }
    const ui::ControlState& control(const std::string& name) const { return engine->view()[name]; }

    std::unique_ptr<testing::RecordingPort> port;
    Observer observer;
    std::unique_ptr<monitor::MonitorEngine> engine;
    monitor::Subscription subscription;
};

// The engine on a scripted port.
struct ScriptRig {
    explicit ScriptRig(std::string_view lineText) : config(Line(lineText)), port(clock, config.framing) {
        app.comm.commSettings = CommWordFor(config);
        protocol::DecodeCommSettings(app.comm);
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, port, host);
        subscription = engine->subscribe(observer);
        engine->FormShow();
    }
    void connect(int station, int address) {
        engine->ComAddr0Change(station, address);
        engine->RunBt0Click(station);
    }
    bool runRequests(std::size_t n, std::int64_t limitMs = 60000) {
        const std::size_t target = port.requests.size() + n;
        return clock.runUntil([&] { return port.requests.size() >= target; }, limitMs);
    }
    const monitor::MonitorState& state() const { return engine->state(); }
    const std::string& text(const std::string& name) const { return engine->view().text(name); }

    protocol::LineConfig config;
    platform::VirtualScheduler clock;
    shell::AppState app;
    ScriptedPort port;
    testing::RecordingHost host;
    Observer observer;
    std::unique_ptr<monitor::MonitorEngine> engine;
    monitor::Subscription subscription;
};

}  // namespace korvan::monitortest
