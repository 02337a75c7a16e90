// korvan-cli firmware through korvan-sim: a 32 KB update of an RX5 completes and the controller
// then answers with the new version; damaged files are refused before the port is even opened; an
// image goes only to a controller of its model at the address (or, with --recover, to one that
// waits in its loader); a signal stops the update at a safe point and says what the controller holds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/loader_settings.hpp"
#include "protocol/messages.hpp"
#include "support/cli.hpp"
#include "support/ku_file.hpp"
#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

constexpr std::int64_t kRunMs = 120000;

struct KuDir {
    KuDir() { std::filesystem::create_directories(path); }
    ~KuDir() { std::filesystem::remove_all(path); }
    std::string file(const char* name, const std::vector<std::uint8_t>& bytes) const {
        const std::string p = path + "/" + name;
        WriteFile(p, bytes);
        return p;
    }
    std::string path = (std::filesystem::temp_directory_path() / ("korvan-cli-ku-" + std::to_string(::getpid()))).string();
};

TEST(CliFirmware, A32KbUpdateCompletesAndTheControllerRunsTheNewVersion) {
    KuDir dir;
    std::vector<KuRecord> records = ImageRecords(32 * 1024, 16, 0x0000);
    records.push_back({shell::kVersionImageAddress, {3, 0x45}});
    const std::string file = dir.file("test.ku", MakeKu(12, records, 2468));

    KorvanSim sim({"--pty", "--controller", "rx5@1"});
    ASSERT_FALSE(sim.device().empty());
    const RunResult r = RunCli({"firmware", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", "1", file,
                                "--key", "2468"},
                               kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "软件成功更新\n");
    std::cerr << r.err.substr(r.err.rfind("firmware: loader phase")) << "\n";

    const RunResult version = RunCli({"request", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", "01",
                                      "--kind", "0", "--reg", "472A", "--len", "1"},
                                     kRunMs);
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_NE(version.out.find(":0103020345"), std::string::npos) << version.out;
}

TEST(CliFirmware, DamagedFilesAreRefusedBeforeThePortIsOpened) {
    KuDir dir;
    const std::vector<KuRecord> records = ImageRecords(256, 16);
    std::vector<std::uint8_t> shortRecord = MakeKu(12, records);
    shortRecord.pop_back();
    struct Case {
        std::string file;
        std::vector<std::string> extra;
        const char* text;
    };
    const Case cases[] = {
        {dir.file("short.ku", shortRecord), {}, "资料内容或档案长度错误 !\n"},
        {dir.file("header.ku", {0, 1, 0}), {}, "资料内容或档案长度错误 !\n"},
        {dir.file("none.ku", MakeKu(12, {})), {}, "资料内容或档案长度错误 !\n"},
        {dir.file("sum.ku", MakeKu(12, records, {}, 1)), {}, "程序检查码错误 !\n"},
        {dir.file("key.ku", MakeKu(12, records, 1234)), {"--key", "1299"}, "资料内容或档案长度错误 !\n"},
        {dir.path, {}, "无法执行下列动作: 开启档案, 读取或搜寻资料\n"},
    };
    for (const Case& c : cases) {
        // The device does not exist: a port opened would say so.
        std::vector<std::string> args = {"firmware", "--device", "/nonexistent/tty", "--line", "9600,7,E,1,ASCII", c.file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = RunCli(args, kRunMs);
        EXPECT_EQ(r.exitCode, 2) << c.file << r.err;
        EXPECT_EQ(r.err.find("/nonexistent/tty"), std::string::npos) << c.file << r.err;
        EXPECT_EQ(r.out, c.text) << c.file;
    }
}

TEST(CliFirmware, TheImageGoesOnlyToItsModelAtTheAddressOrWithRecoverToAWaitingLoader) {
    KuDir dir;
    const std::string rx5 = dir.file("rx5.ku", MakeKu(12, ImageRecords(256, 16)));
    const std::string rx2 = dir.file("rx2.ku", MakeKu(11, ImageRecords(256, 16)));
    // An RX2 powered up in its update mode at 1; nobody at 9.
    KorvanSim sim({"--pty", "--controller", "rx2@1"});
    ASSERT_FALSE(sim.device().empty());
    struct Case {
        std::string file;
        const char* addr;
        bool recover;
        int exitCode;
        std::string out;
    };
    const Case cases[] = {
        {rx5, "9", false, 1, std::string(msg::kUpdateNoAnswer) + "\n"},
        {rx5, "1", false, 1, std::string(msg::kUpdateModelMismatch) + "RX2\n"},
        {rx2, "9", true, 0, "软件成功更新\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"firmware", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", c.addr, c.file};
        if (c.recover) args.push_back("--recover");
        const RunResult r = RunCli(args, kRunMs);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.file << " at " << c.addr << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << r.err;
    }
}

TEST(CliFirmware, SigintStopsAtASafePointAndSaysWhatTheControllerHolds) {
    KuDir dir;
    const std::string file = dir.file("big.ku", MakeKu(12, ImageRecords(60 * 1024, 16)));
    // Each loader reply takes its time, so that the update is still writing when the signal comes.
    KorvanSim sim({"--pty", "--controller", "rx5@1", "--latency-ms", "5"});
    ASSERT_FALSE(sim.device().empty());
    ChildProcess cli({KORVAN_CLI_PATH, "firmware", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", file, "--progress"});
    for (int i = 0; i < 600 && cli.err().find("写入资料中") == std::string::npos; ++i)
        ASSERT_FALSE(cli.waitExit(100).has_value()) << cli.err();
    cli.signal(SIGINT);
    const std::optional<int> exitCode = cli.waitExit(kRunMs);
    ASSERT_TRUE(exitCode.has_value()) << "korvan-cli did not end on SIGINT";
    EXPECT_EQ(*exitCode, 130) << cli.err();
    EXPECT_EQ(cli.out(), std::string(msg::kUpdateStopped) + msg::kHeldLoaderPartial + "\n");
    EXPECT_NE(cli.err().find("interrupted after"), std::string::npos) << cli.err();
    // The last progress figure is where it stopped, not 100.
    const std::size_t last = cli.err().rfind("%\n");
    ASSERT_NE(last, std::string::npos);
    const std::size_t from = cli.err().rfind(' ', last);
    EXPECT_LT(std::stoi(cli.err().substr(from + 1, last - from - 1)), 100) << cli.err();

    // The next update of that controller tells the stopped one and how to finish it: the
    // controller waits in its loader, so it answers only an update told to recover it.
    const RunResult again =
        RunCli({"firmware", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", file}, kRunMs);
    EXPECT_EQ(again.out, std::string(msg::kUpdateNoAnswer) + "\n") << again.err;
    EXPECT_NE(again.err.find("korvan-cli firmware: 上次的轫体更新已取消 (地址 1, "), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("; 重新执行: korvan-cli firmware --device " + sim.device() + " --line 9600,7,E,1,ASCII --addr 1 --recover " + file + "\n"),
              std::string::npos)
        << again.err;
    // The entry would be told to a later test that gets the same pseudo-terminal.
    std::filesystem::remove(std::filesystem::path(::getenv("XDG_CONFIG_HOME")) / "korvan" / "transfers.journal");
}

}  // namespace
}  // namespace korvan::e2e
