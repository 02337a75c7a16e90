// korvan-cli request as a separate process: on the demo line (virtual clock), against korvan-sim
// on a pseudo-terminal in both framings, and with bad arguments. Every run is bounded; children
// are always killed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using testing::ChildProcess;
using testing::KorvanSim;
using testing::Lines;
using testing::RunResult;

// A request ends after the tester's time-out (18 ticks, 990 ms) at the latest, plus the line's
// time; the bound is generous for a loaded machine, never reached when things work.
constexpr std::int64_t kCliMs = 8000;
constexpr const char* kTimeoutLine = "reply: 接收资料愈时 !";

RunResult Cli(std::vector<std::string> args) { return testing::RunCli(std::move(args), kCliMs); }

std::vector<std::string> Request(const std::string& source, const std::string& line, std::vector<std::string> fields) {
    std::vector<std::string> args = {"request"};
    if (source == "--demo") {
        args.push_back("--demo");
    } else {
        args.insert(args.end(), {"--device", source});
    }
    args.insert(args.end(), {"--line", line});
    args.insert(args.end(), fields.begin(), fields.end());
    return args;
}

std::vector<std::uint8_t> HexPairs(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Integrity of a reply, computed here rather than by the code under test.
bool LrcHolds(const std::string& asciiBody) {  // hex pairs after ':' with the LRC last
    unsigned sum = 0;
    for (std::uint8_t b : HexPairs(asciiBody)) sum += b;
    return (sum & 0xFF) == 0;
}
bool CrcHolds(const std::string& rtuHex) {  // hex pairs with the CRC last, low byte first
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : HexPairs(rtuHex)) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc == 0;
}

// --- the demo line ------------------------------------------------------------------------------

struct DemoCase {
    const char* name;
    const char* line;
    std::vector<std::string> fields;
    const char* send;
    const char* check;
    const char* replyPattern;  // the whole reply line
    std::optional<int> exitCode;
};

void PrintTo(const DemoCase& c, std::ostream* os) { *os << c.name; }

class CliOnDemoLine : public ::testing::TestWithParam<DemoCase> {};

TEST_P(CliOnDemoLine, PrintsWhatTheTesterShows) {
    const DemoCase& c = GetParam();
    const RunResult r = Cli(Request("--demo", c.line, c.fields));
    ASSERT_TRUE(r.exitCode.has_value()) << "killed after " << kCliMs << " ms";
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out << r.err;
    EXPECT_EQ(lines[0], std::string("send: ") + c.send);
    EXPECT_EQ(lines[1], std::string("check: ") + c.check);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(c.replyPattern))) << lines[2];
    if (c.exitCode) {
        EXPECT_EQ(*r.exitCode, *c.exitCode) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliOnDemoLine,
    ::testing::Values(
        DemoCase{"ReadAscii", "9600,7,E,1,ASCII", {"--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"},
                 ":010347000002B3", "B3", "reply: :010304[0-9A-F]{10}", 0},
        // The demo controllers listen at 9600,7,E,1,ASCII: under other settings nobody understands.
        DemoCase{"RtuOnAnAsciiLineTimesOut", "9600,8,N,1,RTU", {"--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"},
                 " 010347000002D0BF", "D0BF", kTimeoutLine, 1},
        DemoCase{"SilentAddressTimesOut", "9600,7,E,1,ASCII", {"--addr", "3F", "--kind", "0", "--reg", "4700", "--len", "2"},
                 ":3F034700000275", "75", kTimeoutLine, 1},
        // The same read as a user-defined command: function code and data word 1 take the place
        // of the kind's code and the quantity.
        DemoCase{"UserDefinedRead", "9600,7,E,1,ASCII", {"--addr", "1", "--kind", "5", "--reg", "4700", "--func", "3", "--word", "2"},
                 ":010347000002B3", "B3", "reply: :010304[0-9A-F]{10}", 0},
        // Words 5..8 sit in a panel column out of order; --word numbers them as data words.
        DemoCase{"UserDefinedWordsInOrder", "9600,7,E,1,ASCII",
                 {"--addr", "1", "--kind", "5", "--reg", "4700", "--word", "1111", "--word", "2222", "--word", "3333",
                  "--word", "4444", "--word", "5555"},
                 ":0103470011112222333344445555B7", "B7", "reply: .*", std::nullopt},
        // A blank word is sent as 0000; the byte count follows the quantity.
        DemoCase{"MultiWriteBlankWord", "9600,7,E,1,ASCII",
                 {"--addr", "1", "--kind", "2", "--reg", "4700", "--len", "3", "--word", "1234", "--word", "", "--word", "abcd"},
                 ":0110470000030612340000ABCDE1", "E1", "reply: .*", std::nullopt},
        DemoCase{"BitWriteAnyDigitButZeroIsOn", "9600,7,E,1,ASCII", {"--addr", "1", "--kind", "4", "--reg", "4700", "--value", "5"},
                 ":01054700FF00B4", "B4", "reply: .*", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliOnDemoLineTiming, ATimeOutCostsNoRealTime) {
    // The demo line runs on a virtual clock: the 990 ms time-out must not be waited for. A request
    // that times out is timed against one that is answered, each at its quickest of three runs, so
    // that a busy machine slows both alike and only a time-out waited for in real time shows.
    auto quickestMs = [](const std::string& address, int exitCode) {
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const RunResult r = Cli(Request("--demo", "9600,7,E,1,ASCII", {"--addr", address, "--kind", "0", "--reg", "4700", "--len", "2"}));
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(r.exitCode, exitCode) << r.err;
            best = std::min<std::int64_t>(best, ms);
        }
        return best;
    };
    const std::int64_t answeredMs = quickestMs("01", 0);
    const std::int64_t timedOutMs = quickestMs("3F", 1);
    EXPECT_LT(timedOutMs - answeredMs, 600) << "answered " << answeredMs << " ms, timed out " << timedOutMs << " ms";
}

// --- korvan-sim on a pseudo-terminal --------------------------------------------------------------

// korvan-sim serving one RX2 at address 1 on a pseudo-terminal.
class KorvanSimProcess : public KorvanSim {
public:
    explicit KorvanSimProcess(const std::string& line) : KorvanSim({"--pty", "--line", line, "--controller", "rx2@1"}) {}
};

TEST(CliOverPty, RtuRequestAndReplyAsHexPairs) {
    KorvanSimProcess sim("9600,8,N,1,RTU");
    ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device";
    const RunResult r = Cli(Request(sim.device(), "9600,8,N,1,RTU", {"--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"}));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");  // nothing went wrong on the device after the reply either
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "send:  010347000002D0BF");
    EXPECT_EQ(lines[1], "check: D0BF");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[2], m, std::regex("reply: (010304[0-9A-F]{12})"))) << lines[2];
    EXPECT_TRUE(CrcHolds(m[1])) << "reply damaged on the way: " << m[1];
}

TEST(CliOverPty, AsciiRequestAndReply) {
    KorvanSimProcess sim("9600,7,E,1,ASCII");
    ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device";
    const RunResult r = Cli(Request(sim.device(), "9600,7,E,1,ASCII", {"--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"}));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "send: :010347000002B3");
    EXPECT_EQ(lines[1], "check: B3");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[2], m, std::regex("reply: :(010304[0-9A-F]{10})"))) << lines[2];
    EXPECT_TRUE(LrcHolds(m[1])) << "reply damaged on the way: " << m[1];
}

TEST(CliOverPty, SilentAddressTimesOutInRealTime) {
    KorvanSimProcess sim("9600,7,E,1,ASCII");
    ASSERT_FALSE(sim.device().empty()) << "korvan-sim printed no device";
    const RunResult r = Cli(Request(sim.device(), "9600,7,E,1,ASCII", {"--addr", "02", "--kind", "0", "--reg", "4700", "--len", "2"}));
    ASSERT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[2], kTimeoutLine);
}

// --- arguments --------------------------------------------------------------------------------------

struct BadArgsCase {
    const char* name;
    std::vector<std::string> args;
    const char* errMentions;
};

void PrintTo(const BadArgsCase& c, std::ostream* os) { *os << c.name; }

class CliBadArguments : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(CliBadArguments, ExitTwoWithTheReasonAndNothingSent) {
    const BadArgsCase& c = GetParam();
    const RunResult r = Cli(c.args);
    ASSERT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errMentions), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" --help)\n"), std::string::npos) << r.err;
}

const std::vector<std::string> kRead = {"--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"};

std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliBadArguments,
    ::testing::Values(
        BadArgsCase{"NoCommand", {}, "give a command"},
        BadArgsCase{"UnknownCommand", {"frobnicate"}, "frobnicate"},
        BadArgsCase{"UnknownOption", With({"request", "--demo", "--line", "9600,7,E,1,ASCII", "--bogus", "1"}, kRead), "--bogus"},
        BadArgsCase{"MissingLine", With({"request", "--demo"}, kRead), "--line"},
        BadArgsCase{"MalformedLine", With({"request", "--demo", "--line", "9600,7,X,1,ASCII"}, kRead), "--line"},
        BadArgsCase{"NoSource", With({"request", "--line", "9600,7,E,1,ASCII"}, kRead), "--demo"},
        BadArgsCase{"TwoSources", With({"request", "--demo", "--com", "1", "--line", "9600,7,E,1,ASCII"}, kRead), "--demo"},
        BadArgsCase{"KindNine",
                    {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "9", "--reg", "4700", "--len", "2"},
                    "--kind"},
        BadArgsCase{"ValueMissing", {"request", "--demo", "--line"}, "--line"},
        // The quantity edit of kind 0 takes one character: a longer one is refused, not cut.
        BadArgsCase{"QuantityLongerThanItsEdit",
                    {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "0", "--reg", "4700", "--len", "12"},
                    "--len"},
        BadArgsCase{"NotHexadecimal",
                    {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "0G", "--kind", "0", "--reg", "4700", "--len", "2"},
                    "--addr"},
        BadArgsCase{"MultiWriteQuantityNotDecimal",
                    {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "2", "--reg", "4700", "--len", "A",
                     "--word", "1"},
                    "--len"},
        BadArgsCase{"MultiWriteWithoutWordOne",
                    {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "2", "--reg", "4700", "--len", "1"},
                    "--word"},
        BadArgsCase{"NineWords",
                    {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "5", "--reg", "4700", "--word", "1",
                     "--word", "2", "--word", "3", "--word", "4", "--word", "5", "--word", "6", "--word", "7", "--word", "8", "--word", "9"},
                    "--word"},
        BadArgsCase{"ComOutOfRange", With({"request", "--com", "13", "--line", "9600,7,E,1,ASCII"}, kRead), "--com"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliPort, ADeviceThatCannotBeOpenedIsNamedAndExitsTwo) {
    const RunResult r = Cli(With({"request", "--device", "/nonexistent", "--line", "9600,7,E,1,ASCII"}, kRead));
    ASSERT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("/nonexistent"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("reply:"), std::string::npos) << r.out;
}

TEST(CliHelp, ListsEveryOptionOfRequestOnStandardOutput) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"request", "--help"}}) {
        const RunResult r = Cli(args);
        ASSERT_EQ(r.exitCode, 0) << args[0];
        EXPECT_EQ(r.err, "");
        for (const char* option : {"--device", "--com", "--demo", "--line", "--addr", "--kind", "--reg", "--len", "--value",
                                   "--word", "--func", "--help"}) {
            EXPECT_NE(r.out.find(std::string("  ") + option + " "), std::string::npos) << option << " missing from\n" << r.out;
        }
    }
}

}  // namespace
}  // namespace korvan::e2e
