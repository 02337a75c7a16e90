// korvan-sim: simulated Korvan controllers on a pseudo-terminal (or a serial device), so that the
// real serial path of korvan, korvan-cli or any Modbus master can be driven end to end.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/event_loop.hpp"
#include "posix/pty.hpp"
#include "posix/termios_serial_port.hpp"
#include "serial/line_settings.hpp"
#include "sim/bus.hpp"
#include "sim/controller.hpp"
#include "sim/faults.hpp"

namespace {

using namespace korvan;

constexpr const char* kUsage =
    "usage: korvan-sim [--pty | --device PATH] [--line LINE] --controller SPEC [--controller SPEC ...]\n"
    "                  [--latency-ms N] [--line-timing] [--fault ADDR:KIND[:RATE] ...] [--speed FACTOR]\n"
    "                  [--seed N] [--help]\n"
    "\n"
    "Serves simulated Korvan controllers until SIGINT or SIGTERM. The first line of standard\n"
    "output is the device to open (with --pty, the new pseudo-terminal's path).\n"
    "\n"
    "  --pty              create a pseudo-terminal (the default)\n"
    "  --device PATH      serve on this serial device instead, set to --line\n"
    "  --line LINE        default line of the controllers, BAUD,DATA,PARITY,STOP,FRAMING\n"
    "                     (parity N/E/O, framing ASCII/RTU); default 9600,7,E,1,ASCII\n"
    "  --controller SPEC  FAMILY@ADDRESS[:LINE], e.g. rx2@1 or rx7@4:19200,8,N,1,RTU\n"
    "                     (families rx1, rx2, rx5, rx7; addresses 1..247)\n"
    "  --latency-ms N     reply latency after a complete request, 0..10000 ms (default 5)\n"
    "  --line-timing      with --pty, bytes take their time on the wire at the baud rate: a\n"
    "                     request arrives, and a reply leaves, one character time per byte\n"
    "                     (a serial device already paces its bytes)\n"
    "  --fault ADDR:KIND[:RATE]\n"
    "                     the controller at ADDR shows a fault on a share RATE (0..1, default 1)\n"
    "                     of its requests; KIND is silence (no answer, nothing done), bad-check\n"
    "                     (wrong LRC/CRC), exception (refusal, code 4), garbage (noise before the\n"
    "                     reply), wrong-address (reply from ADDR + 1), truncated (half a reply)\n"
    "                     or slow (reply 3 s late); may be given several times\n"
    "  --speed FACTOR     the processes run FACTOR times faster than real time, 0.01..1000\n"
    "  --seed N           seed of the process noise and the fault draws (a session replays)\n"
    "\n"
    "A pseudo-terminal carries only the baud rate and the odd-parity flag the PC sets, so with\n"
    "--pty a controller answers when those two match its own line; data bits, and even against\n"
    "no parity, cannot be told apart there.\n";

struct Options {
    std::optional<std::string> device;  // none: a pseudo-terminal
    serial::LineConfig line = *serial::parseLineConfig("9600,7,E,1,ASCII");
    std::vector<sim::ControllerEntry> controllers;
    std::optional<int> latencyMs;
    bool lineTiming = false;
    std::vector<sim::FaultOption> faults;
    std::optional<double> speed;
    std::optional<std::uint64_t> seed;
    bool help = false;
};

struct ParseError {
    std::string message;
};

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseDouble(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = copy.empty() ? 0.0 : std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Accepts "--name value" and "--name=value".
std::optional<ParseError> parseArguments(int argc, char** argv, Options& options) {
    bool pty = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 < argc) return std::string_view(argv[++i]);
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--pty") {
            pty = true;
        } else if (arg == "--device") {
            const auto v = value();
            if (!v || v->empty()) return ParseError{"--device needs a path"};
            options.device = std::string(*v);
        } else if (arg == "--line") {
            const auto v = value();
            const auto line = v ? serial::parseLineConfig(*v) : std::nullopt;
            if (!line) return ParseError{"--line needs BAUD,DATA,PARITY,STOP,FRAMING, e.g. 9600,7,E,1,ASCII"};
            options.line = *line;
        } else if (arg == "--controller") {
            const auto v = value();
            const auto controller = v ? sim::ParseControllerEntry(*v) : std::nullopt;
            if (!controller) {
                return ParseError{"--controller needs FAMILY@ADDRESS[:LINE], e.g. rx2@1 or rx7@4:19200,8,N,1,RTU" +
                                  (v ? " (got \"" + std::string(*v) + "\")" : std::string())};
            }
            options.controllers.push_back(*controller);
        } else if (arg == "--latency-ms") {
            const auto v = value();
            const auto ms = v ? parseInt(*v) : std::nullopt;
            if (!ms || *ms < 0 || *ms > 10000) return ParseError{"--latency-ms needs a number of milliseconds, 0..10000"};
            options.latencyMs = *ms;
        } else if (arg == "--line-timing") {
            options.lineTiming = true;
        } else if (arg == "--fault") {
            const auto v = value();
            const auto fault = v ? sim::ParseFaultOption(*v) : std::nullopt;
            if (!fault) {
                return ParseError{"--fault needs ADDR:KIND[:RATE], e.g. 3:silence or 2:bad-check:0.25 (kinds silence, "
                                  "bad-check, exception, garbage, wrong-address, truncated, slow)"};
            }
            options.faults.push_back(*fault);
        } else if (arg == "--speed") {
            const auto v = value();
            const auto factor = v ? parseDouble(*v) : std::nullopt;
            if (!factor || *factor < 0.01 || *factor > 1000) return ParseError{"--speed needs a factor, 0.01..1000"};
            options.speed = *factor;
        } else if (arg == "--seed") {
            const auto v = value();
            std::uint64_t seed = 0;
            const bool ok = v && !v->empty() &&
                            std::from_chars(v->data(), v->data() + v->size(), seed).ptr == v->data() + v->size();
            if (!ok) return ParseError{"--seed needs a whole number"};
            options.seed = seed;
        } else {
            return ParseError{"unknown argument \"" + std::string(argv[i]) + "\""};
        }
    }
    if (options.help) return std::nullopt;
    if (pty && options.device) return ParseError{"give either --pty or --device, not both"};
    if (options.controllers.empty()) return ParseError{"no controller: give at least one --controller"};
    for (const auto& f : options.faults) {
        const bool known = std::any_of(options.controllers.begin(), options.controllers.end(),
                                       [&f](const sim::ControllerEntry& c) { return c.address == f.address; });
        if (!known) return ParseError{"--fault names address " + std::to_string(f.address) + ", where no controller is"};
    }
    return std::nullopt;
}

// Runs the bus on the loop: bytes in through feed(), replies out through `transmit` when due.
// With line timing, bytes that the pseudo-terminal hands over at once are given their wire time:
// each reaches the controllers when it would have ended at the PC's baud rate, and each byte of a
// reply is written when it would have ended at the controller's.
class BusDriver {
public:
    BusDriver(platform::PosixEventLoop& loop, sim::Bus& bus, bool lineTiming,
              std::function<void(const std::vector<std::uint8_t>&)> transmit)
        : loop_(loop), bus_(bus), lineTiming_(lineTiming), transmit_(std::move(transmit)) {}

    void feed(std::span<const std::uint8_t> bytes, const serial::LineSettings& pc) {
        if (!lineTiming_) {
            bus_.receive(bytes, pc, loop_.nowMs());
            reschedule();
            return;
        }
        paced(bytes, serial::characterTimeMs(pc), rxFreeAtMs_,
              [this, pc](std::vector<std::uint8_t> piece, std::int64_t endedAt) {
                  bus_.receive(piece, pc, endedAt);
                  reschedule();
              });
    }

private:
    void reschedule() {
        loop_.cancel(deadline_);
        deadline_ = 0;
        if (const auto due = bus_.nextDeadline()) {
            deadline_ = loop_.schedule(std::max<std::int64_t>(0, *due - loop_.nowMs()), [this] {
                deadline_ = 0;
                for (const auto& tx : bus_.advance(loop_.nowMs())) send(tx);
                reschedule();
            });
        }
    }

    void send(const sim::Transmission& tx) {
        if (!lineTiming_) {
            transmit_(tx.bytes);
            return;
        }
        paced(tx.bytes, serial::characterTimeMs(tx.line), txFreeAtMs_,
              [this](std::vector<std::uint8_t> piece, std::int64_t) { transmit_(piece); });
    }

    // Hands `bytes` on in pieces, each when its last byte has ended on a wire that is free from
    // `freeAtMs` on (bytes ending within the same ms go together).
    void paced(std::span<const std::uint8_t> bytes, double charMs, double& freeAtMs,
               std::function<void(std::vector<std::uint8_t>, std::int64_t)> deliver) {
        const double start = std::max(static_cast<double>(loop_.nowMs()), freeAtMs);
        freeAtMs = start + static_cast<double>(bytes.size()) * charMs;
        auto endedBy = [&](std::size_t n) { return static_cast<std::int64_t>(std::ceil(start + n * charMs - 1e-9)); };
        std::size_t i = 0;
        while (i < bytes.size()) {
            const std::int64_t at = endedBy(i + 1);
            std::size_t j = i + 1;
            while (j < bytes.size() && endedBy(j + 1) == at) ++j;
            std::vector<std::uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(j));
            loop_.schedule(std::max<std::int64_t>(0, at - loop_.nowMs()),
                           [deliver, piece = std::move(piece), at]() mutable { deliver(std::move(piece), at); });
            i = j;
        }
    }

    platform::PosixEventLoop& loop_;
    sim::Bus& bus_;
    bool lineTiming_;
    std::function<void(const std::vector<std::uint8_t>&)> transmit_;
    serial::TimerId deadline_ = 0;
    double rxFreeAtMs_ = 0;
    double txFreeAtMs_ = 0;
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
                const serial::LineSettings& line) {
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
                    {}});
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

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto error = parseArguments(argc, argv, options)) {
        std::fprintf(stderr, "korvan-sim: %s\n\n%s", error->message.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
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
    for (const auto& f : options.faults) bus.find(f.address)->addFault(f.fault);

    if (options.device) return serveDevice(loop, bus, *options.device, options.line.line);
    return servePty(loop, bus, options.lineTiming);
}
