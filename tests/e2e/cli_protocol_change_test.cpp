// korvan-cli protocol-change through korvan-sim: the RX5 answers at its new address and settings
// afterwards (a scan finds it there and no longer at the old ones); a silent address times out;
// another family and an occupied address are refused; a signal stops it at a safe point.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "protocol/messages.hpp"
#include "support/cli.hpp"
#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using namespace korvan::testing;

// Limit, in milliseconds, handed to each RunCli call.
constexpr std::int64_t kRunMs = 60000;

TEST(CliProtocolChange, TheControllerMovesAndAScanFindsItAtItsNewSettings) {
    KorvanSim sim({"--pty", "--line", "9600,7,E,1,ASCII", "--controller", "rx5@1"});
    ASSERT_FALSE(sim.device().empty());
    // After this run the RX5 should live at address 9 with 19200 8N2 RTU. The completion message
    // names the family it found.
    const RunResult r = RunCli({"protocol-change", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", "1",
                                "--new-addr", "9", "--new-line", "19200,8,N,2,RTU", "--sync"},
                               kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "RX5 通讯协议设定完成\n");

    // The scan gets address 9, parity N and 2 stop bits, and must report exactly one hit carrying
    // the whole new line setting.
    const RunResult there = RunCli({"scan", "--device", sim.device(), "--addr", "9", "--parity", "N", "--stop", "2"}, kRunMs);
    EXPECT_EQ(there.exitCode, 0) << there.err;
    EXPECT_EQ(Lines(there.out), std::vector<std::string>{R"({"address":9,"line":"19200,8,N,2,RTU"})"});
    // At the old address, speed and framing nothing answers, so the scan exits 1 with empty
    // output.
    const RunResult gone = RunCli({"scan", "--device", sim.device(), "--addr", "1", "--baud", "9600", "--framing", "ASCII"}, kRunMs);
    EXPECT_EQ(gone.exitCode, 1) << gone.err;
    EXPECT_EQ(gone.out, "");

    // Nobody is at the old address any more.
    const RunResult silent = RunCli({"protocol-change", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr",
                                     "1", "--new-addr", "2", "--new-line", "9600,7,E,1,ASCII"},
                                    kRunMs);
    // The request to the old address gets no reply, so it ends in the window's timeout message and
    // exit 1.
    EXPECT_EQ(silent.exitCode, 1) << silent.err;
    EXPECT_EQ(silent.out, "接收愈时,设定失败\n");
    // 248 is past 247, the highest Modbus station address, so the demo run is refused as a usage
    // error, exit 2.
    EXPECT_EQ(RunCli({"protocol-change", "--demo", "--line", "9600,7,E,1,ASCII", "--addr", "3", "--new-addr", "248",
                      "--new-line", "9600,7,E,1,ASCII"},
                     kRunMs)
                  .exitCode,
              2);
}

TEST(CliProtocolChange, OtherFamiliesAndOccupiedAddressesAreRefused) {
    KorvanSim sim({"--pty", "--line", "9600,7,E,1,ASCII", "--controller", "rx5@1", "--controller", "rx2@2", "--controller",
                   "rx5@3"});
    ASSERT_FALSE(sim.device().empty());
    struct Case {
        const char* addr;
        const char* newAddr;
        std::string out;
    };
    // Address 2 is the RX2, which protocol-change refuses by family. Moving 1 to 3 or to 2 is
    // refused because another controller already answers there, whatever its family.
    const Case cases[] = {
        {"2", "7", "非法功能函数或不正确的机种\n"},
        {"1", "3", std::string(msg::kProtocolAddressTaken) + "\n"},
        {"1", "2", std::string(msg::kProtocolAddressTaken) + "\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunCli({"protocol-change", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", c.addr,
                                    "--new-addr", c.newAddr, "--new-line", "9600,7,E,1,ASCII"},
                                   kRunMs);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.out, c.out) << c.addr << " to " << c.newAddr;
    }
    // Nobody moved: all three still answer where they were.
    const RunResult scan = RunCli({"scan", "--device", sim.device(), "--baud", "9600", "--parity", "E", "--data", "7", "--stop", "1",
                                   "--framing", "ASCII", "--addr-range", "1-3"},
                                  kRunMs);
    // Three answers in the range 1-3 show that none of the refused requests moved anyone.
    EXPECT_EQ(Lines(scan.out).size(), 3u) << scan.out << scan.err;
}

TEST(CliProtocolChange, SigintStopsAfterTheEchoInFlightAndSaysWhereTheControllerIs) {
    // Replies delayed by 300 ms keep the change in flight long enough to signal it half-way.
    KorvanSim sim({"--pty", "--line", "9600,7,E,1,ASCII", "--controller", "rx5@1", "--latency-ms", "300"});
    ASSERT_FALSE(sim.device().empty());
    ChildProcess cli({KORVAN_CLI_PATH, "protocol-change", "--device", sim.device(), "--line", "9600,7,E,1,ASCII", "--addr", "1",
                      "--new-addr", "6", "--new-line", "9600,7,E,1,ASCII", "--sync"});
    // Polls for "step 1" on stderr for up to 600 × 50 ms = 30 s. Each wait must time out, because
    // an exit at this point would mean the run ended before the signal could be sent.
    for (int i = 0; i < 600 && cli.err().find("step 1") == std::string::npos; ++i)
        ASSERT_FALSE(cli.waitExit(50).has_value()) << cli.err();
    cli.signal(SIGINT);
    const std::optional<int> exitCode = cli.waitExit(kRunMs);
    ASSERT_TRUE(exitCode.has_value()) << "korvan-cli did not end on SIGINT";
    // 130 is 128 + SIGINT (2), the shell convention for a process ended by that signal.
    EXPECT_EQ(*exitCode, 130) << cli.err();
    // The echo already in flight completes, so the controller has moved: stdout says the change
    // stopped and that the controller answers at its new settings, and stderr names address 6.
    EXPECT_EQ(cli.out(), std::string(msg::kProtocolStopped) + " : " + msg::kProtocolAnswersAtNew + "\n") << cli.err();
    EXPECT_NE(cli.err().find("moved to address 6"), std::string::npos) << cli.err();
}

}  // namespace
}  // namespace korvan::e2e
