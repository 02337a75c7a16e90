// korvan-cli program and menu: sets carried from the demo line into files, from files into
// controllers served by korvan-sim on a pseudo-terminal, and back; files that do not fit refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

constexpr std::int64_t kRunMs = 60000;
const std::string kLine = "19200,8,N,1,RTU";

std::vector<std::string> Cli(std::vector<std::string> args) {
    args.insert(args.begin(), KORVAN_CLI_PATH);
    return args;
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TempDir {
    TempDir() : path(std::filesystem::temp_directory_path() / ("korvan-prog-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

TEST(CliProgram, DemoProgramIntoASimulatedControllerAndBack) {
    TempDir dir;
    const std::string demo = dir.file("demo.r$s");
    RunResult r = RunToEnd(Cli({"program", "read", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "6", "--out", demo}), kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(Slurp(demo).size(), 1078u);
    r = RunToEnd(Cli({"program", "show", demo, "--csv"}), kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], "program,step,set_point,time,last_step,cycles,link");
    EXPECT_EQ(rows[1], "0,0,150.0,00:02,4,99,程序 0");  // the demo's firing curve

    KorvanSim sim({"--pty", "--line", kLine, "--controller", "rx7@1", "--controller", "rx5@2"});
    ASSERT_FALSE(sim.device().empty());
    r = RunToEnd(Cli({"program", "write", "--device", sim.device(), "--line", kLine, "--addr", "1", demo}), kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string back = dir.file("back.r$s");
    r = RunToEnd(Cli({"program", "read", "--device", sim.device(), "--line", kLine, "--addr", "1", "--out", back}), kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(back), Slurp(demo));

    // An RX7 file does not fit an RX5; a file cut short fits nothing. Nothing is written.
    r = RunToEnd(Cli({"program", "write", "--device", sim.device(), "--line", kLine, "--addr", "2", demo}), kRunMs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("资料内容或档案长度错误 !"), std::string::npos) << r.err;
    const std::string cut = dir.file("cut.r$s");
    std::ofstream(cut, std::ios::binary) << Slurp(demo).substr(0, 1000);
    r = RunToEnd(Cli({"program", "show", cut}), kRunMs);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("资料内容或档案长度错误 !"), std::string::npos) << r.err;
    // Longer than any program file: the same refusal, as the editor window gives.
    const std::string longer = dir.file("long.r$s");
    std::ofstream(longer, std::ios::binary) << Slurp(demo) << "x";
    r = RunToEnd(Cli({"program", "show", longer}), kRunMs);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("资料内容或档案长度错误 !"), std::string::npos) << r.err;
}

// Links planted under the output's name and under NAME.part lead nowhere the program writes: the
// file read takes the place of the link, the victim keeps its content. An output that cannot be
// saved is said with the window's message, the file and the reason.
TEST(CliProgram, ReadOutReplacesAPlantedLinkAndNeverWritesThroughOne) {
    TempDir dir;
    const std::string victim = dir.file("victim.txt");
    std::ofstream(victim, std::ios::binary) << "victim";
    const std::string out = dir.file("prog.r$s");
    std::filesystem::create_symlink(victim, out + ".part");
    std::filesystem::create_symlink(victim, out);
    const std::vector<std::string> read = {"program", "read", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "6", "--out"};
    auto withOut = [&](const std::string& path) {
        std::vector<std::string> args = read;
        args.push_back(path);
        return Cli(args);
    };
    RunResult r = RunToEnd(withOut(out), kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(victim), "victim");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(out)));
    EXPECT_EQ(Slurp(out).size(), 1078u);
    EXPECT_EQ(std::filesystem::read_symlink(out + ".part"), victim);

    const std::string folder = dir.file("folder.r$s");
    std::filesystem::create_directory(folder);
    r = RunToEnd(withOut(folder), kRunMs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("储存档案失败"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(folder + ": cannot be replaced: Is a directory"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(CliMenu, SettingsWrittenIntoAnRx7AreReadBack) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 93; ++i) {
        bytes += static_cast<char>((i * 5) % 3);
        bytes += static_cast<char>(i % 2);
    }
    bytes += "\x55\xAA\x12\x34";
    const std::string mine = dir.file("mine.m$s");
    std::ofstream(mine, std::ios::binary) << bytes;

    KorvanSim sim({"--pty", "--line", kLine, "--controller", "rx7@3", "--controller", "rx2@4"});
    ASSERT_FALSE(sim.device().empty());
    RunResult r = RunToEnd(Cli({"menu", "write", "--device", sim.device(), "--line", kLine, "--addr", "3", mine}), kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string back = dir.file("back.m$s");
    r = RunToEnd(Cli({"menu", "read", "--device", sim.device(), "--line", kLine, "--addr", "3", "--out", back}), kRunMs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(back), bytes);
    r = RunToEnd(Cli({"menu", "show", back}), kRunMs);
    EXPECT_NE(r.out.find("101   PVSV    运转   隐藏"), std::string::npos) << r.out;

    r = RunToEnd(Cli({"menu", "read", "--device", sim.device(), "--line", kLine, "--addr", "4", "--out", back}), kRunMs);
    EXPECT_EQ(r.exitCode, 1);  // an RX2 has no menu settings
    EXPECT_NE(r.err.find("no RX7"), std::string::npos) << r.err;
}

// SIGINT half-way through a program write: the write stops between two items, says how many
// items the controller holds, prints no completion, and the exit status is 130.
TEST(CliProgram, SigintStopsAWriteBetweenItemsAndSaysWhatWasWritten) {
    TempDir dir;
    const std::string demo = dir.file("demo.r$s");
    ASSERT_EQ(RunToEnd(Cli({"program", "read", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "6", "--out", demo}), kRunMs).exitCode, 0);
    // Slow replies keep the write on the line for many seconds.
    KorvanSim sim({"--pty", "--line", kLine, "--controller", "rx7@1", "--latency-ms", "40"});
    ASSERT_FALSE(sim.device().empty());
    ChildProcess cli(Cli({"program", "write", "--device", sim.device(), "--line", kLine, "--addr", "1", demo, "--progress"}));
    // The plain progress lines on standard error say when the write is under way.
    for (int turn = 0; turn < 600 && cli.err().find("program write 10%") == std::string::npos; ++turn) cli.readLine(100);
    ASSERT_NE(cli.err().find("program write 10%"), std::string::npos) << cli.err();
    cli.signal(SIGINT);
    const std::optional<int> exitCode = cli.waitExit(kRunMs);
    ASSERT_TRUE(exitCode.has_value()) << "korvan-cli did not end on SIGINT";
    EXPECT_EQ(*exitCode, 130) << cli.err();
    EXPECT_NE(cli.err().find("传输已取消: 已写入第 1.."), std::string::npos) << cli.err();
    EXPECT_EQ(cli.err().find("100%"), std::string::npos) << "no completion after a cancel";
    EXPECT_EQ(cli.out(), "");
}

}  // namespace
}  // namespace korvan::e2e
