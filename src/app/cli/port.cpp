/*
 * Builds the rig a command runs on and registers the port options. NewRig picks the demo line on a
 * virtual clock, a device path, or a COM number mapped through the port table, in that order, and
 * each rig owns its traffic log, scheduler and serial port. Commands drive the rig's events
 * through runUntil or runUntilStopped until a condition holds. Rig::wallClockMs ties the rig's
 * clock to wall time at its first reading, which MakeRig forces at once. UseRig and UseLine then
 * copy the rig's identity and the line settings into the program's AppState.
 */
#include "cli/port.hpp"

#include <utility>
#include <vector>

#include "cli/timestamp.hpp"
#include "cli/trace.hpp"
#include "cmdline/options.hpp"
#include "native_serial.hpp"
#include "text/display_text.hpp"
#include "serial/com_port_table.hpp"
#include "settings_file.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::cli {
namespace {

// Long enough that the loops below turn rarely, short enough for any clock's arithmetic.
constexpr std::int64_t kRunSliceMs = 3'600'000;

// What every rig has: the traffic log of its line, written out with --trace.
class TracedRig : public Rig {
public:
    // The TrafficSession receives the --trace target and the Io. The log it holds is handed out
    // through traffic().
    TracedRig(const std::optional<std::string>& trace, Io& io) : traffic_(trace, io) {}
    traffic::TrafficLog& traffic() override { return traffic_.log(); }

private:
    TrafficSession traffic_;
};

// The demo line on a virtual clock: the clock jumps from event to event, so a silent address
// times out at once in real time.
class DemoRig : public TracedRig {
public:
    // Members are built in declaration order: clock_ first so that MakeDemoLine can take it, then
    // line_, so that makePort has a line to open on.
    DemoRig(const std::optional<std::string>& trace, Io& io)
        : TracedRig(trace, io), line_(platform::MakeDemoLine(clock_)), port_(line_->makePort()) {}
    serial::Scheduler& scheduler() override { return clock_; }
    serial::SerialPort& port() override { return *port_; }
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs) override {
        return clock_.runUntil(done, limitMs);
    }
    void runUntilStopped(const std::function<bool()>& done) override {
        // Nothing left to run means nothing can happen any more.
        while (!clock_.runUntil(done, kRunSliceMs) && !clock_.idle()) {
        }
    }
    // Installs no handler; returning true only reports success, and signals keep their default
    // handling.
    bool catchSignals() override { return true; }
    int comNumber() const override { return 1; }

private:
    platform::VirtualScheduler clock_;
    std::unique_ptr<platform::VirtualLine> line_;
    std::unique_ptr<platform::VirtualSerialPort> port_;
};

// A real device (or a pseudo-terminal) on the system's own event loop.
class DeviceRig : public TracedRig {
public:
    // name_ copies devicePath before port_ takes it by move. This works because name_ is declared
    // before port_, and loop_ is declared before port_ so that the port gets a constructed loop.
    DeviceRig(const std::optional<std::string>& trace, Io& io, std::string devicePath)
        : TracedRig(trace, io), name_(devicePath), port_(loop_, std::move(devicePath)) {}
    DeviceRig(const std::optional<std::string>& trace, Io& io, serial::ComPortTable table, int comNumber)
        : TracedRig(trace, io), name_("COM" + std::to_string(comNumber)), port_(loop_, std::move(table)), comNumber_(comNumber) {}
    journal::Journal* journal() override {
        // The file journal is created on first request. Its clock callback captures this, so its
        // times come from the rig's wallClockMs, and the rig owns it through journal_.
        if (!journal_) journal_ = std::make_unique<journal::FileJournal>(platform::JournalFilePath(), [this] { return wallClockMs(); });
        return journal_.get();
    }
    std::string portName() const override { return name_; }
    serial::Scheduler& scheduler() override { return loop_; }
    serial::SerialPort& port() override { return port_; }
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs) override {
        return loop_.runUntil(done, limitMs);
    }
    void runUntilStopped(const std::function<bool()>& done) override {
        // A caught signal ends runUntil early and is remembered by the loop.
        while (!loop_.runUntil(done, kRunSliceMs) && loop_.terminatedBy() == 0) {
        }
    }
    bool catchSignals() override { return loop_.catchTerminationSignals(); }
    int interruptedBy() const override { return loop_.terminatedBy(); }
    int comNumber() const override { return comNumber_; }
    // Windows port names are no files: there the open itself decides.
    bool devicePresent() const override {
#ifdef _WIN32
        return true;
#else
        return port_.devicePresent();
#endif
    }

private:
    std::string name_;
    platform::NativeEventLoop loop_;
    platform::NativeSerialPort port_;
    int comNumber_ = 1;
    std::unique_ptr<journal::FileJournal> journal_;
};

}  // namespace

// The first call records the wall time and the scheduler's time. Every call then returns the start
// wall time plus the scheduler time elapsed since then. Example: with start wall time W and
// scheduler 500 ms at the first call, a later reading of 2,500 ms returns W + 2,000.
std::int64_t Rig::wallClockMs() {
    if (!startWallMs_) {
        startWallMs_ = WallClockMs();
        startNowMs_ = scheduler().nowMs();
    }
    return *startWallMs_ + (scheduler().nowMs() - startNowMs_);
}

// Returns false when done holds after the first run, or when that run ended without a caught
// signal. Otherwise it asks the work to stop and runs again, so the work can reach the point where
// done holds.
bool Rig::runStoppable(const std::function<bool()>& done, const std::function<void()>& stop) {
    runUntilStopped(done);
    if (done() || !interrupted()) return false;
    stop();
    runUntilStopped(done);
    return true;
}

// At most one of the three port options may be given. Giving none is only detected when NewRig
// runs.
void AddPortOptions(CLI::App& app, PortChoice& choice, std::string_view demoNote) {
    CLI::Option* device =
        cmdline::AddValue(app, {"--device", "PATH", "serial device to use (/dev/ttyUSB0, a pseudo-terminal, or COM5 on Windows)"}, choice.device,
                          cmdline::NonEmptyText("a device path"));
    CLI::Option* com = cmdline::AddValue(
        app, {"--com", "N", "COM number 1..12, through the port table (~/.config/korvan/ports.conf, $KORVAN_PORTS)"},
        choice.com, cmdline::WholeNumber(1, serial::kMaxComNumber, "a COM number"));
    CLI::Option* demo = cmdline::AddFlag(
        app, {"--demo", "", "the built-in demo line: controllers at addresses 1..6, 9600,7,E,1,ASCII; " + std::string(demoNote)},
        choice.demo);
    // These two lines exclude every pair: device with com, device with demo, and com with demo.
    device->excludes(com)->excludes(demo);
    com->excludes(demo);
    AddTraceOption(app, choice.trace);
}

void AddLineOption(CLI::App& app, std::optional<protocol::LineConfig>& line) {
    cmdline::AddValue(app, {"--line", "LINE", "BAUD,DATA,PARITY,STOP,FRAMING, e.g. 9600,7,E,1,ASCII or 9600,8,N,1,RTU"},
                      line, cmdline::LineSettings())
        ->required();
}

namespace {

// The checks run in the order demo, device, com; a choice with none of them throws a usage error.
std::unique_ptr<Rig> NewRig(const PortChoice& choice, Io& io) {
    if (choice.demo) return std::make_unique<DemoRig>(choice.trace, io);
    if (choice.device) return std::make_unique<DeviceRig>(choice.trace, io, *choice.device);
    if (!choice.com) throw cmdline::UsageError("give exactly one of --device PATH, --com N and --demo");
    std::vector<std::string> rejected;
    std::vector<std::string> problems;
    // The port table is only loaded for --com. Rejected mappings and problems are reported on
    // io.err without stopping the command.
    serial::ComPortTable table = platform::LoadComPortTable(&rejected, &problems);
    for (const std::string& entry : rejected)
        io.err << "korvan-cli: ignoring port mapping \"" << text::EscapeText(entry) << "\"\n";
    for (const std::string& problem : problems) io.err << "korvan-cli: " << problem << "\n";
    return std::make_unique<DeviceRig>(choice.trace, io, std::move(table), *choice.com);
}

}  // namespace

std::unique_ptr<Rig> MakeRig(const PortChoice& choice, Io& io) {
    std::unique_ptr<Rig> rig = NewRig(choice, io);
    // Forcing the first reading here fixes the start point of the rig's time before any event
    // runs.
    rig->wallClockMs();  // the machine's clock and the line's are matched at the start
    return rig;
}

void UseRig(shell::AppState& app, Rig& rig) {
    app.comm.comNumber = rig.comNumber();
    app.traffic = &rig.traffic();
    app.journal = rig.journal();
    app.portName = rig.portName();
}

void UseLine(shell::AppState& app, const protocol::LineConfig& line, Rig& rig) {
    UseRig(app, rig);
    protocol::CommSettings& comm = app.comm;
    comm.baudRate = line.line.baudRate;
    comm.dataBits = line.line.dataBits;
    comm.stopBits = line.line.stopBits;
    // Maps None to 0, Even to 1 and every other parity to 2.
    comm.parityIndex = line.line.parity == protocol::Parity::None ? 0 : line.line.parity == protocol::Parity::Even ? 1 : 2;
    comm.rtuMode = line.framing == protocol::Framing::Rtu;
    // Marks the settings as loaded, as if a settings file had given them.
    comm.settingsLoaded = true;
}

}  // namespace korvan::cli
