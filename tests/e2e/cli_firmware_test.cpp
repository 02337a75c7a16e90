// korvan-cli firmware through korvan-sim: a 32 KB update of an RX5 completes and the controller
// then answers with the new version; damaged files are refused before the port is even opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "firmware/loader_settings.hpp"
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
    records.push_back({firmware::kVersionImageAddress, {3, 0x45}});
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
        // The device does not exist: a port opened would end with exit 2.
        std::vector<std::string> args = {"firmware", "--device", "/nonexistent/tty", "--line", "9600,7,E,1,ASCII", c.file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = RunCli(args, kRunMs);
        EXPECT_EQ(r.exitCode, 1) << c.file << r.err;
        EXPECT_EQ(r.out, c.text) << c.file;
    }
}

}  // namespace
}  // namespace korvan::e2e
