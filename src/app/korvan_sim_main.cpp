// korvan-sim: simulated Korvan controllers on a pseudo-terminal (or a serial device), so that the
// real serial path of korvan, korvan-cli or any Modbus master can be driven end to end.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cmdline/language.hpp"
#include "cmdline/options.hpp"
#include "cmdline/usage.hpp"
#include "posix/event_loop.hpp"
#include "posix/pty.hpp"
#include "posix/termios_serial_port.hpp"
#include "protocol/line_settings.hpp"
#include "sim/bus.hpp"
#include "sim/controller.hpp"
#include "sim/demo.hpp"
#include "sim/faults.hpp"
#include "sim/update_file.hpp"
#include "files/save_file.hpp"
#include "text/display_text.hpp"

namespace {

using namespace korvan;

constexpr std::size_t kMaxAddress = 247;

constexpr const char* kDescription =
    "Serves simulated Korvan controllers until SIGINT or SIGTERM. The first line of standard\n"
    "output is the device to open (with --pty, the new pseudo-terminal's path).";

constexpr const char* kSynopsis =
    "[--pty | --device PATH] [--line LINE] --controller FAMILY@ADDR[:LINE] [--controller ...]\n"
    "                  [--latency-ms N] [--line-timing] [--fault ADDR:KIND[:RATE[:MS]][@SECONDS] ...] [--speed FACTOR]\n"
    "                  [--seed N] [--help] [--version]\n"
    "       korvan-sim --write-update FAMILY:FILE";

constexpr const char* kDetails =
    "A pseudo-terminal carries only the baud rate and the odd-parity flag the PC sets, so with\n"
    "--pty a controller answers when those two match its own line; data bits, and even against\n"
    "no parity, cannot be told apart there.\n";

constexpr const char* kExitStatus =
    "0 ended by SIGINT or SIGTERM, or the update file written; 1 the pseudo-terminal or the\n"
    "device failed or could not be opened, or the update file could not be written; 2 bad\n"
    "arguments.";

// --write-update FAMILY:FILE
struct UpdateFileRequest {
    sim::Family family = sim::Family::RX5;
    std::string path;
};

std::optional<UpdateFileRequest> ParseUpdateFileRequest(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size()) return std::nullopt;
    const std::optional<sim::Family> family = sim::ParseFamily(text.substr(0, colon));
    if (!family || !sim::SampleUpdateFile(*family)) return std::nullopt;
    return UpdateFileRequest{*family, text.substr(colon + 1)};
}

struct Options {
    bool pty = false;
    std::optional<std::string> device;  // none: a pseudo-terminal
    protocol::LineConfig line = sim::DefaultControllerLine();
    std::vector<sim::ControllerEntry> controllers;
    std::optional<int> latencyMs;
    bool lineTiming = false;
    std::vector<sim::FaultOption> faults;
    std::optional<double> speed;
    std::optional<std::uint64_t> seed;
    std::optional<UpdateFileRequest> updateFile;  // write it and end, serving nothing
    std::string language;                          // --lang
};

void DeclareOptions(CLI::App& app, Options& options) {
    using cmdline::ValueKind;
    CLI::Option* pty = cmdline::AddFlag(app, {"--pty", "", "create a pseudo-terminal (the default)"}, options.pty);
    CLI::Option* device = cmdline::AddValue(app, {"--device", "PATH", "serve on this serial device instead, set to --line"},
                                            options.device, cmdline::NonEmptyText("a device path"));
    pty->excludes(device);
    cmdline::AddValue(app,
                      {"--line", "LINE",
                       "default line of the controllers, BAUD,DATA,PARITY,STOP,FRAMING\n"
                       "(parity N/E/O, framing ASCII/RTU); default 9600,7,E,1,ASCII"},
                      options.line, cmdline::LineSettings());
    cmdline::AddValues(app,
                       {"--controller", "FAMILY@ADDR[:LINE]",
                        "a controller, e.g. rx2@1 or rx7@4:19200,8,N,1,RTU (families rx1, rx2,\n"
                        "rx5, rx7; addresses 1..247, each one once; LINE: its own line instead of\n"
                        "--line); may be given several times"},
                       options.controllers,
                       ValueKind<sim::ControllerEntry>{[](const std::string& text) { return sim::ParseControllerEntry(text); },
                                                       "FAMILY@ADDR[:LINE], e.g. rx2@1 or rx7@4:19200,8,N,1,RTU"},
                       kMaxAddress);
    cmdline::AddValue(app, {"--latency-ms", "N", "reply latency after a complete request, 0..10000 ms (default 5)"},
                      options.latencyMs, cmdline::WholeNumber(0, 10000, "a number of milliseconds"));
    cmdline::AddFlag(app,
                     {"--line-timing", "",
                      "with --pty, a reply leaves one character time per byte at the baud\n"
                      "rate (a serial device already paces its bytes); a request always\n"
                      "reaches the controllers only when it would have ended on the wire,\n"
                      "as no controller can answer sooner"},
                     options.lineTiming);
    cmdline::AddValues(app,
                       {"--fault", "ADDR:KIND[:RATE[:MS]][@SECONDS]",
                        "the controller at ADDR shows a fault on a share RATE (0..1, default 1)\n"
                        "of its requests; KIND is silence (no answer, nothing done), bad-check\n"
                        "(wrong LRC/CRC), exception (refusal, code 4), garbage (noise before the\n"
                        "reply), wrong-address (reply from ADDR + 1), truncated (half a reply),\n"
                        "slow (reply 3 s late), late (reply MS late, default 300) or duplicate\n"
                        "(the reply sent again MS after it, default 0, 5, 20 or 50 drawn each\n"
                        "time); @SECONDS: only from SECONDS after the start\n"
                        "on (3:silence@30: the controller at 3 falls silent for good after 30 s);\n"
                        "may be given several times"},
                       options.faults,
                       ValueKind<sim::FaultOption>{[](const std::string& text) { return sim::ParseFaultOption(text); },
                                                   "ADDR:KIND[:RATE[:MS]][@SECONDS], e.g. 3:silence, 2:bad-check:0.25, 3:silence@30 or "
                                                   "1:late:0.3:300 (kinds silence, bad-check, exception, garbage, wrong-address, "
                                                   "truncated, slow, late, duplicate)"},
                       std::numeric_limits<std::size_t>::max());
    cmdline::AddValue(app, {"--speed", "FACTOR", "the processes run FACTOR times faster than real time, 0.01..1000"},
                      options.speed,
                      cmdline::Decimal([](double f) { return f >= 0.01 && f <= 1000; }, "a factor 0.01..1000"));
    cmdline::AddValue(app, {"--seed", "N", "seed of the process noise and the fault draws (a session replays)"},
                      options.seed,
                      cmdline::WholeNumber<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max(), "a whole number"));
    cmdline::AddValue(app,
                      {"--write-update", "FAMILY:FILE",
                       "write a small update file for an RX2 or RX5 (4 KiB, leaving the\n"
                       "controller at version 3.45) to FILE and end, e.g. rx5:update.ku"},
                      options.updateFile,
                      cmdline::ValueKind<UpdateFileRequest>{ParseUpdateFileRequest, "FAMILY:FILE with FAMILY rx2 or rx5"});
    cmdline::AddLanguageOption(app, options.language);
}

// What holds between options: one controller per address, and faults only where a controller is.
void CheckTogether(const Options& options) {
    if (options.updateFile) {
        if (!options.controllers.empty()) throw cmdline::UsageError("--write-update serves no controller: leave out --controller");
        return;
    }
    if (options.controllers.empty()) throw cmdline::UsageError("--controller is required");
    std::map<int, const sim::ControllerEntry*> byAddress;
    for (const sim::ControllerEntry& c : options.controllers) {
        const auto [it, added] = byAddress.emplace(c.address, &c);
        if (!added) {
            throw cmdline::UsageError("--controller: two controllers at address " + std::to_string(c.address) + " (" +
                                      sim::FamilyName(it->second->family) + " and " + sim::FamilyName(c.family) + ")");
        }
    }
    for (const sim::FaultOption& f : options.faults) {
        if (byAddress.count(f.address) == 0)
            throw cmdline::UsageError("--fault names address " + std::to_string(f.address) + ", where no controller is");
    }
}

// The options; or, when the program ends here (help, version, refused arguments), its exit status.
std::variant<Options, int> ParseArguments(int argc, char** argv) {
    Options options;
    CLI::App app(kDescription, "korvan-sim");
    DeclareOptions(app, options);
    cmdline::Describe(app, {kSynopsis, kDetails, kExitStatus}, "korvan-sim " KORVAN_VERSION);
    try {
        app.parse(argc, argv);
        CheckTogether(options);
        cmdline::UseLanguage(options.language, "", std::cerr, "korvan-sim");
    } catch (const CLI::ParseError& stop) {
        return cmdline::Finish(app, stop, std::cout, std::cerr);
    }
    return options;
}

// Runs the bus on the loop: bytes in through feed(), replies out through `transmit` when due.
// Bytes that the pseudo-terminal hands over at once are given their wire time: each reaches the
// controllers when it would have ended at the PC's baud rate; with line timing each byte of a
// reply is written when it would have ended at the controller's too. The wire is timed in
// microseconds: a byte of 38400 baud lasts a quarter of a millisecond, and rounding each piece to
// the next whole millisecond would stretch every reply.
class BusDriver {
public:
    BusDriver(platform::PosixEventLoop& loop, sim::Bus& bus, bool lineTiming,
              std::function<void(const std::vector<std::uint8_t>&)> transmit)
        : loop_(loop), bus_(bus), lineTiming_(lineTiming), transmit_(std::move(transmit)) {}

    // A request reaches the controllers only when it would have ended on the wire, with or
    // without line timing: a pseudo-terminal hands it over at once, and an answer before its
    // end is one no controller could give (the PC rightly drops it).
    void feed(std::span<const std::uint8_t> bytes, const protocol::LineSettings& pc) {
        paced(bytes, protocol::characterTimeMs(pc), rxFreeAtUs_, [this, pc](std::vector<std::uint8_t> piece, std::int64_t endedAtUs) {
            // The bus takes this loop's stamps by the whole ms (its default stamp step): a request
            // has ended by the next one, never before.
            bus_.receive(piece, pc, (endedAtUs + 999) / 1000 * 1000);
            reschedule();
        });
    }

private:
    void reschedule() {
        loop_.cancel(deadline_);
        deadline_ = 0;
        if (const auto dueUs = bus_.nextDeadlineUs()) {
            deadline_ = loop_.scheduleAtUs(std::max(*dueUs, loop_.nowUs()), [this] {
                deadline_ = 0;
                for (const auto& tx : bus_.advance(loop_.nowUs())) send(tx);
                reschedule();
            });
        }
    }

    void send(const sim::Transmission& tx) {
        if (!lineTiming_) {
            transmit_(tx.bytes);
            return;
        }
        paced(tx.bytes, protocol::characterTimeMs(tx.line), txFreeAtUs_,
              [this](std::vector<std::uint8_t> piece, std::int64_t) { transmit_(piece); });
    }

    // Hands `bytes` on in pieces, each when its last byte has ended on a wire that is free from
    // `freeAtUs` on (bytes ending within the same millisecond go together).
    void paced(std::span<const std::uint8_t> bytes, double charMs, double& freeAtUs,
               std::function<void(std::vector<std::uint8_t>, std::int64_t)> deliver) {
        const double charUs = charMs * 1000.0;
        const double start = std::max(static_cast<double>(loop_.nowUs()), freeAtUs);
        freeAtUs = start + static_cast<double>(bytes.size()) * charUs;
        auto endedBy = [&](std::size_t n) { return static_cast<std::int64_t>(std::ceil(start + n * charUs - 1e-6)); };
        auto sameMs = [](std::int64_t a, std::int64_t b) { return (a + 999) / 1000 == (b + 999) / 1000; };
        std::size_t i = 0;
        while (i < bytes.size()) {
            std::size_t j = i + 1;
            while (j < bytes.size() && sameMs(endedBy(j + 1), endedBy(i + 1))) ++j;
            const std::int64_t at = endedBy(j);
            std::vector<std::uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(j));
            loop_.scheduleAtUs(at, [deliver, piece = std::move(piece), at]() mutable { deliver(std::move(piece), at); });
            i = j;
        }
    }

    platform::PosixEventLoop& loop_;
    sim::Bus& bus_;
    bool lineTiming_;
    std::function<void(const std::vector<std::uint8_t>&)> transmit_;
    serial::TimerId deadline_ = 0;
    double rxFreeAtUs_ = 0;
    double txFreeAtUs_ = 0;
};

void printDevice(const std::string& path) {
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
}

int servePty(platform::PosixEventLoop& loop, sim::Bus& bus, bool lineTiming) {
    std::string error;
    auto pty = platform::PseudoTerminal::Create(error);
    if (!pty) {
        std::fprintf(stderr, "korvan-sim: %s\n", error.c_str());
        return 1;
    }
    bus.setLineComparison(platform::PtyLineMatches);
    const int master = pty->masterFd();
    BusDriver driver(loop, bus, lineTiming, [master](const std::vector<std::uint8_t>& bytes) {
        // Nobody reading and the pty full: the bytes are lost, as on a line nobody listens to.
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) done += static_cast<std::size_t>(n);
            else if (!(n < 0 && errno == EINTR)) break;
        }
    });
    int status = 0;
    loop.watchReadable(master, [&](short) {
        std::uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                // The PC may change its settings between requests: read them with every chunk.
                driver.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), pty->pcLineSettings());
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            std::fprintf(stderr, "korvan-sim: the pseudo-terminal failed: %s\n",
                         n == 0 ? "hung up" : std::strerror(errno));
            status = 1;
            loop.quit();
            return;
        }
    });
    printDevice(pty->slavePath());
    loop.run();
    return status;
}

int serveDevice(platform::PosixEventLoop& loop, sim::Bus& bus, const std::string& path,
                const protocol::LineSettings& line) {
    platform::TermiosSerialPort port(loop, path);
    port.setLineSettings(line);
    if (const auto opened = port.open(); !opened.ok) {
        std::fprintf(stderr, "korvan-sim: %s\n", opened.message.c_str());
        return 1;
    }
    BusDriver driver(loop, bus, false, [&port](const std::vector<std::uint8_t>& bytes) { port.send(bytes); });
    port.setEvents({[&](std::size_t) {
                        const auto bytes = port.readAll();
                        driver.feed(bytes, port.lineSettings());
                    },
                    {}, {}});
    // A device that fails while open does not call back; look for it now and then.
    int status = 0;
    serial::IntervalTimer watchdog(loop, [&] {
        if (!port.lastError().empty()) {
            std::fprintf(stderr, "korvan-sim: %s\n", port.lastError().c_str());
            status = 1;
            loop.quit();
        }
    });
    watchdog.setInterval(200);
    watchdog.setEnabled(true);
    printDevice(path);
    loop.run();
    return status;
}

// The sample update file, whole or not at all.
int WriteUpdateFile(const UpdateFileRequest& request) {
    const std::vector<std::uint8_t> bytes = *sim::SampleUpdateFile(request.family);
    if (const std::optional<std::string> error = files::SaveWholeFile(request.path, bytes)) {
        std::fprintf(stderr, "korvan-sim: %s\n", text::EscapeText(*error).c_str());
        return 1;
    }
    std::printf("%s: %s update, %zu bytes\n", text::EscapeText(request.path).c_str(), sim::FamilyName(request.family), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::variant<Options, int> parsed = ParseArguments(argc, argv);
    if (const int* exitStatus = std::get_if<int>(&parsed)) return *exitStatus;
    const Options& options = std::get<Options>(parsed);
    if (options.updateFile) return WriteUpdateFile(*options.updateFile);
    ::signal(SIGPIPE, SIG_IGN);

    platform::PosixEventLoop loop;
    if (!loop.catchTerminationSignals()) {
        std::fprintf(stderr, "korvan-sim: cannot install the signal handlers: %s\n", std::strerror(errno));
        return 1;
    }
    sim::Bus bus(options.line);
    for (const auto& controller : options.controllers) bus.add(controller);
    if (options.latencyMs) bus.setReplyLatencyMs(*options.latencyMs);
    if (options.speed) bus.setProcessSpeed(*options.speed);
    if (options.seed) bus.setSeed(*options.seed);
    // A fault's start is counted from now, on the bus clock (the loop's).
    for (const auto& f : options.faults) {
        sim::Fault fault = f.fault;
        fault.fromMs += loop.nowMs();
        bus.find(f.address)->addFault(fault);
    }

    if (options.device) return serveDevice(loop, bus, *options.device, options.line.line);
    return servePty(loop, bus, options.lineTiming);
}
