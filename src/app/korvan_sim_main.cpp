// korvan-sim: simulated Korvan controllers on a pseudo-terminal (or a serial device), so that the
// real serial path of korvan, korvan-cli or any Modbus master can be driven end to end.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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

namespace {

using namespace korvan;

constexpr const char* kUsage =
    "usage: korvan-sim [--pty | --device PATH] [--line LINE] --controller SPEC [--controller SPEC ...]\n"
    "                  [--latency-ms N] [--help]\n"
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
    "\n"
    "A pseudo-terminal carries only the baud rate and the odd-parity flag the PC sets, so with\n"
    "--pty a controller answers when those two match its own line; data bits, and even against\n"
    "no parity, cannot be told apart there.\n";

struct Options {
    std::optional<std::string> device;  // none: a pseudo-terminal
    serial::LineConfig line = *serial::parseLineConfig("9600,7,E,1,ASCII");
    std::vector<sim::ControllerSpec> controllers;
    std::optional<int> latencyMs;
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
            const auto spec = v ? sim::ParseControllerSpec(*v) : std::nullopt;
            if (!spec) {
                return ParseError{"--controller needs FAMILY@ADDRESS[:LINE], e.g. rx2@1 or rx7@4:19200,8,N,1,RTU" +
                                  (v ? " (got \"" + std::string(*v) + "\")" : std::string())};
            }
            options.controllers.push_back(*spec);
        } else if (arg == "--latency-ms") {
            const auto v = value();
            const auto ms = v ? parseInt(*v) : std::nullopt;
            if (!ms || *ms < 0 || *ms > 10000) return ParseError{"--latency-ms needs a number of milliseconds, 0..10000"};
            options.latencyMs = *ms;
        } else {
            return ParseError{"unknown argument \"" + std::string(argv[i]) + "\""};
        }
    }
    if (options.help) return std::nullopt;
    if (pty && options.device) return ParseError{"give either --pty or --device, not both"};
    if (options.controllers.empty()) return ParseError{"no controller: give at least one --controller"};
    return std::nullopt;
}

// Runs the bus on the loop: bytes in through feed(), replies out through `transmit` when due.
class BusDriver {
public:
    BusDriver(platform::PosixEventLoop& loop, sim::Bus& bus,
              std::function<void(const std::vector<std::uint8_t>&)> transmit)
        : loop_(loop), bus_(bus), transmit_(std::move(transmit)) {}

    void feed(std::span<const std::uint8_t> bytes, const serial::LineSettings& pc) {
        bus_.receive(bytes, pc, loop_.nowMs());
        reschedule();
    }

private:
    void reschedule() {
        loop_.cancel(deadline_);
        deadline_ = 0;
        if (const auto due = bus_.nextDeadline()) {
            deadline_ = loop_.schedule(*due - loop_.nowMs(), [this] {
                deadline_ = 0;
                for (const auto& tx : bus_.advance(loop_.nowMs())) transmit_(tx.bytes);
                reschedule();
            });
        }
    }

    platform::PosixEventLoop& loop_;
    sim::Bus& bus_;
    std::function<void(const std::vector<std::uint8_t>&)> transmit_;
    serial::TimerId deadline_ = 0;
};

void printDevice(const std::string& path) {
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
}

int servePty(platform::PosixEventLoop& loop, sim::Bus& bus) {
    std::string error;
    auto pty = platform::PseudoTerminal::Create(error);
    if (!pty) {
        std::fprintf(stderr, "korvan-sim: %s\n", error.c_str());
        return 1;
    }
    bus.setLineComparison(platform::PtyLineMatches);
    const int master = pty->masterFd();
    BusDriver driver(loop, bus, [master](const std::vector<std::uint8_t>& bytes) {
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
    BusDriver driver(loop, bus, [&port](const std::vector<std::uint8_t>& bytes) { port.send(bytes); });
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
    for (const auto& spec : options.controllers) bus.add(spec);
    if (options.latencyMs) bus.setReplyLatencyMs(*options.latencyMs);

    if (options.device) return serveDevice(loop, bus, *options.device, options.line.line);
    return servePty(loop, bus);
}
