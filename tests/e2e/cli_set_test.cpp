// korvan-cli set: a write the controller echoes, one it refuses, and one to a silent address, on
// the demo line and through korvan-sim on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

// Bound in milliseconds passed to RunToEnd for each korvan-cli run.
constexpr std::int64_t kRunMs = 30000;

// Builds a whole korvan-cli command line: the program path, "set", the port options as given (for
// example {"--demo"} or {"--device", path}), then the line, station, register 4701 and value. Each
// test varies only the port, line, station and value.
std::vector<std::string> Set(std::vector<std::string> port, const std::string& line, int station, int value) {
    std::vector<std::string> argv = {KORVAN_CLI_PATH, "set"};
    argv.insert(argv.end(), port.begin(), port.end());
    for (const std::string& a : {std::string("--line"), line, std::string("--station"), std::to_string(station),
                                 std::string("--reg"), std::string("4701"), std::string("--value"), std::to_string(value)})
        argv.push_back(a);
    return argv;
}

TEST(CliSet, TheDemoControllerEchoesTheWrite) {
    const RunResult r = RunToEnd(Set({"--demo"}, "9600,7,E,1,ASCII", 2, 300), kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "written\n");
}

TEST(CliSet, ARefusedWriteIsAWriteErrorAndASilentAddressATimeOut) {
    struct Case {
        const char* name;
        std::vector<std::string> simArgs;
        int station;
        std::string text;
    };
    // In the refused case the simulator answers station 1 with an exception. In the silent case
    // station 7 is asked, where no controller sits, so nothing answers. Both must end with exit
    // status 1 and print only their own message text.
    const Case cases[] = {
        {"refused", {"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1", "--fault", "1:exception"}, 1,
         "写入错误 : 不合法的指令 !!!\n"},
        {"silent", {"--pty", "--line", "9600,8,N,1,RTU", "--controller", "rx2@1"}, 7, "接收资料愈时\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a new simulator, so the fault set for the first case is absent when the
        // second runs.
        KorvanSim sim(c.simArgs);
        ASSERT_FALSE(sim.device().empty()) << c.name;
        const RunResult r = RunToEnd(Set({"--device", sim.device()}, "9600,8,N,1,RTU", c.station, 300), kRunMs);
        EXPECT_EQ(r.exitCode, 1) << c.name << r.err;
        EXPECT_EQ(r.out, c.text) << c.name;
    }
}

}  // namespace
}  // namespace korvan::e2e
