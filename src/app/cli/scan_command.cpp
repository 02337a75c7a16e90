/*
 * Runs the settings dialog's detection scan from the command line. It first reads which addresses
 * and which line settings are fixed, then opens the port with the first combination to be tried.
 * While the rig's scheduler runs, comset::DetectionScan probes each address under each remaining
 * combination. Progress goes to standard error once per combination, and each hit goes to standard
 * output as one JSON line as soon as it arrives. When the finished callback fires or the rig stops
 * running, the scan is aborted, the port closed and a summary of probes and elapsed time printed
 * before the exit code is chosen.
 */
#include "cli/scan_command.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/port.hpp"
#include "cli/station_session.hpp"
#include "cmdline/options.hpp"
#include "comset/detection_scan.hpp"
#include "shell/app_state.hpp"
#include "shell/main_port.hpp"

namespace korvan::cli {
namespace {

// The options as given. The setting texts are checked only in Run, through PresetOf and RangeOf,
// and both run before the rig is made, so a bad value fails without touching a port.
struct ScanArgs {
    PortChoice port;
    std::optional<std::string> addrRange;
    std::optional<int> addr;
    std::optional<std::string> baud, parity, data, stop, framing;
};

// The preset item for a fixed value: its position in `values` + 1; 0 when not given.
int PresetOf(const std::optional<std::string>& given, std::initializer_list<const char*> values, const char* option) {
    // Matching is exact and case-sensitive. For example, --parity E gives item 2 and --parity O
    // gives item 1, while "e" or "X" falls through to the UsageError below.
    if (!given) return 0;
    int item = 1;
    for (const char* value : values) {
        if (*given == value) return item;
        ++item;
    }
    std::string allowed;
    // Builds the allowed values into one comma-separated list, e.g. "O, E, N", for the error text.
    for (const char* value : values) allowed += std::string(allowed.empty() ? "" : ", ") + value;
    throw cmdline::UsageError(std::string(option) + " '" + *given + "': one of " + allowed);
}

// --addr gives a range of that one address, and no option at all gives 1-247. For example, "10-20"
// gives {10, 20}, while "20-10", "0-5", "5-248" and "5" (no dash) are refused.
comset::AddressRange RangeOf(const ScanArgs& args) {
    if (args.addr) return {*args.addr, *args.addr};
    if (!args.addrRange) return {1, 247};
    const std::string& text = *args.addrRange;
    const auto dash = text.find('-');
    // Without a dash both ends stay empty, so the check below refuses the text.
    const auto first = dash == std::string::npos ? std::nullopt : cmdline::ParseWholeNumber<long>(text.substr(0, dash));
    const auto last = dash == std::string::npos ? std::nullopt : cmdline::ParseWholeNumber<long>(text.substr(dash + 1));
    if (!first || !last || *first < 1 || *last > 247 || *first > *last)
        throw cmdline::UsageError("--addr-range '" + text + "': FIRST-LAST within 1-247");
    return {static_cast<int>(*first), static_cast<int>(*last)};
}

int Run(const ScanArgs& args, Io& io) {
    const comset::AddressRange range = RangeOf(args);
    comset::ScanPresets presets;
    presets.baud = PresetOf(args.baud, {"9600", "19200", "38400", "4800", "2400"}, "--baud");
    presets.parity = PresetOf(args.parity, {"O", "E", "N"}, "--parity");
    presets.length = PresetOf(args.data, {"7", "8"}, "--data");
    presets.stop = PresetOf(args.stop, {"1", "2"}, "--stop");
    presets.framing = PresetOf(args.framing, {"ASCII", "RTU"}, "--framing");
    // This clash is refused here, before the rig is made, so it is reported as a usage error and
    // not as a scan that tries nothing.
    if (args.data == "7" && args.framing == "RTU") throw cmdline::UsageError("--data 7 --framing RTU: RTU needs 8 data bits");
    std::unique_ptr<Rig> rig = MakeRig(args.port, io);

    shell::AppState state;
    UseRig(state, *rig);
    // The main port is marked as held by the protocol window for the whole scan.
    state.mainPortClient = shell::MainPortClient::ProtocolWindow;
    shell::MainPort mainPort(state, rig->scheduler(), rig->port());
    comset::DetectionScan scan(mainPort.exchange(), mainPort.port());
    mainPort.port().setComNumber(rig->comNumber());
    // The port is set to the first combination's line before it is opened, so the opening uses a
    // line the scan will actually try. With no combinations the port keeps the rig's settings.
    const std::vector<int> combinations = comset::ScanCombinations(presets);
    if (!combinations.empty()) mainPort.port().setLineSettings(comset::CombinationLine(combinations[0]).line);
    // A port that does not open ends the run with the usage exit code, before any probe is sent.
    const serial::OpenResult opened = mainPort.openAsSet();
    if (!opened.ok) {
        io.err << "korvan-cli scan: " << opened.message << "\n";
        return kExitUsage;
    }
    rig->catchSignals();
    const std::int64_t startMs = rig->scheduler().nowMs();
    bool finished = false;
    // The callbacks, in order, are: progress on each new combination, none for the second slot,
    // one call per hit, and the finish flag. The progress line numbers the next probe as sent() +
    // 1 of total() and estimates the time left from the probes not yet sent.
    scan.start(presets, range, {
        [&](int combination) {
            io.err << "scan: " << protocol::formatLineConfig(comset::CombinationLine(combination)) << " (probe "
                   << scan.sent() + 1 << " of " << scan.total() << ", " << comset::RemainingTimeText(scan.total() - scan.sent())
                   << ")\n";
        },
        {},
        [&](const comset::ScanHit& hit) {
            const std::string line = protocol::formatLineConfig(comset::CombinationLine(hit.combination));
            io.out << nlohmann::json{{"address", hit.address}, {"line", line}}.dump() << "\n" << std::flush;
            TellUnfinished(state, line, hit.address, "scan", io.err);
        },
        [&] { finished = true; },
    });
    // If the run stops before the finish callback sets the flag, the summary says "abandoned" and
    // the exit code is no reply, even when hits were printed.
    rig->runUntilStopped([&] { return finished; });
    // abort is called even after a normal finish, and the port is closed before the summary.
    scan.abort();
    mainPort.close();
    const std::int64_t elapsedMs = rig->scheduler().nowMs() - startMs;
    // The per-probe average is printed only when at least one probe went out, which avoids
    // dividing by zero. For example, 1200 ms over 10 probes gives "(120 ms per probe)".
    io.err << "scan: " << (finished ? "finished" : "abandoned") << ", " << scan.hits().size() << " found, "
           << scan.sent() << " probes in " << elapsedMs << " ms"
           << (scan.sent() > 0 ? " (" + std::to_string(elapsedMs / scan.sent()) + " ms per probe)" : std::string()) << "\n";
    // A device error overrides any hits and gives the no-reply code.
    const std::string deviceError = rig->port().lastError();
    if (!deviceError.empty()) {
        io.err << "korvan-cli scan: " << deviceError << "\n";
        return kExitNoReply;
    }
    // Success needs both a finished scan and at least one hit.
    return finished && !scan.hits().empty() ? kExitOk : kExitNoReply;
}

Runner Declare(CLI::App& app) {
    auto args = std::make_shared<ScanArgs>();
    AddPortOptions(app, args->port, "virtual time");
    CLI::Option* range = cmdline::AddValue(app, {"--addr-range", "FIRST-LAST", "the addresses to try (default 1-247)"},
                                           args->addrRange, cmdline::NonEmptyText("an address range"));
    // A single address and a range exclude each other, and RangeOf relies on this to take --addr
    // first.
    cmdline::AddValue(app, {"--addr", "A", "one address 1..247 (decimal) instead of a range"}, args->addr,
                      cmdline::WholeNumber(1, 247, "an address"))
        ->excludes(range);
    cmdline::AddValue(app, {"--baud", "B", "only this baud rate: 9600, 19200, 38400, 4800 or 2400"}, args->baud,
                      cmdline::NonEmptyText("a baud rate"));
    cmdline::AddValue(app, {"--parity", "O|E|N", "only this parity"}, args->parity, cmdline::NonEmptyText("a parity"));
    cmdline::AddValue(app, {"--data", "7|8", "only this many data bits"}, args->data, cmdline::NonEmptyText("data bits"));
    cmdline::AddValue(app, {"--stop", "1|2", "only this many stop bits"}, args->stop, cmdline::NonEmptyText("stop bits"));
    cmdline::AddValue(app, {"--framing", "ASCII|RTU", "only this framing"}, args->framing,
                      cmdline::NonEmptyText("a framing"));
    return [args](Io& io) { return Run(*args, io); };
}

}  // namespace

// The command description is built once, on first use, and shared after that.
const Command& ScanCommand() {
    static const Command command{
        "scan",
        "Find controllers whose settings are unknown: probe every address and line setting not fixed.",
        {"(--device PATH | --com N | --demo) [--trace FILE] [--addr-range 1-247 | --addr A] [--baud B] [--parity O|E|N]\n"
         "       [--data 7|8] [--stop 1|2] [--framing ASCII|RTU]",
         "Sends the settings dialog's probe (a read of register 4701) to each address under each\n"
         "combination of the settings not fixed, in the dialog's order, and prints one JSON line per\n"
         "answer: {\"address\": 3, \"line\": \"19200,8,N,2,RTU\"}. RTU is tried with 8 data bits only.\n"
         "Each probe waits 2 ticks (about 110 ms) for an answer. Progress goes to standard error.",
         "0 at least one controller found; 1 none found, or the scan was interrupted; " + std::string(kExitUsageText) +
             "."},
        &Declare,
    };
    return command;
}

}  // namespace korvan::cli
