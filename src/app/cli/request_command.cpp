#include "cli/request_command.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native_serial.hpp"
#include "protocol/messages.hpp"
#include "serial/com_port_table.hpp"
#include "serial/line_settings.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"
#include "shell/tester.hpp"
#include "ui/view_model.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::cli {
namespace {

constexpr OptionSpec kOptions[] = {
    {"device", "PATH", "serial device to use (a pseudo-terminal works too)"},
    {"com", "N", "COM number 1..12, through the port table (~/.config/korvan/ports.conf, $KORVAN_PORTS)"},
    {"demo", "", "the built-in demo line: controllers at addresses 1..6, 9600,7,E,1,ASCII; no real waiting"},
    {"line", "LINE", "BAUD,DATA,PARITY,STOP,FRAMING, e.g. 9600,7,E,1,ASCII or 9600,8,N,1,RTU"},
    {"addr", "HEX", "controller address, 1 or 2 hex digits"},
    {"kind", "K", "command kind 0..5 (below)"},
    {"reg", "HEX", "register address, 1..4 hex digits"},
    {"len", "TEXT", "quantity of kinds 0, 2 and 3 (same field as --value)"},
    {"value", "TEXT", "value of kinds 1 and 4 (same field as --len)"},
    {"word", "HEX", "next data word (words 1..8 in order) for kinds 2 and 5; empty: a blank word", true},
    {"func", "HEX", "function code of kind 5, 1 or 2 hex digits (default 03)"},
};

constexpr std::string_view kDetails =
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
    "received for 18 ticks the request has timed out.\n"
    "\n"
    "Exit status: 0 a reply came, 1 time-out, 2 bad arguments or the port cannot be opened.\n";

int Run(const ParsedOptions& options, Io& io);

const Command kRequest{
    "request",
    "Send one Modbus request composed like the single-command tester and print the reply.",
    "(--device PATH | --com N | --demo) --line LINE --addr HEX --kind K --reg HEX\n"
    "                          [--len TEXT | --value TEXT] [--word HEX]... [--func HEX]",
    kDetails,
    kOptions,
    &Run,
};

// What the tester would show in a message box: here it goes to standard error.
class CliHost : public shell::ShellHost {
public:
    std::vector<std::string> messages;
    void showMessage(const std::string& text) override { messages.push_back(text); }
    bool ask(const std::string&, const std::string&) override { return false; }
    void runProtocolDialog() override {}
    void showMonitor() override {}
    void runRecorder() override {}
    void runFirmwareUpdate() override {}
    void runAbout() override {}
    void closeMainWindow() override {}
};

// The line the request goes out on, with the clock that drives it.
class Rig {
public:
    virtual ~Rig() = default;
    virtual serial::Scheduler& scheduler() = 0;
    virtual serial::SerialPort& port() = 0;
    // Runs the events until `done` holds or limitMs have passed on the rig's clock.
    virtual bool runUntil(const std::function<bool()>& done, std::int64_t limitMs) = 0;
};

// The demo line on a virtual clock: the clock jumps from event to event, so a silent address
// times out at once in real time.
class DemoRig : public Rig {
public:
    DemoRig() : line_(platform::MakeDemoLine(clock_)), port_(line_->makePort()) {}
    serial::Scheduler& scheduler() override { return clock_; }
    serial::SerialPort& port() override { return *port_; }
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs) override {
        return clock_.runUntil(done, limitMs);
    }

private:
    platform::VirtualScheduler clock_;
    std::unique_ptr<platform::VirtualLine> line_;
    std::unique_ptr<platform::VirtualSerialPort> port_;
};

class PosixRig : public Rig {
public:
    explicit PosixRig(std::string devicePath) : port_(loop_, std::move(devicePath)) {}
    explicit PosixRig(serial::ComPortTable table) : port_(loop_, std::move(table)) {}
    serial::Scheduler& scheduler() override { return loop_; }
    serial::SerialPort& port() override { return port_; }
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs) override {
        return loop_.runUntil(done, limitMs);
    }

private:
    platform::NativeEventLoop loop_;
    platform::NativeSerialPort port_;
};

bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}
bool IsDecimal(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> SmallNumber(std::string_view text, int low, int high) {
    if (text.empty() || text.size() > 3 || !IsDecimal(text)) return std::nullopt;
    const int value = std::stoi(std::string(text));
    if (value < low || value > high) return std::nullopt;
    return value;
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
std::optional<std::string> FillFields(shell::TesterLogic& tester, const ui::ViewModel& view,
                                      const ParsedOptions& options, int kind) {
    const bool userDefined = kind == shell::TesterLogic::kUserDefinedKind;
    const bool takesWords = kind == 2 || userDefined;
    tester.SCmdBoxSelect(kind);

    const std::string address = *options.value("addr");
    if (address.empty()) return std::string("--addr is empty");
    if (auto problem = CheckField(view, "SCOMAddr", "addr", address)) return problem;
    tester.SCOMAddrChange(address);

    const std::string reg = *options.value("reg");
    if (reg.empty()) return std::string("--reg is empty");
    if (auto problem = CheckField(view, "SFunc", "reg", reg)) return problem;
    tester.SFuncChange(reg);

    if (options.has("len") && options.has("value")) return std::string("--len and --value fill the same field; give one");
    const std::string dataOption = options.has("len") ? "len" : "value";
    const std::optional<std::string> data = options.value(dataOption);
    if (userDefined) {
        if (data) return "--" + dataOption + " does not apply to kind 5 (use --word)";
    } else {
        if (!data || data->empty()) return std::string("kind ") + std::to_string(kind) + " needs --len or --value";
        if (auto problem = CheckField(view, "SDataLen", dataOption, *data, kind == 2)) return problem;
        tester.SDataLenChange(*data);
    }

    if (options.has("func")) {
        if (!userDefined) return std::string("--func applies to kind 5 only");
        const std::string func = *options.value("func");
        if (func.empty()) return std::string("--func is empty");
        if (auto problem = CheckField(view, "UserCmd", "func", func)) return problem;
        tester.UserCmdChange(func);
    }

    const std::vector<std::string>& words = options.values("word");
    if (!takesWords && !words.empty()) return std::string("--word applies to kinds 2 and 5 only");
    if (words.size() > 8) return std::string("at most 8 --word");
    for (std::size_t i = 0; i < words.size(); ++i) {
        const int edit = EditOfWord(static_cast<int>(i) + 1);
        if (auto problem = CheckField(view, "Edit" + std::to_string(edit), "word", words[i])) return problem;
        tester.Edit1Change(edit, words[i]);
    }
    if (takesWords && tester.words()[0].empty()) {
        return std::string("kind ") + std::to_string(kind) + " needs data word 1 (--word)";
    }
    return std::nullopt;
}

// The whole request may take the request's and a longest reply's wire time, the controller's
// latency and the tester's time-out after the last byte; past that the line is babbling and the
// program stops instead of waiting for ever.
std::int64_t RequestLimitMs(const serial::LineSettings& line, std::size_t requestBytes) {
    constexpr std::size_t kLongestReplyBytes = 515;  // an ASCII frame of 252 data bytes, CR LF
    constexpr std::int64_t kMarginMs = 1000;
    const double wireMs = serial::characterTimeMs(line) * static_cast<double>(requestBytes + kLongestReplyBytes);
    return shell::TesterLogic::kReplyTimeoutTicks * serial::kTickMs + static_cast<std::int64_t>(std::ceil(wireMs)) +
           kMarginMs;
}

int Run(const ParsedOptions& options, Io& io) {
    auto usageError = [&io](const std::string& problem) {
        io.err << "korvan-cli request: " << problem << "\n\n" << CommandUsage(kRequest);
        return kExitUsage;
    };

    const int sources = int{options.has("device")} + int{options.has("com")} + int{options.has("demo")};
    if (sources != 1) return usageError("give exactly one of --device PATH, --com N and --demo");
    for (const char* required : {"line", "addr", "kind", "reg"}) {
        if (!options.has(required)) return usageError(std::string("--") + required + " is missing");
    }
    const std::optional<serial::LineConfig> line = serial::parseLineConfig(*options.value("line"));
    if (!line) return usageError("--line '" + *options.value("line") + "' is not BAUD,DATA,PARITY,STOP,FRAMING");
    const std::optional<int> kind = SmallNumber(*options.value("kind"), 0, shell::TesterLogic::kKindCount - 1);
    if (!kind) return usageError("--kind '" + *options.value("kind") + "' is not a command kind 0..5");

    std::unique_ptr<Rig> rig;
    int comNumber = 1;
    if (options.has("demo")) {
        rig = std::make_unique<DemoRig>();
    } else if (options.has("device")) {
        const std::string path = *options.value("device");
        if (path.empty()) return usageError("--device is empty");
        rig = std::make_unique<PosixRig>(path);
    } else {
        const std::optional<int> com = SmallNumber(*options.value("com"), 1, serial::kMaxComNumber);
        if (!com) return usageError("--com '" + *options.value("com") + "' is not a COM number 1..12");
        comNumber = *com;
        std::vector<std::string> rejected;
        serial::ComPortTable table = platform::LoadComPortTable(&rejected);
        for (const std::string& entry : rejected) io.err << "korvan-cli: ignoring port mapping \"" << entry << "\"\n";
        rig = std::make_unique<PosixRig>(std::move(table));
    }

    // The tester's world: the PC settings are the line given, the line is free.
    shell::AppState state;
    state.comm.comNumber = comNumber;
    state.comm.baudRate = line->line.baudRate;
    state.comm.dataBits = line->line.dataBits;
    state.comm.stopBits = line->line.stopBits;
    state.comm.parityIndex = line->line.parity == serial::Parity::None ? 0 : line->line.parity == serial::Parity::Even ? 1 : 2;
    state.comm.rtuMode = line->framing == serial::Framing::Rtu;
    state.comm.settingsLoaded = true;
    state.mainPortClient = shell::MainPortClient::Tester;

    CliHost host;
    ui::ViewModel view;
    shell::MainPort mainPort(state, rig->port());
    // Repeat sending is never switched on here, so Timer1 has nothing to do.
    serial::IntervalTimer timer1(rig->scheduler(), [] {});
    shell::TesterLogic tester(state, host, view, mainPort, timer1);
    tester.show();

    if (auto problem = FillFields(tester, view, options, *kind)) return usageError(*problem);
    if (!host.messages.empty()) return usageError(host.messages.front());
    const std::string sendText = view.text("SendEdit");
    if (sendText.empty()) return usageError("these fields make no request");

    io.out << "send: " << sendText << "\n" << "check: " << view.text("SChkSum") << "\n" << std::flush;

    tester.SendBtClick();
    if (!host.messages.empty()) {
        io.err << "korvan-cli request: " << host.messages.front() << "\n";
        return kExitUsage;
    }
    if (!tester.busy()) {
        io.err << "korvan-cli request: nothing was sent\n";
        return kExitUsage;
    }

    const std::size_t requestBytes = state.comm.rtuMode ? (sendText.size() - 1) / 2 : sendText.size() + 2;
    const std::int64_t limitMs = RequestLimitMs(rig->port().lineSettings(), requestBytes);
    const bool ended = rig->runUntil([&tester] { return !tester.busy(); }, limitMs);

    const std::string reply = view.text("RcvEdit");
    io.out << "reply: " << reply << "\n" << std::flush;
    if (!rig->port().lastError().empty()) io.err << "korvan-cli request: " << rig->port().lastError() << "\n";
    if (!ended) {
        io.err << "korvan-cli request: the reply did not end within " << limitMs << " ms\n";
        tester.SExitBtClick();
        return kExitNoReply;
    }
    return reply == msg::kTesterTimeout ? kExitNoReply : kExitOk;
}

}  // namespace

const Command& RequestCommand() { return kRequest; }

}  // namespace korvan::cli
