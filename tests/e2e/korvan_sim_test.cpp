// korvan-sim as a separate process on a pseudo-terminal, driven by mbpoll (libmodbus, RTU only)
// and by our own termios port (ASCII). Every wait is bounded; the simulator is always killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "posix/event_loop.hpp"
#include "posix/termios_serial_port.hpp"
#include "support/process.hpp"
#include "support/sim_process.hpp"
#include "protocol/frame.hpp"

namespace korvan::e2e {
namespace {

using testing::ChildProcess;
using testing::KorvanSim;
using testing::RunResult;
using testing::RunToEnd;

// Bound in milliseconds on each mbpoll or korvan-sim run through RunToEnd.
constexpr std::int64_t kToolMs = 5000;

// mbpoll, RTU, 8 data bits, 1 stop bit, PDU addressing (-0), one poll (-1); values to write
// follow the device.
RunResult Mbpoll(const std::string& device, int address, int baud, const std::string& parity,
                 std::vector<std::string> extra, std::vector<std::string> writeValues = {}) {
    // With -0 the number given to -r is the register sent on the wire, so -r 18177 reaches
    // register 0x4701. The -o 0.4 gives mbpoll a 0.4 s reply time-out, which keeps the cases that
    // expect silence short.
    std::vector<std::string> argv = {"mbpoll", "-m", "rtu", "-a", std::to_string(address), "-b", std::to_string(baud),
                                     "-P", parity, "-d", "8", "-s", "1", "-1", "-0", "-o", "0.4"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The device comes after all options and before any values to write.
    argv.push_back(device);
    argv.insert(argv.end(), writeValues.begin(), writeValues.end());
    return RunToEnd(argv, kToolMs);
}

// "[18177]: \t1000" lines of mbpoll's output.
std::map<int, int> RegisterValues(const std::string& out) {
    std::map<int, int> values;
    // Matches each "[register]: value" pair anywhere in the output. A register seen twice keeps
    // its last value, and output with no such pair gives an empty map.
    static const std::regex line(R"(\[(\d+)\]:\s+(-?\d+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        values[std::stoi((*it)[1])] = std::stoi((*it)[2]);
    }
    return values;
}

// 0x4701 is 18177 in decimal, the number mbpoll prints and the one passed to -r.
constexpr int kSetValue = 0x4701;

TEST(KorvanSimWithMbpoll, ReadsWritesAndReadsBackInRtu) {
    KorvanSim sim({"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1"});
    // rfind at position 0 is a starts-with test: the simulator must have opened a pseudo-terminal
    // under /dev/pts/.
    ASSERT_EQ(sim.device().rfind("/dev/pts/", 0), 0u) << sim.device() << sim.process().err();

    // Reads two registers starting at 0x4701; only the value of the first is used afterwards.
    auto read = Mbpoll(sim.device(), 1, 9600, "none", {"-r", std::to_string(kSetValue), "-c", "2"});
    ASSERT_EQ(read.exitCode, 0) << read.out << read.err;
    const auto before = RegisterValues(read.out);
    ASSERT_EQ(before.size(), 2u) << read.out;
    ASSERT_TRUE(before.count(kSetValue));

    // Writing a value that differs from the current one lets the read-back prove the write: a
    // current 1234 gives 1235, anything else gives 1234.
    const int value = before.at(kSetValue) == 1234 ? 1235 : 1234;
    auto write = Mbpoll(sim.device(), 1, 9600, "none", {"-v", "-r", std::to_string(kSetValue)}, {std::to_string(value)});
    ASSERT_EQ(write.exitCode, 0) << write.out << write.err;
    // -v makes mbpoll print the frame bytes. Station 01, function 06 and register 47 01 show the
    // write went out as one Modbus write-single-register request.
    EXPECT_NE((write.out + write.err).find("[01][06][47][01]"), std::string::npos) << "not a single-register write";
    EXPECT_NE(write.out.find("Written 1 references."), std::string::npos) << write.out;

    read = Mbpoll(sim.device(), 1, 9600, "none", {"-r", std::to_string(kSetValue)});
    ASSERT_EQ(read.exitCode, 0) << read.out << read.err;
    // The read-back must hold exactly that one register, with the new value.
    EXPECT_EQ(RegisterValues(read.out), (std::map<int, int>{{kSetValue, value}}));
}

TEST(KorvanSimWithMbpoll, EachControllerAnswersOnlyOnItsOwnLine) {
    // The rx7 at address 4 has its own line at 19200 baud while the shared line is 9600. So a
    // controller answers only when both the address and the line settings match.
    KorvanSim sim({"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1", "--controller",
                   "rx7@4:19200,8,N,1,RTU"});
    ASSERT_FALSE(sim.device().empty()) << sim.process().err();
    struct Case {
        int address, baud;
        const char* parity;
        bool answers;
    } cases[] = {
        {1, 9600, "none", true},  {1, 19200, "none", false}, {1, 9600, "odd", false},
        {4, 19200, "none", true}, {4, 9600, "none", false},
        {1, 9600, "none", true},  // the failed tries left nothing behind that spoils the next one
    };
    for (const auto& c : cases) {
        const auto r = Mbpoll(sim.device(), c.address, c.baud, c.parity, {"-r", std::to_string(kSetValue)});
        SCOPED_TRACE(::testing::Message() << "address " << c.address << " at " << c.baud << " parity " << c.parity);
        // An empty exitCode means mbpoll did not end within the bound; stopping here keeps the
        // checks below from dereferencing it.
        ASSERT_TRUE(r.exitCode.has_value()) << "mbpoll did not end";
        // The test takes exit status 0 as the sign that a reply came, and any other status as
        // silence.
        EXPECT_EQ(*r.exitCode == 0, c.answers) << r.out << r.err;
        EXPECT_EQ(RegisterValues(r.out).count(kSetValue), c.answers ? 1u : 0u) << r.out;
    }
}

// The PC side is our own termios port, in ASCII at 7 data bits and even parity: settings a pty
// cannot carry, so opening must cope with them, and the simulator must still answer.
TEST(KorvanSimWithTermiosPort, AsciiRequestIsAnsweredAndOddParityIsNot) {
    KorvanSim sim({"--controller", "rx5@7"});  // the default line: 9600,7,E,1,ASCII
    ASSERT_FALSE(sim.device().empty()) << sim.process().err();

    platform::PosixEventLoop loop;
    platform::TermiosSerialPort port(loop, sim.device());
    std::vector<std::uint8_t> received;
    // The first callback drains everything readable into received each time bytes arrive; the
    // other two are left empty.
    port.setEvents({[&](std::size_t) {
                        const auto bytes = port.readAll();
                        received.insert(received.end(), bytes.begin(), bytes.end());
                    },
                    {}, {}});
    // The line settings are given before open, so the port opens at 9600 baud, 7 data bits, even
    // parity and 1 stop bit.
    port.setLineSettings({9600, 7, protocol::Parity::Even, 1});
    const auto opened = port.open();
    ASSERT_TRUE(opened.ok) << opened.message;

    // Station 7, function 03, one register at 0x4701, framed as ASCII. The same request bytes are
    // sent again later under odd parity.
    const auto request = protocol::BuildAsciiRequest(protocol::RequestBody(7, 0x03, kSetValue, 1));
    port.send(request);
    // Runs the event loop until received holds a complete ASCII frame, for at most 3000 ms.
    ASSERT_TRUE(loop.runUntil([&] { return protocol::AsciiChunkCompletes(received); }, 3000));
    const auto reply = protocol::DecodeAsciiReply(received);
    ASSERT_EQ(reply.check, protocol::FrameCheck::Intact);
    ASSERT_GE(reply.bytes.size(), 5u);
    EXPECT_EQ(reply.bytes[0], 7);
    EXPECT_EQ(reply.bytes[1], 0x03);
    // A read of one register is answered with a byte count of 2, after the address and function
    // bytes.
    EXPECT_EQ(reply.bytes[2], 2);

    received.clear();
    // Odd parity is applied to the port that is already open, without reopening it. The simulator,
    // set to even parity, must then ignore the request.
    port.setLineSettings({9600, 7, protocol::Parity::Odd, 1});
    port.send(request);
    // The result is not checked: waiting the full 400 ms with nothing received is the expected
    // outcome.
    loop.runUntil([&] { return !received.empty(); }, 400);
    EXPECT_TRUE(received.empty());
    // An empty lastError shows the silence came from the simulator, not from the port failing to
    // take the new settings.
    EXPECT_TRUE(port.lastError().empty()) << port.lastError();
}

TEST(KorvanSimWithTermiosPort, SimulatorGoneIsReportedAsADeviceFailure) {
    KorvanSim sim({"--controller", "rx2@1"});
    ASSERT_FALSE(sim.device().empty()) << sim.process().err();
    platform::PosixEventLoop loop;
    platform::TermiosSerialPort port(loop, sim.device());
    ASSERT_TRUE(port.open().ok);

    // SIGKILL ends the simulator at once, so the port sees its device vanish.
    sim.process().signal(SIGKILL);
    ASSERT_TRUE(sim.process().waitExit(2000).has_value());
    // The failure is only noticed while the event loop runs, so the loop is driven until lastError
    // is set or 2000 ms pass.
    EXPECT_TRUE(loop.runUntil([&] { return !port.lastError().empty(); }, 2000));
    EXPECT_NE(port.lastError().find(sim.device()), std::string::npos) << port.lastError();
    // After the failure the port must no longer hold the device.
    EXPECT_FALSE(port.deviceHeld());
}

// --device: the simulator serves a serial device set to --line, here one end of a socat pair of
// pseudo-terminals; the PC side is the other end. A controller on another line cannot hear.
TEST(KorvanSimOnADevice, ServesTheDeviceAtItsLine) {
    char dir[] = "/tmp/korvan-e2e-XXXXXX";
    // mkdtemp replaces the XXXXXX in dir in place, so dir then holds the created directory's path.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string simEnd = std::string(dir) + "/sim", pcEnd = std::string(dir) + "/pc";
    // Removes the temporary directory when the test leaves, also on an early return from a failed
    // ASSERT.
    struct RemoveDir {
        std::string path;
        ~RemoveDir() { std::filesystem::remove_all(path); }
    } removeDir{dir};
    {
        // Declared in an inner block, so the socat object ends before removeDir removes the
        // directory.
        ChildProcess socat({"socat", "pty,raw,echo=0,link=" + simEnd, "pty,raw,echo=0,link=" + pcEnd});
        const auto ready = [&] { return ::access(simEnd.c_str(), F_OK) == 0 && ::access(pcEnd.c_str(), F_OK) == 0; };
        // Polls every 10 ms, up to 300 times (about 3 s), for both links that socat creates.
        for (int i = 0; i < 300 && !ready(); ++i) {
            timespec pause{0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        ASSERT_TRUE(ready()) << socat.err();

        KorvanSim sim({"--device", simEnd, "--line", "9600,8,N,1,RTU", "--controller", "rx2@1", "--controller",
                       "rx7@4:19200,8,N,1,RTU"});
        // With --device the simulator reports the path it was given instead of a new
        // pseudo-terminal.
        ASSERT_EQ(sim.device(), simEnd) << sim.process().err();

        auto r = Mbpoll(pcEnd, 1, 9600, "none", {"-r", std::to_string(kSetValue)});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(RegisterValues(r.out).count(kSetValue), 1u) << r.out;
        // Address 4 is asked at 9600 baud while its controller is on 19200, so nothing answers and
        // no register value is printed.
        r = Mbpoll(pcEnd, 4, 9600, "none", {"-r", std::to_string(kSetValue)});
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_TRUE(RegisterValues(r.out).empty()) << r.out;
        socat.signal(SIGTERM);  // lets socat remove its links
        // Waits at most 2000 ms for socat to end; its status is not checked.
        socat.waitExit(2000);
    }
}

TEST(KorvanSim, EndsWithZeroOnSigintAndSigterm) {
    for (int signo : {SIGINT, SIGTERM}) {
        // A new simulator for each signal, since the previous one has ended.
        KorvanSim sim({"--pty", "--controller", "rx1@2"});
        ASSERT_FALSE(sim.device().empty()) << sim.process().err();
        sim.process().signal(signo);
        EXPECT_EQ(sim.process().waitExit(3000), 0) << "signal " << signo << ": " << sim.process().err();
    }
}

// Each case misuses one option or leaves out a required one. The simulator must exit 2, name the
// offending argument on standard error, and print nothing on standard output.
TEST(KorvanSim, BadArgumentsExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{}, "--controller"},
        {{"--controller", "rx9@1"}, "rx9@1"},
        {{"--controller", "rx2@248"}, "rx2@248"},
        {{"--controller", "rx2@1", "--line", "9600,9,E,1,ASCII"}, "--line"},
        {{"--controller", "rx2@1", "--latency-ms", "-1"}, "--latency-ms"},
        {{"--controller", "rx2@1", "--pty", "--device", "/dev/null"}, "--device"},
        {{"--controller", "rx2@1", "--bogus"}, "--bogus"},
        {{"--write-update", "rx7:u.ku"}, "rx7:u.ku"},  // an RX7 takes no update file
        {{"--write-update", "rx5:"}, "rx5:"},
        {{"--write-update", "rx5:u.ku", "--controller", "rx5@1"}, "--controller"},
    };
    for (auto& c : cases) {
        std::vector<std::string> argv = c.args;
        // The simulator's path is put in front of each case's arguments, so the empty case runs it
        // with no options at all.
        argv.insert(argv.begin(), KORVAN_SIM_PATH);
        const auto r = RunToEnd(argv, kToolMs);
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // --help alone must succeed: exit 0 with the usage on standard output.
    const auto help = RunToEnd({KORVAN_SIM_PATH, "--help"}, kToolMs);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: korvan-sim"), std::string::npos);
}

}  // namespace
}  // namespace korvan::e2e
