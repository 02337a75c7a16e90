#pragma once
// Window logic on a simulated line in virtual time: the clock (it moves only when the test moves
// it), the line with its simulated controllers, the application state set to the line's
// settings, ports that record every request they send, and a recording host. A window's tests
// add the window's logic on top.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/line_settings.hpp"
#include "shell/app_state.hpp"
#include "sim/bus.hpp"
#include "sim/controller.hpp"
#include "support/recording_host.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::testing {

using Bytes = std::vector<std::uint8_t>;

// One request as it went out on the line.
struct Request {
    std::int64_t atMs = 0;
    int address = 0;
    int function = 0;
    int reg = 0;
    int value = 0;  // register count of a read, value of a write
};

// "9600,7,E,1,ASCII" and the like; a text that does not parse fails the test.
protocol::LineConfig Line(std::string_view text);
// The PC settings word for a line, on COM1.
int CommWordFor(const protocol::LineConfig& config);
// A request frame as sent, when it is one.
std::optional<Request> DecodeRequest(protocol::Framing framing, std::span<const std::uint8_t> frame, std::int64_t atMs);

// A port on a virtual line that records every request it sends.
class RecordingPort : public platform::VirtualSerialPort {
public:
    RecordingPort(platform::VirtualLine& line, serial::Scheduler& clock, protocol::Framing framing)
        : VirtualSerialPort(line), clock_(clock), framing_(framing) {}
    std::vector<Request> requests;

protected:
    void writeDevice(std::span<const std::uint8_t> bytes) override;

private:
    serial::Scheduler& clock_;
    protocol::Framing framing_;
};

struct VirtualLineRig {
    // A line at these settings with no controllers yet (add them with add()).
    explicit VirtualLineRig(std::string_view lineText, platform::VirtualLineOptions options = {true, 1});
    // The demo line: the demo controllers at their factory settings, 9600,7,E,1,ASCII.
    struct DemoControllers {};
    explicit VirtualLineRig(DemoControllers);

    sim::Controller& add(sim::Family family, int address);
    sim::Controller& controller(int address);
    std::unique_ptr<RecordingPort> makePort();
    // Runs the clock until `done` holds (false when limitMs of virtual time pass first).
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs = 60000) { return clock.runUntil(done, limitMs); }

    protocol::LineConfig config;
    platform::VirtualScheduler clock;
    shell::AppState app;
    std::unique_ptr<platform::VirtualLine> line;
    RecordingHost host;
};

}  // namespace korvan::testing
