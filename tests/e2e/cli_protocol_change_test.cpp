// korvan-cli protocol-change through korvan-sim: the RX5 answers at its new address and settings
// afterwards (a scan finds it there and no longer at the old ones); a silent address times out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli.hpp"
#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

constexpr std::int64_t kRunMs = 60000;

TEST(CliProtocolChange, TheControllerMovesAndAScanFindsItAtItsNewSettings) {
    KorvanSim sim({"--pty", "--line", "9600,7,E,1,ASCII", "--controller", "rx5@1"});
    ASSERT_FALSE(sim.device().empty());
    const RunResult r = RunCli({"protocol-change", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", "1",
                                "--new-addr", "9", "--new-line", "19200,8,N,2,RTU", "--sync"},
                               kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "RX5 通讯协议设定完成\n");

    const RunResult there = RunCli({"scan", "--device", sim.device(), "--addr", "9", "--parity", "N", "--stop", "2"}, kRunMs);
    EXPECT_EQ(there.exitCode, 0) << there.err;
    EXPECT_EQ(Lines(there.out), std::vector<std::string>{R"({"address":9,"line":"19200,8,N,2,RTU"})"});
    const RunResult gone = RunCli({"scan", "--device", sim.device(), "--addr", "1", "--baud", "9600", "--framing", "ASCII"}, kRunMs);
    EXPECT_EQ(gone.exitCode, 1) << gone.err;
    EXPECT_EQ(gone.out, "");

    // Nobody is at the old address any more.
    const RunResult silent = RunCli({"protocol-change", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr",
                                     "1", "--new-addr", "2", "--new-line", "9600,7,E,1,ASCII"},
                                    kRunMs);
    EXPECT_EQ(silent.exitCode, 1) << silent.err;
    EXPECT_EQ(silent.out, "接收愈时,设定失败\n");
    EXPECT_EQ(RunCli({"protocol-change", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "3", "--new-addr", "248",
                      "--new-line", "9600,7,E,1,ASCII"},
                     kRunMs)
                  .exitCode,
              2);
}

}  // namespace
}  // namespace korvan::e2e
