/*
 * Writes one controller register from the command line in one of two ways. With --reg, it starts a
 * MonitorEngine on the given line, connects station 0 to the address, queues one raw write and
 * waits for the first reply outcome or a disconnect. With --param, it finds the name in the
 * monitor panel's control table and reads the panels through a PanelSession. It then commits the
 * value as the panel's edit or choice would, waits for the write to clear, reads the panels again
 * and prints one JSON line of what the controller holds. Most argument problems are thrown as
 * UsageError before the rig is made, and each failing exchange prints a status text on standard
 * output and returns the no-reply code.
 */
#include "cli/set_command.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "text/display_text.hpp"
#include "cli/monitor_host.hpp"
#include "cli/panel_session.hpp"
#include "cli/port.hpp"
#include "cmdline/options.hpp"
#include "monitor/monitor_controls.hpp"
#include "monitor/monitor_engine.hpp"
#include "protocol/messages.hpp"
#include "shell/app_state.hpp"

namespace korvan::cli {
namespace {

// station and addr are one value under two names. The parser makes them exclusive, and Run
// requires one of them. value is required by the parser, and how it is read depends on whether reg
// or param is given.
struct SetArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    std::optional<int> station;
    std::optional<int> addr;
    std::optional<std::string> reg;
    std::optional<std::string> param;
    std::string value;
};

// The register as four hexadecimal digits at most ("4701").
std::optional<std::uint16_t> ParseRegister(const std::string& text) {
    // Accepts 1 to 4 hex digits in either case, so the result cannot pass 16 bits. For example,
    // "4701" gives 0x4701 = 18177, "12345" is refused by its length and "47G1" is refused at the
    // G.
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

// Declared ahead because Run hands --param over to it.
int RunParam(const SetArgs& args, int address, Io& io);

int Run(const SetArgs& args, Io& io) {
    if (!args.station && !args.addr) throw cmdline::UsageError("--addr (or --station) is required");
    const int address = args.addr ? *args.addr : *args.station;
    // --param is tested before --reg; the parser never lets both through.
    if (args.param) return RunParam(args, address, io);
    if (!args.reg) throw cmdline::UsageError("--reg or --param is required");
    const std::optional<std::uint16_t> reg = ParseRegister(*args.reg);
    if (!reg) throw cmdline::UsageError("--reg '" + *args.reg + "' is not a register of 1 to 4 hexadecimal digits");
    const std::optional<long> value = cmdline::ParseWholeNumber<long>(args.value);
    if (!value || *value < 0 || *value > 65535)
        throw cmdline::UsageError("--value '" + args.value + "' is not a register value 0..65535");
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);

    shell::AppState app;
    UseLine(app, *args.line, *rig);
    StderrMonitorHost host(io.err, "set");
    monitor::MonitorEngine engine(app, rig->scheduler(), rig->port(), host);
    // The station's address must be set before the run button is clicked, since that click
    // connects station 0. If it is still unconnected afterwards, the port did not open and the
    // engine has already reported why through the host.
    engine.FormShow();
    engine.ComAddr0Change(0, address);
    engine.RunBt0Click(0);
    if (!engine.state().connected(0)) return kExitUsage;  // the port could not be opened; the engine said why

    std::optional<monitor::ReplyError> outcome;
    // The first outcome is the answer: a refused write is not sent again behind the report.
    engine.queueWrite(*reg, static_cast<std::uint16_t>(*value), false, [&outcome, &engine](const monitor::ReplyError& e) {
        outcome = e;
        engine.withdrawWrite();
    });
    // A write goes out at the next turn; a silent controller is dropped after four time-outs.
    rig->runUntil([&] { return outcome.has_value() || !engine.state().connected(0); }, 60'000);
    // A device error outranks any outcome, even one that arrived, and gives the no-reply code.
    const std::string deviceError = rig->port().lastError();
    engine.FormClose();
    if (!deviceError.empty()) {
        io.err << "korvan-cli set: " << text::EscapeText(deviceError) << "\n";
        return kExitNoReply;
    }
    // No outcome (a dropped station or the cap) is printed with the monitor's own time-out text.
    if (!outcome) {
        io.out << monitor::ErrorText({monitor::ErrorState::Timeout, 0, 0}) << "\n";
        return kExitNoReply;
    }
    // Any state other than None, such as a refusal, a differing echo or a damaged reply, prints
    // the monitor's text and exits with the no-reply code.
    if (outcome->state != monitor::ErrorState::None) {
        io.out << monitor::ErrorText(*outcome) << "\n";
        return kExitNoReply;
    }
    io.out << "written\n";
    return kExitOk;
}

// The item `text` names in a choice: its text as shown, or its index.
std::optional<int> ItemIndex(const std::vector<std::string>& items, const std::string& text) {
    // Text is matched before an index, so an item whose text is a number is taken as text. For
    // example, with items {"off", "on"}, "on" gives 1, "0" gives 0 and "2" gives nothing.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    const std::optional<int> index = cmdline::ParseWholeNumber<int>(text);
    if (index && *index >= 0 && static_cast<std::size_t>(*index) < items.size()) return index;
    return std::nullopt;
}

// Keeps only the text of the first Error event; later errors do not replace it.
struct FirstError : monitor::MonitorObserver {
    std::optional<std::string> first;
    void event(const monitor::Event& e) override {
        if (!first && e.kind == monitor::EventKind::Error) first = e.text;
    }
};

// Commits TEXT to the panel's control NAME as the window does, waits for the echo and the read
// that follows, and prints what the controller holds then.
int RunParam(const SetArgs& args, int address, Io& io) {
    const std::string& name = *args.param;
    const ui::ControlTable& table = monitor::MonitorControls();
    // The name must belong to an Edit or Combo control of the monitor panel and be known to
    // family::findParameter; controls of any other kind are refused.
    const auto def = std::find_if(table.begin(), table.end(), [&name](const ui::ControlDef& d) { return d.name == name; });
    if (def == table.end() || (def->kind != ui::Kind::Edit && def->kind != ui::Kind::Combo) ||
        !family::findParameter(name))
        throw cmdline::UsageError("--param '" + name + "' is not a parameter of the panel");
    std::optional<int> index;
    // A choice's item is resolved before the rig is made, so a bad item costs no traffic. A text
    // that fails to parse is found only after connecting.
    if (def->kind == ui::Kind::Combo) {
        index = ItemIndex(def->initial.items, args.value);
        if (!index) throw cmdline::UsageError("--value '" + args.value + "' is not an item of " + name);
    }
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);
    PanelSession session(*rig, *args.line, address, io.err, "set");
    if (!session.connect()) return kExitUsage;
    // The panels are read once before the edit, and a failed read is reported as the time-out.
    if (!session.readPanels()) {
        io.out << monitor::ErrorText({monitor::ErrorState::Timeout, 0, 0}) << "\n";
        return kExitNoReply;
    }
    FirstError errors;
    // The subscription lives to the end of the function, so errors are collected through the write
    // and the read-back.
    const monitor::Subscription subscription = session.engine().subscribe(errors);
    parameters::EditResult edit;
    // The view's control is set first, and then the panel's handler for that kind is called, as a
    // closing drop-down or a key press in the edit would.
    if (index) {
        session.engine().view().setIndex(name, *index);
        edit = session.panels().CtrlSetCloseUp(name, *index);
    } else {
        session.engine().view().setText(name, args.value);
        edit = session.panels().RangeHiKeyPress(name);
    }
    // DisplayOnly sends nothing and skips the wait below but still reads back. ParseError is
    // thrown as a usage error even though the port is already connected. Refused and Ignored print
    // the panel's text, or the fixed illegal-function text when that is empty.
    switch (edit.outcome) {
        case parameters::EditOutcome::Queued: break;
        case parameters::EditOutcome::DisplayOnly: break;
        case parameters::EditOutcome::ParseError:
            throw cmdline::UsageError("--value '" + args.value + "' is not a value of " + name);
        case parameters::EditOutcome::Refused:
        case parameters::EditOutcome::Ignored:
            io.out << (edit.text.empty() ? std::string(msg::kIllegalFunctionOrModel) : edit.text) << "\n";
            return kExitNoReply;
    }
    if (edit.outcome == parameters::EditOutcome::Queued) {
        // The first error the engine reports while the write is out is its outcome.
        rig->runUntil([&] { return !session.engine().state().writePending || errors.first || !session.connected(); },
                      120'000);
        // A reported error takes precedence over a write that is still pending.
        if (errors.first) {
            io.out << *errors.first << "\n";
            return kExitNoReply;
        }
        if (session.engine().state().writePending || !session.connected()) {
            io.out << monitor::ErrorText({monitor::ErrorState::Timeout, 0, 0}) << "\n";
            return kExitNoReply;
        }
    }
    // The second read picks up what the controller holds after the write.
    if (!session.readPanels()) {
        io.out << monitor::ErrorText({monitor::ErrorState::Timeout, 0, 0}) << "\n";
        return kExitNoReply;
    }
    // ordered_json keeps the keys in the order they are inserted: param, register, written, text.
    // written is null when nothing was queued. dump(-1, ' ', false, replace) prints one compact
    // line, keeps non-ASCII text as it is and replaces invalid UTF-8 instead of throwing.
    nlohmann::ordered_json out;
    out["param"] = name;
    out["register"] = session.describe(name)["register"];
    if (edit.outcome == parameters::EditOutcome::Queued) out["written"] = edit.value;
    else out["written"] = nullptr;
    out["text"] = session.describe(name)["text"];
    io.out << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<SetArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    CLI::Option* station = cmdline::AddValue(app, {"--station", "ADDR", "address 1..247 (decimal) of the controller"},
                                             args->station, cmdline::WholeNumber(1, 247, "an address"));
    CLI::Option* addr = cmdline::AddValue(app, {"--addr", "ADDR", "the same as --station"}, args->addr,
                                          cmdline::WholeNumber(1, 247, "an address"));
    // --station and --addr exclude each other, so Run can take --addr first without ambiguity.
    station->excludes(addr);
    CLI::Option* reg = cmdline::AddValue(app, {"--reg", "HEX", "the register, 1 to 4 hexadecimal digits (e.g. 4701)"},
                                         args->reg, cmdline::NonEmptyText("a register"));
    CLI::Option* param = cmdline::AddValue(
        app, {"--param", "NAME", "a parameter by its control name on the panel (SV, Pb, ALM1Mode, ...)"}, args->param,
        cmdline::NonEmptyText("a parameter name"));
    // Exactly one of --reg and --param is checked in Run, and the parser refuses both together.
    reg->excludes(param);
    // --value is required in both modes; Run and RunParam each read it in their own way.
    cmdline::AddValue(app,
                      {"--value", "TEXT",
                       "with --reg: the value to write, 0..65535 (decimal, as the register holds it);\n"
                       "with --param: the text as typed into the panel, or a choice's item text or index"},
                      args->value, cmdline::NonEmptyText("a value"))
        ->required();
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// The command description is built once, on first use, and shared after that.
const Command& SetCommand() {
    static const Command command{
        "set",
        "Write one register of a controller as the monitor window does, and say whether it took it.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE (--station|--addr) ADDR (--reg HEX | --param NAME) --value TEXT",
         "Connects the station as the monitor window does and sends the write before the next poll.\n"
         "With --reg: prints \"written\" when the controller echoes it, or the monitor's status text:\n"
         "the refusal (\"写入错误 : ...\"), an echo that differs, a damaged reply or the time-out.\n"
         "With --param: commits TEXT to the panel's control as the window does (parse, scale, register,\n"
         "unlock, permission), waits for the echo and the read that follows and prints\n"
         "{\"param\": ..., \"register\": ..., \"written\": ..., \"text\": ...} with the text as read back;\n"
         "a refusal prints the text the window shows (\"非法功能函数或不正确的机种\").",
         "0 written; 1 refused, not confirmed or no reply; " + std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
