/*
 * Runs the protocol window's change of address and line settings from the command line. Declare
 * binds the options into a shared ChangeArgs and returns a runner. Run checks the new settings and
 * opens the rig's port at the current settings, through a main port claimed for the protocol
 * window. It then starts a ProtocolChange whose callbacks log each step, each notice and where the
 * controller answers, and runs the rig until a result arrives or a signal stops it. The exit
 * status follows from the result, the signal and whether the change had taken effect.
 */
#include "cli/protocol_change_command.hpp"

#include <memory>
#include <optional>
#include <string>

#include "cli/port.hpp"
#include "cmdline/options.hpp"
#include "comset/protocol_change.hpp"
#include "shell/notice.hpp"
#include "protocol/messages.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"

namespace korvan::cli {
namespace {

// The parser fills these. Run dereferences both optional line settings without a check, so it
// relies on the parser having set them.
struct ChangeArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    int addr = 1;
    int newAddr = 1;
    std::optional<protocol::LineConfig> newLine;
    bool sync = false;
};

int Run(const ChangeArgs& args, Io& io) {
    // RTU on the new line is refused before any port is opened unless it has 8 data bits; the
    // refusal is a usage error.
    if (args.newLine->framing == protocol::Framing::Rtu && args.newLine->line.dataBits != 8)
        throw cmdline::UsageError("--new-line: RTU needs 8 data bits");
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);
    if (!rig->catchSignals()) io.err << "korvan-cli protocol-change: cannot catch SIGINT and SIGTERM\n";
    shell::AppState state;
    UseRig(state, *rig);
    // The client is set on the state before MainPort is built on that state.
    state.mainPortClient = shell::MainPortClient::ProtocolWindow;
    shell::MainPort mainPort(state, rig->scheduler(), rig->port());
    comset::ProtocolChange change(rig->scheduler(), mainPort.exchange(), mainPort.port());
    // The COM number and the current --line settings are set before opening, because openAsSet
    // opens the port with what was set here.
    mainPort.port().setComNumber(rig->comNumber());
    mainPort.port().setLineSettings(args.line->line);
    const serial::OpenResult opened = mainPort.openAsSet();
    if (!opened.ok) {
        io.err << "korvan-cli protocol-change: " << opened.message << "\n";
        // Failing to open leaves before anything is sent, with the usage status.
        return kExitUsage;
    }
    // Stays empty until the result callback fires; runStoppable polls it as its completion test.
    std::optional<comset::ProtocolChange::Result> result;
    const comset::ChangeOrder order{args.addr, *args.line, args.newAddr, *args.newLine, args.sync};
    change.start(order, {
        [&](int step) { io.err << "protocol-change: step " << step << "\n"; },
        [&](comset::ProtocolChange::Notice notice) {
            const shell::NoticeText text = shell::NoticeFor(notice == comset::ProtocolChange::Notice::SettingsChanging
                                                                      ? shell::NoticeMode::SettingsChanging
                                                                      : shell::NoticeMode::SynchronisationSet);
            io.err << "protocol-change: " << text.line1 << " " << text.line2 << "\n";
        },
        [&](const comset::ChangeOrder& now) {
            io.err << "protocol-change: the controller answers at " << now.currentAddress << ", "
                   << protocol::formatLineConfig(now.current) << "\n";
        },
        [&](comset::ProtocolChange::Result r) { result = r; },
    });
    // A signal stops the change once the request on the line has its reply; a second one at once.
    const bool interrupted = rig->runStoppable([&] { return result.has_value(); }, [&] { change.stop(); });
    // Read before abort and close, so that the report below still knows whether the new settings
    // took effect.
    const bool changed = change.changed();
    change.abort();
    mainPort.close();
    if (interrupted) {
        // A second signal ends it before the safe point: then nobody looked where the controller is.
        io.out << comset::EndText(result.value_or(comset::ProtocolChange::Result::Stopped), change.where()) << "\n";
        // The address and settings printed follow changed: the new ones if the change took effect,
        // else the old ones. Without a result, the line adds that this rests on the last echo.
        io.err << "korvan-cli protocol-change: interrupted; the controller " << (changed ? "moved to address " : "keeps address ")
               << (changed ? args.newAddr : args.addr) << ", "
               << protocol::formatLineConfig(changed ? *args.newLine : *args.line) << (result ? "" : " as far as its last echo says")
               << "\n";
        return kExitInterrupted;
    }
    // The run ended with neither a signal nor a result; this is reported as interrupted, with the
    // no-reply status.
    if (!result) {
        io.err << "korvan-cli protocol-change: interrupted\n";
        return kExitNoReply;
    }
    io.out << comset::EndText(*result, change.where()) << "\n";
    // Any result other than Done, such as a refusal or a missing echo, gives the no-reply status.
    return *result == comset::ProtocolChange::Result::Done ? kExitOk : kExitNoReply;
}

// The shared_ptr keeps the arguments alive after Declare returns: the parser fills them and the
// runner reads them.
Runner Declare(CLI::App& app) {
    auto args = std::make_shared<ChangeArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    // The current address and the new address are checked against separate ranges,
    // 1..kHighestCurrentAddress and kLowestNewAddress..kHighestNewAddress.
    cmdline::AddValue(app, {"--addr", "A", "the controller's address now, 1..255 (decimal)"}, args->addr,
                      cmdline::WholeNumber(1, comset::kHighestCurrentAddress, "an address"))
        ->required();
    cmdline::AddValue(app, {"--new-addr", "B", "its new address, 1..247 (decimal)"}, args->newAddr,
                      cmdline::WholeNumber(comset::kLowestNewAddress, comset::kHighestNewAddress, "a new address"))
        ->required();
    cmdline::AddValue(app, {"--new-line", "LINE", "its new line settings, e.g. 19200,8,N,2,RTU"}, args->newLine,
                      cmdline::LineSettings())
        ->required();
    cmdline::AddFlag(app, {"--sync", "", "then switch on its automatic synchronisation (register 4722)"}, args->sync);
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// Built on the first call; the static keeps one Command for the rest of the program.
const Command& ProtocolChangeCommand() {
    static const Command command{
        "protocol-change",
        "Give an RX5 a new address and line settings, as the controller protocol window does.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr A --new-addr B --new-line LINE [--sync]",
         "--line and --addr say how the controller is reached now. It is identified first: only an RX5 is\n"
         "changed. The new address must be free at the new settings and at --line. Writes register 470B (new\n"
         "address and settings byte) and, with --sync, then register 4722 := 1 at the new address and settings\n"
         "(half a second later, while the controller takes them). Each write must come back as its exact\n"
         "echo within 18 ticks (about 1 s); after a lost or damaged echo the controller is looked for at the\n"
         "new settings and the old ones. Prints \"RX5 通讯协议设定完成\" or the failure text, and where the\n"
         "controller answers when it was looked for. SIGINT or SIGTERM stops it once the write on the line\n"
         "has its echo (a second signal at once).",
         "0 changed; 1 refused, no reply or a reply that is not the echo; 130 stopped by a signal;\n" +
             std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
