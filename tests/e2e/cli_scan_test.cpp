// korvan-cli scan: the demo line's controllers under their factory settings, and a controller
// behind korvan-sim found under its own baud rate and framing.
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

TEST(CliScan, FindsTheDemoLinesControllersAndNothingElse) {
    const RunResult r = RunCli({"scan", "--demo", "--addr-range", "1-8", "--parity", "E", "--stop", "1"}, kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> expected;
    for (int a = 1; a <= 6; ++a)
        expected.push_back("{\"address\":" + std::to_string(a) + ",\"line\":\"9600,7,E,1,ASCII\"}");
    EXPECT_EQ(Lines(r.out), expected);
    EXPECT_NE(r.err.find("finished, 6 found, 120 probes"), std::string::npos) << r.err;

    const RunResult none = RunCli({"scan", "--demo", "--addr", "9", "--baud", "9600", "--framing", "ASCII"}, kRunMs);
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(RunCli({"scan", "--demo", "--parity", "X"}, kRunMs).exitCode, 2);
    EXPECT_EQ(RunCli({"scan", "--demo", "--addr-range", "9-3"}, kRunMs).exitCode, 2);
}

TEST(CliScan, FindsASimulatedControllerUnderItsBaudRateAndFraming) {
    KorvanSim sim({"--pty", "--line", "9600,7,E,1,ASCII", "--controller", "rx5@3:19200,8,N,2,RTU"});
    ASSERT_FALSE(sim.device().empty());
    const RunResult r = RunCli({"scan", "--device", sim.device(), "--addr", "3", "--data", "8", "--stop", "2"}, kRunMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A pseudo-terminal carries the baud rate and odd parity only: even and none look alike there.
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{R"({"address":3,"line":"19200,8,E,2,RTU"})",
                                                      R"({"address":3,"line":"19200,8,N,2,RTU"})"}));
}

}  // namespace
}  // namespace korvan::e2e
