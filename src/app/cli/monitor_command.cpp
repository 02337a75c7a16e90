#include "cli/monitor_command.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor_engine.hpp"
#include "monitor/monitor_hooks.hpp"
#include "monitor/monitor_state.hpp"
#include "native_serial.hpp"
#include "parameters/catalogue.hpp"
#include "serial/com_port_table.hpp"
#include "serial/line_settings.hpp"
#include "serial/scheduler.hpp"
#include "serial/serial_port.hpp"
#include "shell/app_state.hpp"
#include "virtual/virtual_line.hpp"
#include "virtual/virtual_scheduler.hpp"

namespace korvan::cli {
namespace {

constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 247;
constexpr long kMaxCount = 1'000'000'000;
constexpr double kMaxSeconds = 1e9;

constexpr OptionSpec kOptions[] = {
    {"device", "PATH", "serial device to use (a pseudo-terminal works too)"},
    {"com", "N", "COM number 1..12, through the port table (~/.config/korvan/ports.conf, $KORVAN_PORTS)"},
    {"demo", "", "the built-in demo line: controllers at addresses 1..6, 9600,7,E,1,ASCII; virtual time"},
    {"line", "LINE", "BAUD,DATA,PARITY,STOP,FRAMING, e.g. 9600,7,E,1,ASCII or 9600,8,N,1,RTU"},
    {"station", "ADDR", "address 1..247 (decimal) of the next station; up to four, in station order", true},
    {"count", "N", "stop after N output lines"},
    {"seconds", "S", "stop after S seconds (on the demo line, seconds of its virtual clock)"},
};

constexpr std::string_view kDetails =
    "Connects the stations one after the other, as the monitor window's connect buttons do, and\n"
    "polls them. Every line of standard output is one JSON object:\n"
    "  {\"station\":1,\"address\":1,\"family\":\"RX2\",\"pv\":\"25.0\",\"sv\":\"100.0\",\"lamps\":68,\n"
    "   \"out1\":1000,\"out2\":null,\"error\":null}\n"
    "      after every decoded PV/SV reply: the station 1..4, its address, its family (RX1, RX2,\n"
    "      RX5, RX7 or unknown), the PV and SV texts as shown, the LED bits (0 alarm 3, 1 alarm 2,\n"
    "      2 C, 3 F, 4 alarm 1, 5 output 2, 6 output 1, 7 auto-tuning), the outputs in tenths of a\n"
    "      percent (null where the station has no such output) and the status line while it\n"
    "      shows an error (else null);\n"
    "  {\"event\":\"error\",\"station\":1,\"address\":1,\"text\":\"...\"}\n"
    "      after every error report, with the text of the status line;\n"
    "  {\"event\":\"dropped\",\"station\":1,\"address\":1,\"text\":\"...\"}\n"
    "      when a station is dropped after four time-outs in a row;\n"
    "  {\"event\":\"port\",\"station\":null,\"address\":null,\"text\":\"...\"}\n"
    "      when the port cannot be opened.\n"
    "Texts are UTF-8, as the program shows them.\n"
    "\n"
    "Without --count or --seconds it runs until interrupted (SIGINT, SIGTERM). On the demo line\n"
    "the clock jumps from event to event, so it runs as fast as the machine allows.\n"
    "\n"
    "Exit status: 0 stopped by --count, --seconds or a signal; 1 every station was dropped;\n"
    "2 bad arguments or the port cannot be opened.\n";

int Run(const ParsedOptions& options, Io& io);

const Command kMonitor{
    "monitor",
    "Poll up to four controllers like the monitor window and print each reading as a JSON line.",
    "(--device PATH | --com N | --demo) --line LINE --station ADDR [--station ADDR]...\n"
    "                          [--count N | --seconds S]",
    kDetails,
    kOptions,
    &Run,
};

// ---- JSON -----------------------------------------------------------------------------------------

// Length of the valid UTF-8 sequence at the start of `s`, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// A JSON string. UTF-8 text (the Chinese status texts) is kept as it is; a byte that starts no
// valid sequence (a device name or system message in another encoding) becomes U+FFFD, so that
// every line stays valid JSON.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.front());
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            out += "\\ufffd";
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            out.append(text.substr(0, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
        text.remove_prefix(length);
    }
    out += '"';
}

class JsonObject {
public:
    JsonObject& text(std::string_view name, std::string_view value) {
        key(name);
        AppendJsonString(text_, value);
        return *this;
    }
    JsonObject& number(std::string_view name, long value) {
        key(name);
        text_ += std::to_string(value);
        return *this;
    }
    JsonObject& number(std::string_view name, const std::optional<int>& value) {
        return value ? number(name, static_cast<long>(*value)) : null(name);
    }
    JsonObject& optionalText(std::string_view name, const std::optional<std::string>& value) {
        return value ? text(name, std::string_view(*value)) : null(name);
    }
    JsonObject& null(std::string_view name) {
        key(name);
        text_ += "null";
        return *this;
    }
    std::string line() const { return text_ + "}\n"; }

private:
    void key(std::string_view name) {
        text_ += text_.size() > 1 ? "," : "";
        AppendJsonString(text_, name);
        text_ += ':';
    }
    std::string text_ = "{";
};

const char* FamilyName(std::uint8_t modelCode) {
    switch (parameters::familyOf(modelCode)) {
        case parameters::Family::Rx1: return "RX1";
        case parameters::Family::Rx2: return "RX2";
        case parameters::Family::Rx5: return "RX5";
        case parameters::Family::Rx7: return "RX7";
        case parameters::Family::Other: break;
    }
    return "unknown";
}

const char* EventName(monitor::EventKind kind) {
    switch (kind) {
        case monitor::EventKind::Error: return "error";
        case monitor::EventKind::Dropped: return "dropped";
        case monitor::EventKind::PortFailed: return "port";
    }
    return "error";
}

// Prints what the engine reports, one line each, up to the limit; each line is flushed at once
// so that a reader of the pipe sees it as it happens.
class JsonLinePrinter : public monitor::MonitorObserver {
public:
    JsonLinePrinter(std::ostream& out, const monitor::MonitorState& state, std::optional<long> limit)
        : out_(out), state_(state), limit_(limit) {}

    bool full() const { return limit_ && printed_ >= *limit_; }

    void reading(const monitor::Reading& r) override {
        JsonObject o;
        o.number("station", static_cast<long>(r.station + 1))
            .number("address", static_cast<long>(r.address))
            .text("family", std::string_view(FamilyName(r.modelCode)))
            .text("pv", std::string_view(r.pv))
            .text("sv", std::string_view(r.sv))
            .number("lamps", static_cast<long>(r.lamps))
            .number("out1", r.out1)
            .number("out2", r.out2)
            .optionalText("error", r.error);
        print(o);
    }

    void event(const monitor::Event& e) override {
        JsonObject o;
        o.text("event", std::string_view(EventName(e.kind)));
        if (e.station >= 0 && e.station < monitor::kStationCount) {
            o.number("station", static_cast<long>(e.station + 1))
                .number("address", static_cast<long>(state_.stations[static_cast<std::size_t>(e.station)].stationAddress));
        } else {
            o.null("station").null("address");
        }
        o.text("text", std::string_view(e.text));
        print(o);
    }

private:
    void print(const JsonObject& o) {
        // Several events may come within one round of the event loop: nothing past the limit.
        if (full()) return;
        out_ << o.line() << std::flush;
        ++printed_;
    }

    std::ostream& out_;
    const monitor::MonitorState& state_;
    std::optional<long> limit_;
    long printed_ = 0;
};

// ---- the line and its clock -----------------------------------------------------------------------

class Rig {
public:
    virtual ~Rig() = default;
    virtual serial::Scheduler& scheduler() = 0;
    virtual serial::SerialPort& port() = 0;
    // Runs the events until `done` holds, limitMs have passed on the rig's clock (none: no limit)
    // or the process is told to stop.
    virtual void run(const std::function<bool()>& done, std::optional<std::int64_t> limitMs) = 0;
};

// Long enough that the loops below turn rarely, short enough for any clock's arithmetic.
constexpr std::int64_t kRunSliceMs = 3'600'000;

class DemoRig : public Rig {
public:
    DemoRig() : line_(platform::MakeDemoLine(clock_)), port_(line_->makePort()) {}
    serial::Scheduler& scheduler() override { return clock_; }
    serial::SerialPort& port() override { return *port_; }
    void run(const std::function<bool()>& done, std::optional<std::int64_t> limitMs) override {
        if (limitMs) {
            clock_.runUntil(done, *limitMs);
            return;
        }
        // Nothing left to run means nothing can happen any more.
        while (!clock_.runUntil(done, kRunSliceMs) && !clock_.idle()) {
        }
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
    bool catchSignals() { return loop_.catchTerminationSignals(); }
    void run(const std::function<bool()>& done, std::optional<std::int64_t> limitMs) override {
        // A signal ends runUntil early and is remembered by the loop.
        if (limitMs) {
            loop_.runUntil(done, *limitMs);
            return;
        }
        while (!loop_.runUntil(done, kRunSliceMs) && loop_.terminatedBy() == 0) {
        }
    }

private:
    platform::NativeEventLoop loop_;
    platform::NativeSerialPort port_;
};

class CliMonitorHost : public monitor::MonitorHost {
public:
    explicit CliMonitorHost(std::ostream& err) : err_(err) {}
    void showMessage(const std::string& text) override { err_ << "korvan-cli monitor: " << text << "\n"; }
    void closeWindow() override {}

private:
    std::ostream& err_;
};

// ---- arguments ------------------------------------------------------------------------------------

template <typename Int>
std::optional<Int> WholeNumber(std::string_view text, Int low, Int high) {
    Int value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> PositiveSeconds(const std::string& text) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0 || value > kMaxSeconds)
        return std::nullopt;
    return value;
}

int Run(const ParsedOptions& options, Io& io) {
    auto usageError = [&io](const std::string& problem) {
        io.err << "korvan-cli monitor: " << problem << "\n\n" << CommandUsage(kMonitor);
        return kExitUsage;
    };

    const int sources = int{options.has("device")} + int{options.has("com")} + int{options.has("demo")};
    if (sources != 1) return usageError("give exactly one of --device PATH, --com N and --demo");
    if (!options.has("line")) return usageError("--line is missing");
    const std::optional<serial::LineConfig> line = serial::parseLineConfig(*options.value("line"));
    if (!line) return usageError("--line '" + *options.value("line") + "' is not BAUD,DATA,PARITY,STOP,FRAMING");

    const std::vector<std::string>& stationTexts = options.values("station");
    if (stationTexts.empty()) return usageError("give at least one --station ADDR");
    if (stationTexts.size() > static_cast<std::size_t>(monitor::kStationCount))
        return usageError("at most " + std::to_string(monitor::kStationCount) + " --station");
    std::vector<int> addresses;
    for (const std::string& text : stationTexts) {
        const auto address = WholeNumber<int>(text, kMinAddress, kMaxAddress);
        if (!address) return usageError("--station '" + text + "' is not an address 1..247");
        addresses.push_back(*address);
    }

    if (options.has("count") && options.has("seconds")) return usageError("give --count or --seconds, not both");
    std::optional<long> count;
    if (options.has("count")) {
        count = WholeNumber<long>(*options.value("count"), 1, kMaxCount);
        if (!count) return usageError("--count '" + *options.value("count") + "' is not a number of lines 1..1000000000");
    }
    std::optional<std::int64_t> limitMs;
    if (options.has("seconds")) {
        const std::optional<double> seconds = PositiveSeconds(*options.value("seconds"));
        if (!seconds) return usageError("--seconds '" + *options.value("seconds") + "' is not a positive number");
        limitMs = static_cast<std::int64_t>(std::ceil(*seconds * 1000.0));
    }

    std::unique_ptr<Rig> rig;
    int comNumber = 1;
    if (options.has("demo")) {
        rig = std::make_unique<DemoRig>();
    } else {
        std::unique_ptr<PosixRig> posix;
        if (options.has("device")) {
            const std::string path = *options.value("device");
            if (path.empty()) return usageError("--device is empty");
            posix = std::make_unique<PosixRig>(path);
        } else {
            const auto com = WholeNumber<int>(*options.value("com"), 1, serial::kMaxComNumber);
            if (!com) return usageError("--com '" + *options.value("com") + "' is not a COM number 1..12");
            comNumber = *com;
            std::vector<std::string> rejected;
            serial::ComPortTable table = platform::LoadComPortTable(&rejected);
            for (const std::string& entry : rejected) io.err << "korvan-cli: ignoring port mapping \"" << entry << "\"\n";
            posix = std::make_unique<PosixRig>(std::move(table));
        }
        // Interrupting ends the run in order: the last line complete, the port closed.
        if (!posix->catchSignals()) io.err << "korvan-cli monitor: cannot catch SIGINT and SIGTERM\n";
        rig = std::move(posix);
    }

    // The monitor's world: the PC settings are the line given, the line is free.
    shell::AppState app;
    app.comm.comNumber = comNumber;
    app.comm.baudRate = line->line.baudRate;
    app.comm.dataBits = line->line.dataBits;
    app.comm.stopBits = line->line.stopBits;
    app.comm.parityIndex = line->line.parity == serial::Parity::None ? 0 : line->line.parity == serial::Parity::Even ? 1 : 2;
    app.comm.rtuMode = line->framing == serial::Framing::Rtu;
    app.comm.settingsLoaded = true;

    CliMonitorHost host(io.err);
    monitor::MonitorEngine engine(app, rig->scheduler(), rig->port(), host);
    JsonLinePrinter printer(io.out, engine.state(), count);
    engine.setObserver(&printer);
    engine.FormShow();

    // As a user would: type each address, then press the station's connect button. The first
    // connection opens the port and sends at once; the others join the running cycle.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const int tag = static_cast<int>(i);
        engine.ComAddr0Change(tag, addresses[i]);
        engine.RunBt0Click(tag);
        if (!engine.state().connected(tag)) {
            // The port could not be opened; the engine reported why.
            return kExitUsage;
        }
    }

    const monitor::MonitorState& state = engine.state();
    auto noneConnected = [&state] {
        for (int i = 0; i < monitor::kStationCount; ++i)
            if (state.connected(i)) return false;
        return true;
    };
    rig->run([&] { return printer.full() || noneConnected(); }, limitMs);

    const bool allDropped = noneConnected();
    const std::string deviceError = rig->port().lastError();
    engine.FormClose();
    if (!deviceError.empty()) io.err << "korvan-cli monitor: " << deviceError << "\n";
    return allDropped ? kExitNoReply : kExitOk;
}

}  // namespace

const Command& MonitorCommand() { return kMonitor; }

}  // namespace korvan::cli
