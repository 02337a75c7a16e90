// korvan-cli monitor: the monitor window's engine without the window.
#include "cli/monitor_command.hpp"

#include <set>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/display_text.hpp"
#include "cli/json_lines.hpp"
#include "cli/monitor_host.hpp"
#include "cli/port.hpp"
#include "cli/station_session.hpp"
#include "cmdline/options.hpp"
#include "monitor/monitor_engine.hpp"
#include "monitor/monitor_state.hpp"
#include "monitor/reconnect.hpp"
#include "shell/app_state.hpp"

namespace korvan::cli {
namespace {

// Upper limit for --count.
constexpr long kMaxCount = 1'000'000'000;
// Upper limit for --seconds, so the seconds-to-milliseconds conversion in Run stays within
// std::int64_t.
constexpr double kMaxSeconds = 1e9;

constexpr const char* kDetails =
    "Connects the stations one after the other, as the monitor window's connect buttons do, and\n"
    "polls them. Every line of standard output is one JSON object:\n"
    "  {\"station\":1,\"address\":1,\"family\":\"RX2\",\"pv\":\"25.0\",\"sv\":\"100.0\",\"lamps\":68,\n"
    "   \"out1\":1000,\"out2\":null,\"error\":null,\"error_code\":null,\"time\":\"...\"}\n"
    "      after every decoded PV/SV reply: the station 1..4, its address, its family (RX1, RX2,\n"
    "      RX5, RX7 or unknown), the PV and SV texts as shown, the LED bits (0 alarm 3, 1 alarm 2,\n"
    "      2 C, 3 F, 4 alarm 1, 5 output 2, 6 output 1, 7 auto-tuning), the outputs in tenths of a\n"
    "      percent (null where the station has no such output) and the station's last error\n"
    "      since its previous reading and its code (else null);\n"
    "  {\"event\":\"error\",\"code\":\"timeout\",\"station\":1,\"address\":1,\"text\":\"...\",\"time\":\"...\"}\n"
    "      after every error report, with the text of the status line and a code that stays the\n"
    "      same in every language: format, bad-check, exception, other-function, timeout,\n"
    "      echo-mismatch or wrong-address (every other event has its own name as code);\n"
    "  {\"event\":\"dropped\",\"code\":\"dropped\",\"station\":1,\"address\":1,\"text\":\"...\"}\n"
    "      when a station is dropped after four time-outs in a row, or with every other station\n"
    "      when the device fails;\n"
    "  {\"event\":\"unknown-model\",\"code\":\"unknown-model\",\"station\":1,\"address\":1,\"text\":\"...\"}\n"
    "      when a station answers as a controller of no known family;\n"
    "  {\"event\":\"stats\",\"station\":1,\"address\":1,\"requests\":120,\"errors\":0}\n"
    "      with --stats, at the end, for each station: the requests sent to it and its errors;\n"
    "  {\"event\":\"bus\",\"address\":1,\"requests\":120,\"replies\":118,\"timeouts\":1,\"check_errors\":1,\n"
    "   \"exceptions\":0,\"other_errors\":0,\"reply_ms\":{\"last\":40,\"median\":39,\"p95\":44,\"max\":61}}\n"
    "      with --stats, after those, for each address asked: the bus statistics of the run\n"
    "      (reply times of every answer, from the request sent to its last byte; null: none);\n"
    "  {\"event\":\"port\",\"code\":\"port\",\"station\":null,\"address\":null,\"text\":\"...\"}\n"
    "      when the port cannot be opened, or the device fails while open (adapter pulled).\n"
    "Texts are UTF-8, as the program shows them; a byte that is not UTF-8 becomes U+FFFD.\n"
    "\n"
    "Without --count or --seconds it runs until interrupted (SIGINT, SIGTERM). On the demo line\n"
    "the clock jumps from event to event, so it runs as fast as the machine allows.\n"
    "\n"
    "With --reconnect a device that fails while open (adapter pulled, socat ended) is watched for:\n"
    "when the same adapter is there again, it is opened and the stations that were connected are\n"
    "connected again; until then the command waits instead of ending. An adapter is followed by its\n"
    "/dev/serial/by-id name, so after a replug it is found under whatever /dev/ttyUSBn it got, and\n"
    "another adapter that took its old name is not opened instead.\n";

// Filled by the options declared in Declare; `stations` holds at most kStationCount addresses, and
// its index is the station's tag in the engine.
struct MonitorArgs {
    PortChoice port;
    std::optional<protocol::LineConfig> line;
    std::vector<int> stations;  // addresses, in station order
    std::optional<long> count;
    std::optional<double> seconds;
    std::optional<long> rtuPauseMs;
    bool stats = false;
    bool reconnect = false;
};

int Run(const MonitorArgs& args, Io& io) {
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);
    // Interrupting ends the run in order: the last line complete, the port closed.
    if (!rig->catchSignals()) io.err << "korvan-cli monitor: cannot catch SIGINT and SIGTERM\n";

    // The monitor's world: the PC settings are the line given, the line is free.
    shell::AppState app;
    UseLine(app, *args.line, *rig);

    StderrMonitorHost host(io.err, "monitor");
    // The pause is stored in `app` before the engine is constructed over it; without --rtu-pause,
    // AppState's own default stays.
    if (args.rtuPauseMs) app.rtuPauseMs = *args.rtuPauseMs;
    monitor::MonitorEngine engine(app, rig->scheduler(), rig->port(), host);
    // --count becomes the printer's line limit, and every "time" field comes from the rig's wall
    // clock.
    JsonLinePrinter printer(io.out, engine.state(), args.count, [&rig] { return rig->wallClockMs(); });
    const monitor::Subscription subscription = engine.subscribe(printer);
    monitor::LineReturn lineReturn(engine, rig->scheduler(), [&rig] { return rig->devicePresent(); });
    // Automatic reconnection is switched on only with --reconnect; without it, a failed device
    // ends the run as soon as no station remains connected.
    lineReturn.setAutomatic(args.reconnect);
    engine.FormShow();
    // The set drops duplicates, so an address given for two stations gets its warning only once.
    for (int address : std::set<int>(args.stations.begin(), args.stations.end()))
        TellUnfinished(app, protocol::formatLineConfig(*args.line), address, "monitor", io.err);

    // As a user would: type each address, then press the station's connect button. The first
    // connection opens the port and sends at once; the others join the running cycle.
    for (std::size_t i = 0; i < args.stations.size(); ++i) {
        // The station's index is its tag. On the first failure the command stops with exit 2 and
        // connects none of the later stations.
        const int tag = static_cast<int>(i);
        engine.ComAddr0Change(tag, args.stations[i]);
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
    // The run ends when the line limit is reached, or when no station is connected and no
    // reconnect is pending. For example, with --reconnect and the adapter pulled, every station is
    // disconnected but lineReturn.waiting() keeps the loop going.
    auto done = [&] { return printer.full() || (noneConnected() && !(args.reconnect && lineReturn.waiting())); };
    if (args.seconds) {
        // Seconds become whole milliseconds, rounded up: 0.0015 s becomes 2 ms.
        rig->runUntil(done, static_cast<std::int64_t>(std::ceil(*args.seconds * 1000.0)));
    } else {
        rig->runUntilStopped(done);
    }

    // Both the drop verdict and the device error are taken from the state the loop ended in,
    // before FormClose.
    const bool allDropped = noneConnected();
    const std::string deviceError = rig->port().lastError();
    engine.FormClose();
    // The stats lines come after FormClose and are printed whatever the --count limit.
    if (args.stats) {
        printer.stats(static_cast<int>(args.stations.size()));
        printer.busStats(rig->traffic().statistics());
    }
    if (!deviceError.empty()) io.err << "korvan-cli monitor: " << text::EscapeText(deviceError) << "\n";
    // Exit 1 only when no station is connected at the end, even if the run stopped for another
    // reason; otherwise 0.
    return allDropped ? kExitNoReply : kExitOk;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<MonitorArgs>();
    AddPortOptions(app, args->port, "virtual time");
    AddLineOption(app, args->line);
    cmdline::AddValues(app,
                       {"--station", "ADDR", "address 1..247 (decimal) of the next station; up to four, in station order"},
                       args->stations, cmdline::WholeNumber(1, 247, "an address"),
                       static_cast<std::size_t>(monitor::kStationCount))
        ->required();
    CLI::Option* count = cmdline::AddValue(app, {"--count", "N", "stop after N output lines"}, args->count,
                                           cmdline::WholeNumber(1L, kMaxCount, "a number of lines"));
    CLI::Option* seconds =
        cmdline::AddValue(app, {"--seconds", "S", "stop after S seconds (on the demo line, seconds of its virtual clock)"},
                          args->seconds,
                          cmdline::Decimal([](double s) { return s > 0 && s <= kMaxSeconds; }, "a positive number"));
    // --count and --seconds are mutually exclusive.
    count->excludes(seconds);
    cmdline::AddValue(app,
                      {"--rtu-pause", "MS",
                       "pause before an RTU request when several stations are polled (default " +
                           std::to_string(shell::AppState{}.rtuPauseMs) + "; 0: none)"},
                      args->rtuPauseMs, cmdline::WholeNumber(0L, 10'000L, "a pause in milliseconds"));
    cmdline::AddFlag(app, {"--stats", "", "at the end, one line per station with its requests and errors, and its bus statistics"}, args->stats);
    cmdline::AddFlag(app, {"--reconnect", "", "when the device fails, wait for it to come back and connect the stations again"},
                     args->reconnect);
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// Built once on first call, like the other commands.
const Command& MonitorCommand() {
    static const Command command{
        "monitor",
        "Poll up to four controllers like the monitor window and print each reading as a JSON line.",
        {"(--device PATH | --com N | --demo) [--trace FILE] --line LINE --station ADDR [--station ADDR]...\n"
         "                          [--count N | --seconds S] [--rtu-pause MS] [--stats] [--reconnect]",
         kDetails, "0 stopped by --count, --seconds or a signal; 1 every station was dropped;\n" + std::string(kExitUsageText) + "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
