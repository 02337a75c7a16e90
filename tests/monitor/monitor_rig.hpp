/*
 * Provides two rigs that drive the monitor engine in virtual time. LineRig puts a RecordingPort on
 * a VirtualLine whose bus holds simulated controllers. ScriptRig uses a ScriptedPort that hands
 * each request straight to its controllers and lets a test rewrite or drop the reply through
 * `fault`. Both decode each outgoing frame into a Request and build the app's comm word from the
 * parsed line text. They then create the engine, subscribe the Observer and call FormShow, in that
 * order; runRequests advances the clock until a given number of further requests has been logged.
 */
#pragma once
// The monitor engine in virtual time: on a simulated line with controllers of every family, or on
// a scripted port whose replies a test can damage.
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
#include "sim/bus.hpp"
#include "sim/controller.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::monitortest {

using Bytes = std::vector<std::uint8_t>;

// One request as it went out on the line.
struct Request {
    std::int64_t atMs = 0;
    int address = 0;
    int function = 0;
    int reg = 0;
    int value = 0;  // register count of a read, value of a write
};

// A text that does not parse adds a test failure and falls back to a default LineConfig, so the
// rig can still be built.
inline serial::LineConfig Line(std::string_view text) {
    auto config = serial::parseLineConfig(text);
    EXPECT_TRUE(config.has_value()) << text;
    return config.value_or(serial::LineConfig{});
}

// The PC settings word for a line, on COM1.
inline int CommWordFor(const serial::LineConfig& config) {
    // Index 2 is kept when the rate is not among the first five entries of protocol::kBaudRates;
    // if there are duplicates, the last match wins.
    int baudIndex = 2;
    for (int i = 0; i < 5; ++i)
        if (protocol::kBaudRates[i] == config.line.baudRate) baudIndex = i;
    // None maps to 0, Even to 1 and any other parity to 2. Eight data bits give 1 and anything
    // else 0, two stop bits give 1, and RTU framing gives 1 while ASCII gives 0.
    const int parity = config.line.parity == serial::Parity::None ? 0 : config.line.parity == serial::Parity::Even ? 1 : 2;
    return protocol::ComposeCommWord(1, baudIndex, parity, config.line.dataBits == 8 ? 1 : 0,
                                     config.line.stopBits == 2 ? 1 : 0, config.framing == serial::Framing::Rtu ? 1 : 0);
}

inline Bytes Frame(serial::Framing framing, const Bytes& body) {
    if (framing == serial::Framing::Rtu) return protocol::BuildRtuRequest(body);
    const std::string text = protocol::BuildAsciiRequest(body);
    return Bytes(text.begin(), text.end());
}

// The written frame is read with the reply decoder for the framing. A frame whose check is not
// intact, or whose body is under six bytes, yields nothing. Bytes 2–3 and 4–5 are big-endian, so
// body 03 03 47 2A 00 02 gives address 3, function 3, register 0x472A and value 2.
inline std::optional<Request> DecodeRequest(serial::Framing framing, std::span<const std::uint8_t> frame,
                                            std::int64_t atMs) {
    const auto decoded =
        framing == serial::Framing::Rtu ? protocol::DecodeRtuReply(frame) : protocol::DecodeAsciiReply(frame);
    if (decoded.check != protocol::FrameCheck::Intact || decoded.bytes.size() < 6) return std::nullopt;
    const Bytes& b = decoded.bytes;
    return Request{atMs, b[0], b[1], b[2] << 8 | b[3], b[4] << 8 | b[5]};
}

// Stores each message the engine shows and counts close requests, so tests can check them without
// a real window.
class Host : public monitor::MonitorHost {
public:
    std::vector<std::string> messages;
    int closed = 0;
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void closeWindow() override { ++closed; }
};

// Keeps every reading and event in arrival order; count tallies the events of one kind in a linear
// pass.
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

// A port on the virtual line that records every request it sends.
class RecordingPort : public platform::VirtualSerialPort {
public:
    RecordingPort(platform::VirtualLine& line, serial::Scheduler& clock, serial::Framing framing)
        : VirtualSerialPort(line), clock_(clock), framing_(framing) {}
    std::vector<Request> requests;

protected:
    // The request is logged before the bytes go on to the line, so the log follows write order. A
    // frame that fails to decode still goes out but is not logged.
    void writeDevice(std::span<const std::uint8_t> bytes) override {
        if (auto r = DecodeRequest(framing_, bytes, clock_.nowMs())) requests.push_back(*r);
        VirtualSerialPort::writeDevice(bytes);
    }

private:
    serial::Scheduler& clock_;
    serial::Framing framing_;
};

// A port with controllers right behind it (no line timing): each request is answered after
// `latencyMs` by the addressed controller, unless `fault` changes or swallows the reply.
class ScriptedPort : public serial::SerialPort {
public:
    ScriptedPort(platform::VirtualScheduler& clock, serial::Framing framing)
        : SerialPort(clock), clock_(clock), framing_(framing) {}

    std::string deviceName() const override { return "COM1 (scripted)"; }

    // Each added controller gets a default LineConfig. If several controllers share an address
    // they all handle the request, and the last reply wins.
    sim::Controller& add(sim::Family family, int address) {
        controllers_.push_back(std::make_unique<sim::Controller>(family, address, serial::LineConfig{}));
        return *controllers_.back();
    }
    // Gets the request and the frame the controller would answer with (none: it stays silent);
    // returns what goes on the line.
    std::function<std::optional<Bytes>(const Request&, std::optional<Bytes>)> fault;
    std::vector<Request> requests;
    serial::OpenResult openResult{true, {}};
    std::int64_t latencyMs = 5;

    void inject(const Bytes& bytes) { receive(bytes); }

protected:
    serial::OpenResult openDevice() override { return openResult; }
    void closeDevice() override {}
    // A write that does not decode is dropped with no reply. The request is rebuilt into a body
    // for the controllers at its address. When `fault` is set, it sees every logged request,
    // including unanswered ones, and may replace or remove the reply. An empty reply counts as
    // silence. The reply arrives latencyMs later, and only if the port is still open then.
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
        clock_.schedule(latencyMs, [this, bytes = *reply] {
            if (isOpen()) receive(bytes);
        });
    }

private:
    platform::VirtualScheduler& clock_;
    serial::Framing framing_;
    std::vector<std::unique_ptr<sim::Controller>> controllers_;
};

// The engine on a simulated line (line timing on) with controllers at the line's settings.
struct LineRig {
    // Members are initialised in declaration order, so config and clock exist before the line and
    // port that use them. The engine is built in the body after the comm word has been decoded
    // into app.comm.
    explicit LineRig(std::string_view lineText, platform::VirtualLineOptions options = {true, 1})
        : config(Line(lineText)),
          line(std::make_unique<platform::VirtualLine>(clock, std::make_unique<sim::Bus>(config), options)),
          port(std::make_unique<RecordingPort>(*line, clock, config.framing)) {
        app.comm.commSettings = CommWordFor(config);
        protocol::DecodeCommSettings(app.comm);
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, *port, host);
        subscription = engine->subscribe(observer);
        engine->FormShow();
    }

    sim::Controller& add(sim::Family family, int address) { return line->bus().add({family, address, std::nullopt}); }
    sim::Controller& controller(int address) { return *line->bus().find(address); }
    void connect(int station, int address) {
        engine->ComAddr0Change(station, address);
        engine->RunBt0Click(station);
    }
    // Runs until `n` more requests went out (false when the limit passes first).
    bool runRequests(std::size_t n, std::int64_t limitMs = 60000) {
        // The target counts from the requests already logged, so n is relative. runUntil returns
        // false if the limit, in virtual ms, passes first.
        const std::size_t target = port->requests.size() + n;
        return clock.runUntil([&] { return port->requests.size() >= target; }, limitMs);
    }
    const monitor::MonitorState& state() const { return engine->state(); }
    const std::string& text(const std::string& name) const { return engine->view().text(name); }
    const ui::ControlState& control(const std::string& name) const { return engine->view()[name]; }

    serial::LineConfig config;
    platform::VirtualScheduler clock;
    shell::AppState app;
    std::unique_ptr<platform::VirtualLine> line;
    std::unique_ptr<RecordingPort> port;
    Host host;
    Observer observer;
    std::unique_ptr<monitor::MonitorEngine> engine;
    monitor::Subscription subscription;
};

// The engine on a scripted port.
struct ScriptRig {
    // Same setup order as LineRig. Here the port is a plain member, built from clock, which is
    // declared before it.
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

    serial::LineConfig config;
    platform::VirtualScheduler clock;
    shell::AppState app;
    ScriptedPort port;
    Host host;
    Observer observer;
    std::unique_ptr<monitor::MonitorEngine> engine;
    monitor::Subscription subscription;
};

}  // namespace korvan::monitortest
