// korvan-cli monitor --reconnect over a socat pair of pseudo-terminals: the pair and the simulator
// go away (an adapter pulled) and come back under the same link names; the readings resume
// without restarting the command.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/process.hpp"
#include "support/sim_process.hpp"

namespace korvan::e2e {
namespace {

using testing::ChildProcess;
using testing::KorvanSim;

void Pause(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

// socat's pair and korvan-sim on its one end, gone when the handle goes (socat removes its links).
class SimulatedAdapter {
public:
    SimulatedAdapter(const std::string& simEnd, const std::string& pcEnd) {
        socat_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"socat", "pty,raw,echo=0,link=" + simEnd, "pty,raw,echo=0,link=" + pcEnd});
        for (int i = 0; i < 300 && !(Exists(simEnd) && Exists(pcEnd)); ++i) Pause(10);
        sim_ = std::make_unique<KorvanSim>(std::vector<std::string>{"--device", simEnd, "--line", "9600,7,E,1,ASCII",
                                                                    "--controller", "rx2@1", "--controller", "rx7@2"});
        ready_ = sim_->device() == simEnd;
    }
    ~SimulatedAdapter() {
        sim_.reset();
        socat_->signal(SIGTERM);
        socat_->waitExit(2000);
    }
    bool ready() const { return ready_; }

private:
    static bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
    std::unique_ptr<ChildProcess> socat_;
    std::unique_ptr<KorvanSim> sim_;
    bool ready_ = false;
};

// Reads lines until `n` readings came (or a line containing `until`); false after timeoutMs.
bool ReadUntil(ChildProcess& cli, int n, const std::string& until, std::int64_t timeoutMs, int* readings) {
    const std::int64_t steps = timeoutMs / 100;
    for (std::int64_t i = 0; i < steps; ++i) {
        while (auto line = cli.readLine(100)) {
            if (line->find("\"pv\"") != std::string::npos) ++*readings;
            if (!until.empty() && line->find(until) != std::string::npos) return true;
            if (until.empty() && *readings >= n) return true;
        }
    }
    return false;
}

TEST(CliReconnect, ReadingsResumeWhenTheSameDeviceComesBack) {
    char dir[] = "/tmp/korvan-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string simEnd = std::string(dir) + "/sim", pcEnd = std::string(dir) + "/pc";
    struct RemoveDir {
        std::string path;
        ~RemoveDir() { std::filesystem::remove_all(path); }
    } removeDir{dir};

    auto adapter = std::make_unique<SimulatedAdapter>(simEnd, pcEnd);
    ASSERT_TRUE(adapter->ready());
    ChildProcess cli({KORVAN_CLI_PATH, "monitor", "--device", pcEnd, "--line", "9600,7,E,1,ASCII", "--station", "1",
                      "--station", "2", "--reconnect"});
    int readings = 0;
    ASSERT_TRUE(ReadUntil(cli, 6, "", 15000, &readings)) << cli.err();

    adapter.reset();  // pulled
    ASSERT_TRUE(ReadUntil(cli, 0, "\"event\":\"port\"", 10000, &readings)) << cli.out();
    Pause(1500);
    readings = 0;
    while (auto line = cli.readLine(50)) readings += line->find("\"pv\"") != std::string::npos;
    EXPECT_EQ(readings, 0);
    EXPECT_FALSE(cli.waitExit(0).has_value()) << "the command ended instead of waiting: " << cli.err();

    adapter = std::make_unique<SimulatedAdapter>(simEnd, pcEnd);  // plugged in again
    ASSERT_TRUE(adapter->ready());
    readings = 0;
    EXPECT_TRUE(ReadUntil(cli, 6, "", 20000, &readings)) << cli.out() << cli.err();

    cli.signal(SIGINT);
    EXPECT_EQ(cli.waitExit(5000), 0) << cli.err();
}

}  // namespace
}  // namespace korvan::e2e
