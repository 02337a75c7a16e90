/*
 * Turns line texts into configs and configs into the PC settings word, decodes the request frames
 * a port sends, and builds rigs and recording ports that share one virtual clock and one line.
 * Both rig constructors end by setting the application state's comm settings from the line's
 * config. That way the program's code and the simulated controllers see the same line settings.
 */
#include "support/line_rig.hpp"

#include <gtest/gtest.h>

#include "protocol/comm_settings.hpp"
#include "protocol/frame.hpp"
#include "sim/demo.hpp"

namespace korvan::testing {

protocol::LineConfig Line(std::string_view text) {
    auto config = protocol::parseLineConfig(text);
    EXPECT_TRUE(config.has_value()) << text;
    // On a text that does not parse, the test is marked failed but goes on with a
    // default-constructed config.
    return config.value_or(protocol::LineConfig{});
}

int CommWordFor(const protocol::LineConfig& config) {
    // A rate that is not among the five in the table falls back to index 2.
    int baudIndex = 2;
    for (int i = 0; i < 5; ++i)
        if (protocol::kBaudRates[i] == config.line.baudRate) baudIndex = i;
    // None maps to 0, Even to 1, and any other parity to 2.
    const int parity = config.line.parity == protocol::Parity::None ? 0 : config.line.parity == protocol::Parity::Even ? 1 : 2;
    // The first argument is 1 for COM1. The flags are 1 for 8 data bits, 2 stop bits and RTU
    // framing, and 0 otherwise.
    return protocol::ComposeCommWord(1, baudIndex, parity, config.line.dataBits == 8 ? 1 : 0,
                                     config.line.stopBits == 2 ? 1 : 0, config.framing == protocol::Framing::Rtu ? 1 : 0);
}

std::optional<Request> DecodeRequest(protocol::Framing framing, std::span<const std::uint8_t> frame, std::int64_t atMs) {
    const auto decoded =
        framing == protocol::Framing::Rtu ? protocol::DecodeRtuReply(frame) : protocol::DecodeAsciiReply(frame);
    // A frame with a failed check, or one shorter than address, function, two register bytes and
    // two value bytes, is not taken as a request.
    if (decoded.check != protocol::FrameCheck::Intact || decoded.bytes.size() < 6) return std::nullopt;
    const Bytes& b = decoded.bytes;
    // Register and value are big-endian: bytes 0x00 0x10 give 16.
    return Request{atMs, b[0], b[1], b[2] << 8 | b[3], b[4] << 8 | b[5]};
}

void RecordingPort::writeDevice(std::span<const std::uint8_t> bytes) {
    // The request is recorded before the bytes go to the line, stamped with the clock's time at
    // writing. Bytes that do not decode are still sent.
    if (auto r = DecodeRequest(framing_, bytes, clock_.nowMs())) requests.push_back(*r);
    VirtualSerialPort::writeDevice(bytes);
}

namespace {

void SetComm(shell::AppState& app, const protocol::LineConfig& config) {
    app.comm.commSettings = CommWordFor(config);
    protocol::DecodeCommSettings(app.comm);
}

}  // namespace

VirtualLineRig::VirtualLineRig(std::string_view lineText, platform::VirtualLineOptions options)
    : config(Line(lineText)), line(std::make_unique<platform::VirtualLine>(clock, std::make_unique<sim::Bus>(config), options)) {
    SetComm(app, config);
}

VirtualLineRig::VirtualLineRig(DemoControllers)
    : config(sim::DefaultControllerLine()), line(platform::MakeDemoLine(clock)) {
    SetComm(app, config);
    // Only the demo rig marks COM1 as present.
    app.portPresent = protocol::PortPresentFromNames({"COM1"});
}

sim::Controller& VirtualLineRig::add(sim::Family family, int address) {
    return line->bus().add({family, address, std::nullopt});
}

// The result of find() is dereferenced unchecked, so a controller must exist at `address`.
sim::Controller& VirtualLineRig::controller(int address) { return *line->bus().find(address); }

std::unique_ptr<RecordingPort> VirtualLineRig::makePort() {
    // Each port gets the rig's line, clock and framing, so several ports can share one line.
    return std::make_unique<RecordingPort>(*line, clock, config.framing);
}

}  // namespace korvan::testing
