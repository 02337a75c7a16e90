// korvan-cli --trace and the bus statistics of monitor --stats, as separate processes: the
// frames of a command's run with the password value masked, and the statistics of a station
// that goes silent now and then, over korvan-sim on a pseudo-terminal with real line timing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using testing::KorvanSim;
using testing::Lines;
using testing::RunResult;

constexpr std::int64_t kCliMs = 20000;

// "18:54:59.291  TX  3  :0306106B******  06 write 106B = ****"
const std::regex kTraceLine(R"(\d\d:\d\d:\d\d\.\d\d\d  (TX|RX)  \d+  .+)");

std::vector<std::string> TraceLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(text))
        if (std::regex_match(line, kTraceLine)) lines.push_back(line);
    return lines;
}

TEST(CliTrace, ThePasswordWriteAndItsEchoShowStarsInTheTraceFile) {
    const std::string file = ::testing::TempDir() + "korvan-trace-set.txt";
    // A link planted under the trace file's name is replaced, never written through.
    const std::string victim = file + ".victim";
    std::filesystem::remove(file);
    std::ofstream(victim) << "victim";
    std::filesystem::create_symlink(victim, file);
    // 0x1234 (4660) to the level-1 password of the RX5 at address 3.
    const RunResult r = testing::RunCli({"set", "--demo", "--line", "9600,7,E,1,ASCII", "--station", "3", "--reg", "106B",
                                         "--value", "4660", "--trace", file},
                                        kCliMs);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> lines = TraceLines(text.str());
    ASSERT_FALSE(lines.empty()) << text.str();
    EXPECT_EQ(lines.size(), Lines(text.str()).size()) << "every line of the file is a frame\n" << text.str();
    std::vector<std::string> write;
    for (const std::string& line : lines)
        if (line.find("106B") != std::string::npos) write.push_back(line);
    ASSERT_EQ(write.size(), 2u) << text.str();
    EXPECT_NE(write[0].find("  TX  3  :0306106B******  06 write 106B = ****"), std::string::npos) << write[0];
    EXPECT_NE(write[1].find("  RX  3  :0306106B******  06 echo 106B = ****  "), std::string::npos) << write[1];
    EXPECT_EQ(text.str().find("1234"), std::string::npos);
    EXPECT_EQ(text.str().find("4660"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    std::ifstream untouched(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), std::istreambuf_iterator<char>()), "victim");
    std::filesystem::remove(victim);
}

TEST(CliTrace, DashWritesTheFramesToStandardErrorBesideTheUsualOutput) {
    const RunResult r = testing::RunCli(
        {"request", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2", "--trace", "-"},
        kCliMs);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("reply: :01030400"), std::string::npos) << r.out;
    const std::vector<std::string> lines = TraceLines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_NE(lines[0].find("  TX  1  :010347000002B3  03 read 4700 x2"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("  RX  1  :01030400"), std::string::npos) << lines[1];
    EXPECT_TRUE(std::regex_search(lines[1], std::regex(R"(03 4700: [0-9A-F]{4} 0320  \d+ ms$)"))) << lines[1];
}

// Every command that talks on a line writes its frames: the trace belongs to the line, not to a
// few commands. Each row asks the demo line something that needs at least one reply.
TEST(CliTrace, EveryCommandOnALineWritesItsFrames) {
    const std::string dir = ::testing::TempDir();
    const std::vector<std::vector<std::string>> commands = {
        {"params", "--addr", "2"},
        {"upload", "--addr", "2", "--out", dir + "korvan-trace-upload.par"},
        {"record", "--addr", "1", "--interval", "1", "--seconds", "2", "--out", dir + "korvan-trace.rec"},
        {"program", "read", "--addr", "2", "--out", dir + "korvan-trace.r$s"},
        {"set", "--addr", "2", "--param", "SV", "--value", "123.4"},
    };
    for (std::vector<std::string> args : commands) {
        const std::string name = args[0] + (args[0] == "program" ? " read" : "");
        args.insert(args.begin() + (args[0] == "program" ? 2 : 1), {"--demo", "--line", "9600,7,E,1,ASCII", "--trace", "-"});
        const RunResult r = testing::RunCli(args, kCliMs * 3);
        EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.out << r.err;
        const std::vector<std::string> lines = TraceLines(r.err);
        EXPECT_GE(lines.size(), 2u) << name << "\n" << r.err;
        bool reply = false;
        for (const std::string& line : lines) reply = reply || line.find("  RX  2  ") != std::string::npos ||
                                                        line.find("  RX  1  ") != std::string::npos;
        EXPECT_TRUE(reply) << name << ": no reply traced\n" << r.err;
    }
}

TEST(CliTrace, ATraceFileThatCannotBeCreatedIsABadArgument) {
    const RunResult r = testing::RunCli(
        {"monitor", "--demo", "--line", "9600,7,E,1,ASCII", "--station", "1", "--count", "1", "--trace", "/nonexistent/dir/t.txt"},
        kCliMs);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("/nonexistent/dir/t.txt"), std::string::npos) << r.err;
}

// The value of a key in a flat JSON line ("key":123), or -1.
long Field(const std::string& line, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("\"" + key + "\":(-?\\d+)"))) return -1;
    return std::stol(m[1]);
}

TEST(CliBusStatistics, ASometimesSilentStationShowsItsTimeOutsAndLineTimeReplies) {
    // 9600 baud 8N1 RTU: about 1.04 ms a byte. The status reads and their replies take 17 to 29
    // bytes on the wire, and the controllers answer after 5 ms.
    KorvanSim sim({"--pty", "--line", "9600,8,N,1,RTU", "--line-timing", "--latency-ms", "5", "--fault",
                   "2:silence:0.2", "--seed", "7", "--controller", "rx2@1", "--controller", "rx5@2"});
    ASSERT_FALSE(sim.device().empty());
    const RunResult r = testing::RunCli({"monitor", "--device", sim.device(), "--line", "9600,8,N,1,RTU", "--station",
                                         "1", "--station", "2", "--seconds", "4", "--stats"},
                                        kCliMs);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string bus1, bus2;
    for (const std::string& line : Lines(r.out)) {
        if (line.find("\"event\":\"bus\"") == std::string::npos) continue;
        (Field(line, "address") == 1 ? bus1 : bus2) = line;
    }
    ASSERT_FALSE(bus1.empty()) << r.out;
    ASSERT_FALSE(bus2.empty()) << r.out;
    // Every request ended one way or the other.
    for (const std::string& bus : {bus1, bus2}) {
        EXPECT_GT(Field(bus, "requests"), 12) << bus;
        EXPECT_EQ(Field(bus, "requests"), Field(bus, "replies") + Field(bus, "timeouts") + Field(bus, "check_errors") +
                                               Field(bus, "exceptions") + Field(bus, "other_errors"))
            << bus;
    }
    EXPECT_EQ(Field(bus1, "timeouts"), 0) << bus1;
    EXPECT_GT(Field(bus2, "timeouts"), 0) << bus2;
    // A fifth of station 2's requests go unanswered, give or take chance.
    EXPECT_LT(Field(bus2, "timeouts") * 2, Field(bus2, "requests")) << bus2;
    // Reply times near the line time plus the latency; real time on a loaded machine may add some.
    for (const std::string& bus : {bus1, bus2}) {
        const long median = Field(bus, "median");
        EXPECT_GE(median, 20) << bus;
        EXPECT_LE(median, 80) << bus;
        EXPECT_LE(median, Field(bus, "p95")) << bus;
        EXPECT_LE(Field(bus, "p95"), Field(bus, "max")) << bus;
    }
}

}  // namespace
}  // namespace korvan::e2e
