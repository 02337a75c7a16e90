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
#include "journal/transfer_journal.hpp"
#include "protocol/comm_settings.hpp"
#include "protocol/line_settings.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "traffic/traffic_log.hpp"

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
void AddLineOption(CLI::App& app, std::optional<protocol::LineConfig>& line);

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
    // Whether a caught signal came.
    bool interrupted() const { return interruptedBy() != 0; }
    // Runs until `done` holds. A caught signal asks the work to stop at its next safe point
    // (`stop`) and the run goes on until `done` holds; a second signal ends the run at once.
    // True when a signal came (catchSignals() must have been called).
    bool runStoppable(const std::function<bool()>& done, const std::function<void()>& stop);
    // The COM number that the PC settings name (1 where no number was chosen).
    virtual int comNumber() const = 0;
    // Whether the device is there to be opened (after it failed: has it come back?).
    virtual bool devicePresent() const { return true; }
    // The traffic log of every exchange on the rig's line; --trace writes it out.
    virtual traffic::TrafficLog& traffic() = 0;
    // The journal of write transfers that did not finish, on the rig's clock; none on the demo
    // line, whose controllers start anew with every run.
    virtual journal::Journal* journal() { return nullptr; }
    // The port as the journal names it: the device path, or COM and its number.
    virtual std::string portName() const { return {}; }
    // The time of day of the rig's clock, in milliseconds since 1970 (UTC): the wall clock on a
    // device; on the demo line the virtual clock, counted from the wall time of its first reading,
    // so that the times of a run show how far apart its events were on the line.
    std::int64_t wallClockMs();

private:
    std::optional<std::int64_t> startWallMs_;
    std::int64_t startNowMs_ = 0;
};

// The rig of the chosen port; nothing is opened yet. Port mappings that the port table ignores
// are reported on io.err. Throws cmdline::UsageError when no port was chosen or the trace file
// cannot be created.
std::unique_ptr<Rig> MakeRig(const PortChoice& choice, Io& io);

// The command's world on the rig: its COM number and its traffic log (so --trace sees every frame
// of every command).
void UseRig(shell::AppState& app, Rig& rig);
// UseRig, and the PC settings for `line` as a settings file would give them.
void UseLine(shell::AppState& app, const protocol::LineConfig& line, Rig& rig);

}  // namespace korvan::cli
