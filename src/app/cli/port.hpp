#pragma once
// The line a command talks on: a serial device (a pseudo-terminal works too), a COM number through
// the port table, or the built-in demo line; with the clock that drives it and the PC settings
// that the program's logic reads.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "protocol/comm_settings.hpp"
#include "serial/line_settings.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"

namespace korvan::cli {

struct PortChoice {
    std::optional<std::string> device;
    std::optional<int> com;
    bool demo = false;
    std::optional<std::string> trace;  // --trace FILE|-
};

// --device PATH, --com N and --demo (`demoNote` ends its description); at most one of them. And
// --trace FILE|-.
void AddPortOptions(CLI::App& app, PortChoice& choice, std::string_view demoNote);

// --line LINE, required.
void AddLineOption(CLI::App& app, std::optional<serial::LineConfig>& line);

class Rig {
public:
    virtual ~Rig() = default;
    virtual serial::Scheduler& scheduler() = 0;
    virtual serial::SerialPort& port() = 0;
    // Runs the events until `done` holds or limitMs have passed on the rig's clock; false when
    // the time ran out. A device's rig also ends early when a caught signal came.
    virtual bool runUntil(const std::function<bool()>& done, std::int64_t limitMs) = 0;
    // Runs the events until `done` holds, nothing can happen any more, or a caught signal came.
    virtual void runUntilStopped(const std::function<bool()>& done) = 0;
    // On a device, SIGINT and SIGTERM end the runs in order from now on instead of the process;
    // false when they cannot be caught. The demo line's clock never waits for anything, so it
    // keeps the default handling.
    virtual bool catchSignals() = 0;
    // The caught signal that ended a run (SIGINT, SIGTERM), 0 when none came.
    virtual int interruptedBy() const { return 0; }
    // The COM number that the PC settings name (1 where no number was chosen).
    virtual int comNumber() const = 0;
    // Whether the device is there to be opened (after it failed: has it come back?).
    virtual bool devicePresent() const { return true; }
};

// The rig of the chosen port; nothing is opened yet. Port mappings that the port table ignores
// are reported on io.err. Throws cmdline::UsageError when no port was chosen.
std::unique_ptr<Rig> MakeRig(const PortChoice& choice, Io& io);

// The PC settings for `line` on the rig's COM number, as a settings file would give them.
void UseLine(protocol::CommSettings& comm, const serial::LineConfig& line, int comNumber);

}  // namespace korvan::cli
