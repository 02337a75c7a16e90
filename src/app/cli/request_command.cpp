// korvan-cli request: the single-command tester without its window.
#include "cli/request_command.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/display_text.hpp"
#include "cli/port.hpp"
#include "cli/station_session.hpp"
#include "cmdline/options.hpp"
#include "protocol/messages.hpp"
#include "protocol/line_settings.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"
#include "shell/tester.hpp"
#include "ui/view_model.hpp"

namespace korvan::cli {
namespace {

constexpr const char* kDetails =
    "Composes the request exactly as the single-command tester of korvan does, sends it once and\n"
    "prints one line each:\n"
    "  send: TEXT    the text sent (ASCII: ':' and the LRC, sent with CR LF; RTU: a blank, then the\n"
    "                hex pairs sent as bytes, CRC low byte first)\n"
    "  check: CODE   the LRC or CRC\n"
    "  reply: TEXT   the reply as received, unchecked (RTU: hex pairs), or the time-out text\n"
    "\n"
    "Command kinds:\n"
    "  0  read registers (03)     --len quantity, 1 hex digit\n"
    "  1  write register (06)     --value, 1..4 hex digits\n"
    "  2  write registers (10)    --len quantity, 1 decimal digit (at most 8 words are sent),\n"
    "                             --word data words (missing ones are sent as 0000)\n"
    "  3  read bits (02)          --len quantity, 1..2 hex digits\n"
    "  4  write bit (05)          --value 0 for off, any other hex digit for on\n"
    "  5  user defined            --func function code, --word data words up to the first empty one\n"
    "\n"
    "A reply ends at LF in ASCII and after 18 ticks (about 1 s) of silence in RTU; with nothing\n"
    "received for 18 ticks the request has timed out.\n";

// The tester's fields as given; the tester itself checks them.
struct RequestArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    std::optional<int> kind;
    std::string addr;
    std::string reg;
    std::optional<std::string> len;
    std::optional<std::string> value;
    std::optional<std::string> func;
    std::vector<std::string> words;
    std::optional<int> timeoutMs;
};

// What the tester would show in a message box: here it goes to standard error.
class CliHost : public shell::MessageHost {
public:
    std::vector<std::string> messages;
    void showMessage(const std::string& text) override { messages.push_back(text); }
};

bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}
bool IsDecimal(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field is checked against the tester's own edit: what the user could not type there is refused
// instead of being cut to the edit's length.
std::optional<std::string> CheckField(const ui::ViewModel& view, const std::string& control, std::string_view option,
                                      const std::string& text, bool decimal = false) {
    const int maxLength = view[control].maxLength;
    const std::string what = "--" + std::string(option) + " '" + text + "'";
    if (maxLength > 0 && text.size() > static_cast<std::size_t>(maxLength)) {
        return what + ": at most " + std::to_string(maxLength) + (maxLength == 1 ? " digit" : " digits") + " here";
    }
    if (decimal ? !IsDecimal(text) : !IsHex(text)) {
        return what + (decimal ? ": not a decimal number" : ": not hexadecimal");
    }
    return std::nullopt;
}

// The edit that holds data word `word` (1..8): the right column of the panel is not in order.
int EditOfWord(int word) {
    for (std::size_t i = 0; i < shell::TesterLogic::kWordOfEdit.size(); ++i) {
        if (shell::TesterLogic::kWordOfEdit[i] == word - 1) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Types the fields into the tester in the order a user would: the kind first, since it sets the
// length of the quantity field.
std::optional<std::string> FillFields(shell::TesterLogic& tester, const ui::ViewModel& view, const RequestArgs& args) {
    const int kind = *args.kind;
    const bool userDefined = kind == shell::TesterLogic::kUserDefinedKind;
    const bool takesWords = kind == 2 || userDefined;
    tester.SCmdBoxSelect(kind);

    if (args.addr.empty()) return std::string("--addr is empty");
    if (auto problem = CheckField(view, "SCOMAddr", "addr", args.addr)) return problem;
    tester.SCOMAddrChange(args.addr);

    if (args.reg.empty()) return std::string("--reg is empty");
    if (auto problem = CheckField(view, "SFunc", "reg", args.reg)) return problem;
    tester.SFuncChange(args.reg);

    // --len and --value fill the same field; the parser lets only one of them through.
    const std::string dataOption = args.len ? "len" : "value";
    const std::optional<std::string>& data = args.len ? args.len : args.value;
    if (userDefined) {
        if (data) return "--" + dataOption + " does not apply to kind 5 (use --word)";
    } else {
        if (!data || data->empty()) return std::string("kind ") + std::to_string(kind) + " needs --len or --value";
        if (auto problem = CheckField(view, "SDataLen", dataOption, *data, kind == 2)) return problem;
        tester.SDataLenChange(*data);
    }

    if (args.func) {
        if (!userDefined) return std::string("--func applies to kind 5 only");
        if (args.func->empty()) return std::string("--func is empty");
        if (auto problem = CheckField(view, "UserCmd", "func", *args.func)) return problem;
        tester.UserCmdChange(*args.func);
    }

    if (!takesWords && !args.words.empty()) return std::string("--word applies to kinds 2 and 5 only");
    for (std::size_t i = 0; i < args.words.size(); ++i) {
        const int edit = EditOfWord(static_cast<int>(i) + 1);
        if (auto problem = CheckField(view, "Edit" + std::to_string(edit), "word", args.words[i])) return problem;
        tester.Edit1Change(edit, args.words[i]);
    }
    if (takesWords && tester.words()[0].empty()) {
        return std::string("kind ") + std::to_string(kind) + " needs data word 1 (--word)";
    }
    return std::nullopt;
}

// The whole request may take the request's and a longest reply's wire time, the controller's
// latency and the tester's time-out after the last byte; past that the line is babbling and the
// program stops instead of waiting for ever.
std::int64_t RequestLimitMs(const protocol::LineSettings& line, std::size_t requestBytes, int timeoutTicks) {
    constexpr std::size_t kLongestReplyBytes = 515;  // an ASCII frame of 252 data bytes, CR LF
    constexpr std::int64_t kMarginMs = 1000;
    const double wireMs = protocol::characterTimeMs(line) * static_cast<double>(requestBytes + kLongestReplyBytes);
    return timeoutTicks * serial::kTickMs + static_cast<std::int64_t>(std::ceil(wireMs)) +
           kMarginMs;
}

int Run(const RequestArgs& args, Io& io) {
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);

    // The tester's world: the PC settings are the line given, the line is free.
    shell::AppState state;
    UseLine(state, *args.line, *rig);
    state.mainPortClient = shell::MainPortClient::Tester;

    CliHost host;
    ui::ViewModel view;
    shell::MainPort mainPort(state, rig->scheduler(), rig->port());
    // Repeat sending is never switched on here, so Timer1 has nothing to do.
    serial::IntervalTimer timer1(rig->scheduler(), [] {});
    shell::TesterLogic tester(state, host, view, mainPort, timer1);
    tester.show();
    // The time-out counts in the line's ticks: a time given is rounded up to the next one.
    if (args.timeoutMs) tester.setReplyTimeoutTicks(static_cast<int>((*args.timeoutMs + serial::kTickMs - 1) / serial::kTickMs));

    if (auto problem = FillFields(tester, view, args)) throw cmdline::UsageError(*problem);
    if (!host.messages.empty()) throw cmdline::UsageError(host.messages.front());
    const std::string sendText = view.text("SendEdit");
    if (sendText.empty()) throw cmdline::UsageError("these fields make no request");
    TellUnfinished(state, protocol::formatLineConfig(*args.line), std::stoi(args.addr, nullptr, 16), "request", io.err);

    io.out << "send: " << sendText << "\n" << "check: " << view.text("SChkSum") << "\n" << std::flush;

    tester.SendBtClick();
    if (!host.messages.empty()) {
        io.err << "korvan-cli request: " << text::EscapeText(host.messages.front()) << "\n";
        return kExitUsage;
    }
    if (!tester.busy()) {
        io.err << "korvan-cli request: nothing was sent\n";
        return kExitUsage;
    }

    const std::size_t requestBytes = state.comm.rtuMode ? (sendText.size() - 1) / 2 : sendText.size() + 2;
    const std::int64_t limitMs = RequestLimitMs(rig->port().lineSettings(), requestBytes, tester.replyTimeoutTicks());
    const bool ended = rig->runUntil([&tester] { return !tester.busy(); }, limitMs);

    const std::string reply = view.text("RcvEdit");
    io.out << "reply: " << reply << "\n" << std::flush;
    if (!rig->port().lastError().empty()) {
        // The device failed (adapter pulled): no reply can come.
        io.err << "korvan-cli request: " << text::EscapeText(rig->port().lastError()) << "\n";
        return kExitNoReply;
    }
    if (!ended) {
        io.err << "korvan-cli request: the reply did not end within " << limitMs << " ms\n";
        tester.SExitBtClick();
        return kExitNoReply;
    }
    return reply == msg::kTesterTimeout ? kExitNoReply : kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<RequestArgs>();
    AddPortOptions(app, args->port, "no real waiting");
    AddLineOption(app, args->line);
    const cmdline::ValueKind<std::string> field = cmdline::AnyText();
    cmdline::AddValue(app, {"--addr", "HEX", "controller address, 1 or 2 hex digits"}, args->addr, field)->required();
    cmdline::AddValue(app, {"--kind", "K", "command kind 0..5 (below)"}, args->kind,
                      cmdline::WholeNumber(0, shell::TesterLogic::kKindCount - 1, "a command kind"))
        ->required();
    cmdline::AddValue(app, {"--reg", "HEX", "register address, 1..4 hex digits"}, args->reg, field)->required();
    CLI::Option* len =
        cmdline::AddValue(app, {"--len", "TEXT", "quantity of kinds 0, 2 and 3 (same field as --value)"}, args->len, field);
    CLI::Option* value =
        cmdline::AddValue(app, {"--value", "TEXT", "value of kinds 1 and 4 (same field as --len)"}, args->value, field);
    len->excludes(value);
    cmdline::AddValues(app,
                       {"--word", "HEX", "next data word (words 1..8 in order) for kinds 2 and 5; empty: a blank word"},
                       args->words, field, shell::TesterLogic::kWordOfEdit.size());
    cmdline::AddValue(app, {"--func", "HEX", "function code of kind 5, 1 or 2 hex digits (default 03)"}, args->func, field);
    cmdline::AddValue(app, {"--timeout", "MS", "how long the reply may take, in ms (default 990, in steps of 55)"}, args->timeoutMs,
                      cmdline::WholeNumber(1, 60000, "a time-out in ms"));
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

const Command& RequestCommand() {
    static const Command command{
        "request",
        "Send one Modbus request composed like the single-command tester and print the reply.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --addr HEX --kind K --reg HEX\n"
         "                          [--len TEXT | --value TEXT] [--word HEX]... [--func HEX] [--timeout MS]",
         kDetails, "0 a reply came, 1 time-out, " + std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
