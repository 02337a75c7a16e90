// The command lines of korvan-cli, korvan-sim and korvan as separate processes: --version, faults
// that the option parser finds (exit 2, the reason in one line), help winning over faults, and
// the simulator's refusals. Every run is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

// Bound in milliseconds on each program run through RunToEnd.
constexpr std::int64_t kRunMs = 8000;

// The name a program prints for itself, and the path it is run from.
struct Program {
    const char* name;
    const char* path;
};

// korvan-cli and korvan-sim are always listed; korvan is added only when KORVAN_GUI_PATH is
// defined for the build.
std::vector<Program> Programs() {
    std::vector<Program> programs = {{"korvan-cli", KORVAN_CLI_PATH}, {"korvan-sim", KORVAN_SIM_PATH}};
#ifdef KORVAN_GUI_PATH
    programs.push_back({"korvan", KORVAN_GUI_PATH});
#endif
    return programs;
}

// No display and no usable Qt platform: a program that needed one to answer would fail here.
RunResult RunWithoutDisplay(const Program& program, const char* option) {
    // env -u removes DISPLAY and WAYLAND_DISPLAY, and QT_QPA_PLATFORM names a platform that does
    // not exist. env then runs the program with the one option.
    return RunToEnd({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=no-such-platform", program.path,
                     option},
                    kRunMs);
}

TEST(ProgramVersion, EveryProgramPrintsItsNameAndTheProjectVersionWithoutADisplay) {
    // KORVAN_VERSION must be three numbers joined by dots before any program's output is compared
    // with it.
    ASSERT_TRUE(std::regex_match(KORVAN_VERSION, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << KORVAN_VERSION;
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        const RunResult r = RunWithoutDisplay(program, "--version");
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        // The whole of standard output must be exactly the name, one space, the version and a
        // newline.
        EXPECT_EQ(r.out, std::string(program.name) + " " + KORVAN_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(ProgramHelp, EveryProgramPrintsItsUsageWithoutADisplay) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        const RunResult r = RunWithoutDisplay(program, "--help");
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        // The usage must begin the output, with either case for its first letter, and be followed
        // by the program's name and a space.
        EXPECT_TRUE(std::regex_search(r.out, std::regex(std::string("^[Uu]sage: ") + program.name + " "))) << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// ---- faults the parser finds -----------------------------------------------------------------------

struct BadCase {
    // Suffix of the test name: the generator in INSTANTIATE_TEST_SUITE_P uses it as the parameter
    // name, so it must stay unique and contain only letters, digits and underscores.
    const char* name;
    const char* program;  // KORVAN_CLI_PATH or KORVAN_SIM_PATH
    std::vector<std::string> args;
    // Text that must appear somewhere on standard error, usually the option at fault, often with
    // its quoted value.
    const char* errMentions;
    const char* usageOf;  // the command that names the reason
};

// Lets googletest print a case by its name in failure messages instead of a dump of its bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadArguments : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, ExitTwoWithTheReasonInOneLineAndNothingElse) {
    const BadCase& c = GetParam();
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), c.program);
    const RunResult r = RunToEnd(argv, kRunMs);
    ASSERT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errMentions), std::string::npos) << r.err;
    // One line, named by the command concerned, that says where the help is.
    EXPECT_EQ(r.err.rfind(std::string(c.usageOf) + ": ", 0), 0u) << r.err;
    // Together with the starts-with check above, the message runs from "<command>: " to "(see
    // <command> --help)" followed by its newline.
    EXPECT_NE(r.err.find(std::string("(see ") + c.usageOf + " --help)\n"), std::string::npos) << r.err;
    // Exactly one newline on standard error means a single line, with nothing printed after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Base command lines that run as they stand on the demo line. Each case appends through With the
// one fault it tests.
const std::vector<std::string> kMonitorDemo = {"monitor", "--demo", "--line", "9600,7,E,1,ASCII", "--station", "1"};
const std::vector<std::string> kRequestDemo = {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "01",
                                               "--kind", "0", "--reg", "4700", "--len", "2"};

// head is taken by value, so the shared bases stay unchanged: With(kMonitorDemo, {"2"}) gives the
// monitor line with a stray 2 at its end.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Rows are named by BadCase::name, so a failure names its row. 99999999999999999999 lies beyond
// any 64-bit integer. 18446744073709551616 is 2^64, one past 18446744073709551615, the seed the
// last test shows being accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(
        BadCase{"CliOptionGivenTwice", KORVAN_CLI_PATH, With(kMonitorDemo, {"--line", "9600,8,N,1,RTU"}), "--line",
                "korvan-cli monitor"},
        BadCase{"CliUnknownOptionOfMonitor", KORVAN_CLI_PATH, With(kMonitorDemo, {"--addr", "1"}), "--addr",
                "korvan-cli monitor"},
        BadCase{"CliStrayArgument", KORVAN_CLI_PATH, With(kMonitorDemo, {"2"}), "2", "korvan-cli monitor"},
        BadCase{"CliValueMissingAtTheEnd", KORVAN_CLI_PATH, With(kMonitorDemo, {"--count"}), "--count",
                "korvan-cli monitor"},
        BadCase{"CliCountTooBigForItsRange", KORVAN_CLI_PATH, With(kMonitorDemo, {"--count", "99999999999999999999"}),
                "--count '99999999999999999999'", "korvan-cli monitor"},
        BadCase{"CliSecondsInHexadecimal", KORVAN_CLI_PATH, With(kMonitorDemo, {"--seconds", "0x10"}),
                "--seconds '0x10'", "korvan-cli monitor"},
        BadCase{"CliLenAndValue", KORVAN_CLI_PATH, With(kRequestDemo, {"--value", "1"}), "--value", "korvan-cli request"},
        BadCase{"CliEmptyDevice", KORVAN_CLI_PATH,
                {"request", "--device", "", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "0", "--reg", "4700",
                 "--len", "2"},
                "--device", "korvan-cli request"},
        // Nothing to probe: RTU is sent with 8 data bits only.
        BadCase{"CliScanRtuWithSevenDataBits", KORVAN_CLI_PATH, {"scan", "--demo", "--data", "7", "--framing", "RTU"},
                "RTU needs 8 data bits", "korvan-cli scan"},
        BadCase{"SimSeedBeyond64Bits", KORVAN_SIM_PATH, {"--controller", "rx2@1", "--seed", "18446744073709551616"},
                "--seed '18446744073709551616'", "korvan-sim"},
        BadCase{"SimNegativeSeed", KORVAN_SIM_PATH, {"--controller", "rx2@1", "--seed", "-1"}, "--seed '-1'", "korvan-sim"},
        BadCase{"SimTwoControllersAtOneAddress", KORVAN_SIM_PATH, {"--controller", "rx2@1", "--controller", "rx7@1"},
                "address 1", "korvan-sim"},
        // Their own lines do not make them two controllers: the address is what the PC asks for.
        BadCase{"SimTwoControllersAtOneAddressOnOtherLines", KORVAN_SIM_PATH,
                {"--controller", "rx2@5:9600,8,N,1,RTU", "--controller", "rx5@5:19200,7,E,1,ASCII"}, "address 5",
                "korvan-sim"},
        BadCase{"SimFaultWhereNoControllerIs", KORVAN_SIM_PATH, {"--controller", "rx2@1", "--fault", "2:silence"},
                "--fault", "korvan-sim"},
        BadCase{"SimSpeedOutOfRange", KORVAN_SIM_PATH, {"--controller", "rx2@1", "--speed", "1001"}, "--speed '1001'",
                "korvan-sim"},
        BadCase{"SimLatencyGivenTwice", KORVAN_SIM_PATH, {"--controller", "rx2@1", "--latency-ms", "1", "--latency-ms", "2"},
                "--latency-ms", "korvan-sim"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- help ------------------------------------------------------------------------------------------

TEST(ProgramHelp, HelpWinsOverAFaultElsewhereOnTheLine) {
    // Each case carries a value the parser would refuse (station 0, kind 9, seed x) before --help
    // or -h. Help must still answer with exit 0 and nothing on standard error.
    struct Case {
        std::vector<std::string> argv;
        const char* usage;
    } cases[] = {
        {{KORVAN_CLI_PATH, "monitor", "--station", "0", "--help"}, "usage: korvan-cli monitor"},
        {{KORVAN_CLI_PATH, "request", "--kind", "9", "-h"}, "usage: korvan-cli request"},
        {{KORVAN_SIM_PATH, "--seed", "x", "--help"}, "usage: korvan-sim"},
    };
    for (const Case& c : cases) {
        // argv[1] is the command for korvan-cli and the first option for korvan-sim, which is
        // enough to tell the cases apart.
        SCOPED_TRACE(c.argv[1]);
        const RunResult r = RunToEnd(c.argv, kRunMs);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // rfind at 0 is a starts-with test: the usage must be the very first thing printed.
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(ProgramHelp, EachCommandListsItsExitCodes) {
    struct Case {
        const char* command;
        const char* one;  // what exit status 1 means there
    } cases[] = {{"request", "1 time-out"}, {"monitor", "1 every station was dropped"}};
    for (const Case& c : cases) {
        const RunResult r = RunToEnd({KORVAN_CLI_PATH, c.command, "--help"}, kRunMs);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The exit-status paragraph starts at "Exit status: 0 "; everything from there to the end
        // is searched.
        const auto at = r.out.find("Exit status: 0 ");
        ASSERT_NE(at, std::string::npos) << r.out;
        // One paragraph, wrapped to the width of the help.
        std::string status = r.out.substr(at);
        // The help wraps its text, so newlines become spaces before searching; a phrase the wrap
        // split over two lines then matches as one.
        std::replace(status.begin(), status.end(), '\n', ' ');
        EXPECT_NE(status.find(c.one), std::string::npos) << status;
        EXPECT_NE(status.find("2 refused before anything was sent (bad arguments, a file that cannot be read or is of"),
                  std::string::npos)
            << status;
    }
}

// The commands under a command answer --help as the others do, whatever they require.
TEST(ProgramHelp, CommandsUnderACommandAnswerHelp) {
    // Each pair is a command and a command under it, and the usage line must name both.
    for (const auto& [command, sub] : std::vector<std::pair<std::string, std::string>>{
             {"par", "show"}, {"par", "diff"}, {"rec", "show"}, {"program", "show"}, {"menu", "write"}}) {
        const RunResult r = RunToEnd({KORVAN_CLI_PATH, command, sub, "--help"}, kRunMs);
        EXPECT_EQ(r.exitCode, 0) << command << " " << sub << ": " << r.err;
        EXPECT_EQ(r.out.rfind("usage: korvan-cli " + command + " " + sub + " ", 0), 0u) << r.out;
        // The leading newline makes sure the exit-status paragraph begins its own line.
        EXPECT_NE(r.out.find("\nExit status: 0 "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// ---- the simulator takes what it refused nothing of --------------------------------------------------

TEST(KorvanSimArguments, TheLargestSeedAndControllersAtDistinctAddressesServe) {
    // The seed 18446744073709551615 is the largest 64-bit value, one below the seed the table
    // refuses. The fault on station 2 sits where a controller is, unlike
    // SimFaultWhereNoControllerIs.
    ChildProcess sim({KORVAN_SIM_PATH, "--pty", "--seed", "18446744073709551615", "--controller", "rx2@1", "--controller",
                      "rx7@2", "--fault", "2:slow:0.5"});
    // The simulator's first line of output is the device it serves; the test waits at most 5000 ms
    // for it.
    const auto device = sim.readLine(5000);
    ASSERT_TRUE(device.has_value()) << sim.err();
    EXPECT_EQ(device->rfind("/dev/pts/", 0), 0u) << *device;
    sim.signal(SIGTERM);
    // SIGTERM must end the simulator with status 0 within 3000 ms.
    EXPECT_EQ(sim.waitExit(3000), 0) << sim.err();
}

}  // namespace
}  // namespace korvan::e2e
