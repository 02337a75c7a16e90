// The journal of unfinished write transfers through korvan-cli and korvan-sim: a download stopped
// by SIGINT is told by the next command that talks to that controller, with the command that
// repeats it; the repeat completes and clears it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;
namespace fs = std::filesystem;

constexpr std::int64_t kRunMs = 120000;
const std::string kLine = "19200,8,N,1,RTU";

std::vector<std::string> Cli(std::vector<std::string> args) {
    args.insert(args.begin(), KORVAN_CLI_PATH);
    return args;
}

// The words of the command after "重新执行: " on the line that tells of the transfer.
std::vector<std::string> RepeatCommand(const std::string& err) {
    const std::string prefix = "重新执行: korvan-cli ";
    const std::size_t at = err.find(prefix);
    if (at == std::string::npos) return {};
    const std::size_t from = at + prefix.size();
    std::istringstream words(err.substr(from, err.find('\n', at) - from));
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    return Cli(args);
}

TEST(CliJournal, AnInterruptedDownloadIsToldByTheNextCommandAndClearedByItsRepeat) {
    const fs::path dir = fs::path(::getenv("XDG_CONFIG_HOME")) / "sets";
    fs::create_directories(dir);
    const std::string set = (dir / "rx7.par").string();
    ASSERT_EQ(RunToEnd(Cli({"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", set}), kRunMs).exitCode, 0);
    // Slow replies keep the download on the line for seconds.
    KorvanSim sim({"--pty", "--line", kLine, "--controller", "rx7@1", "--latency-ms", "30"});
    ASSERT_FALSE(sim.device().empty());
    const std::vector<std::string> upload = Cli({"upload", "--device", sim.device(), "--line", kLine, "--addr", "1", "--out",
                                                 (dir / "back.par").string()});
    const RunResult before = RunToEnd(upload, kRunMs);
    ASSERT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(before.err.find("上次的"), std::string::npos) << before.err;

    ChildProcess down(Cli({"download", "--device", sim.device(), "--line", kLine, "--addr", "1", set, "--progress"}));
    for (int turn = 0; turn < 600 && down.err().find("download 1 10%") == std::string::npos; ++turn) down.readLine(100);
    ASSERT_NE(down.err().find("download 1 10%"), std::string::npos) << down.err();
    down.signal(SIGINT);
    ASSERT_EQ(down.waitExit(kRunMs), 130) << down.err();

    // Any command on that controller tells what was stopped, when and how far, and how to repeat it.
    const RunResult told = RunToEnd(upload, kRunMs);
    ASSERT_EQ(told.exitCode, 0) << told.err;
    EXPECT_NE(told.err.find("korvan-cli upload: 上次的参数下载已取消 (地址 1, "), std::string::npos) << told.err;
    EXPECT_NE(told.err.find(" UTC, 已写入 "), std::string::npos) << told.err;
    EXPECT_NE(told.err.find("项, 档案 " + set + "); 重新执行: korvan-cli download --device " + sim.device() + " --line " + kLine +
                            " --addr 1 " + set + "\n"),
              std::string::npos)
        << told.err;
    EXPECT_EQ(told.out, before.out) << "the notice goes to standard error only";

    const RunResult repeat = RunToEnd(RepeatCommand(told.err), kRunMs);
    ASSERT_EQ(repeat.exitCode, 0) << repeat.err;
    EXPECT_TRUE(ReportsWholeSetWritten(repeat.out)) << repeat.out;
    const RunResult after = RunToEnd(upload, kRunMs);
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.err.find("上次的"), std::string::npos) << after.err;
}

// A journal that cannot be saved (a folder stands where its file belongs) does not stop the
// transfer, and the command says so.
TEST(CliJournal, AJournalThatCannotBeSavedIsToldAndTheTransferGoesOn) {
    const fs::path config = fs::path(::getenv("XDG_CONFIG_HOME"));
    const std::string set = (config / "unkept.par").string();
    ASSERT_EQ(RunToEnd(Cli({"upload", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "4", "--out", set}), kRunMs).exitCode, 0);
    const fs::path journal = config / "korvan" / "transfers.journal";
    fs::remove(journal);
    fs::create_directories(journal);
    KorvanSim sim({"--pty", "--line", kLine, "--controller", "rx7@1"});
    ASSERT_FALSE(sim.device().empty());
    const RunResult down = RunToEnd(Cli({"download", "--device", sim.device(), "--line", kLine, "--addr", "1", set}), kRunMs);
    fs::remove_all(journal);
    EXPECT_EQ(down.exitCode, 0) << down.err;
    EXPECT_TRUE(ReportsWholeSetWritten(down.out)) << down.out;
    EXPECT_NE(down.err.find("korvan-cli download: 传输记录无法保存: "), std::string::npos) << down.err;
}

// Every command that talks to a controller tells an unfinished write to it, the reading ones too.
TEST(CliJournal, EveryCommandOnTheControllerTellsItsUnfinishedWrite) {
    KorvanSim sim({"--pty", "--line", kLine, "--controller", "rx2@1"});
    ASSERT_FALSE(sim.device().empty());
    const fs::path journal = fs::path(::getenv("XDG_CONFIG_HOME")) / "korvan" / "transfers.journal";
    fs::create_directories(journal.parent_path());
    {
        std::ofstream out(journal, std::ios::binary);
        out << "program-write\t" << sim.device() << "\t1\tB\t261\t2026-12-17T07:30:12Z\t3/7\tfailed\t/tmp/p.r$s\tno reply\n";
    }
    const std::vector<std::string> device = {"--device", sim.device()};
    const std::vector<std::vector<std::string>> commands = {
        {"monitor", "--line", kLine, "--station", "1", "--count", "1"},
        {"request", "--line", kLine, "--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"},
        {"record", "--line", kLine, "--addr", "1", "--count", "1"},
        {"scan", "--addr-range", "1-1", "--baud", "19200", "--parity", "N", "--data", "8", "--stop", "1", "--framing", "RTU"},
    };
    for (std::vector<std::string> args : commands) {
        const std::string name = args[0];
        args.insert(args.begin() + 1, device.begin(), device.end());
        const RunResult r = RunToEnd(Cli(args), kRunMs);
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_NE(r.err.find("korvan-cli " + name + ": 上次的程序写入失败 (地址 1, 2026-12-17 07:30:12 UTC"), std::string::npos)
            << name << ": " << r.err;
        EXPECT_NE(r.err.find("重新执行: korvan-cli program write --device " + sim.device() + " --line " + kLine), std::string::npos)
            << name << ": " << r.err;
    }
    fs::remove(journal);
}

}  // namespace
}  // namespace korvan::e2e
