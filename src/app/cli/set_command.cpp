#include "cli/set_command.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/display_text.hpp"
#include "cli/monitor_host.hpp"
#include "cli/port.hpp"
#include "cmdline/options.hpp"
#include "monitor/monitor_engine.hpp"
#include "shell/app_state.hpp"

namespace korvan::cli {
namespace {

struct SetArgs {
    PortChoice port;
    std::optional<serial::LineConfig> line;
    int station = 1;
    std::optional<std::string> reg;
    long value = 0;
};

// The register as four hexadecimal digits at most ("4701").
std::optional<std::uint16_t> ParseRegister(const std::string& text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

int Run(const SetArgs& args, Io& io) {
    const std::optional<std::uint16_t> reg = ParseRegister(*args.reg);
    if (!reg) throw cmdline::UsageError("--reg '" + *args.reg + "' is not a register of 1 to 4 hexadecimal digits");
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);

    shell::AppState app;
    UseLine(app.comm, *args.line, rig->comNumber());
    StderrMonitorHost host(io.err, "set");
    monitor::MonitorEngine engine(app, rig->scheduler(), rig->port(), host);
    engine.FormShow();
    engine.ComAddr0Change(0, args.station);
    engine.RunBt0Click(0);
    if (!engine.state().connected(0)) return kExitUsage;  // the port could not be opened; the engine said why

    std::optional<monitor::ReplyError> outcome;
    engine.queueWrite(*reg, static_cast<std::uint16_t>(args.value), false,
                      [&outcome](const monitor::ReplyError& e) { outcome = e; });
    // A write goes out at the next turn; a silent controller is dropped after four time-outs.
    rig->runUntil([&] { return outcome.has_value() || !engine.state().connected(0); }, 60'000);
    const std::string deviceError = rig->port().lastError();
    engine.FormClose();
    if (!deviceError.empty()) {
        io.err << "korvan-cli set: " << protocol::EscapeText(deviceError) << "\n";
        return kExitNoReply;
    }
    if (!outcome) {
        io.out << monitor::ErrorText({monitor::ErrorState::Timeout, 0, 0}) << "\n";
        return kExitNoReply;
    }
    if (outcome->state != monitor::ErrorState::None) {
        io.out << monitor::ErrorText(*outcome) << "\n";
        return kExitNoReply;
    }
    io.out << "written\n";
    return kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<SetArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValue(app, {"--station", "ADDR", "address 1..247 (decimal) of the controller"}, args->station,
                      cmdline::WholeNumber(1, 247, "an address"))
        ->required();
    cmdline::AddValue(app, {"--reg", "HEX", "the register, 1 to 4 hexadecimal digits (e.g. 4701)"}, args->reg,
                      cmdline::NonEmptyText("a register"))
        ->required();
    cmdline::AddValue(app, {"--value", "N", "the value to write, 0..65535 (decimal, as the register holds it)"},
                      args->value, cmdline::WholeNumber(0L, 65535L, "a register value"))
        ->required();
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

const Command& SetCommand() {
    static const Command command{
        "set",
        "Write one register of a controller as the monitor window does, and say whether it took it.",
        {"(--device PATH | --com N | --demo) --line LINE --station ADDR --reg HEX --value N",
         "Connects the station as the monitor window does and sends the write before the next poll.\n"
         "Prints \"written\" when the controller echoes it, or the monitor's status text: the\n"
         "refusal (\"写入错误 : ...\"), an echo that differs, a damaged reply or the time-out.",
         "0 written; 1 refused, not confirmed or no reply; " + std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
