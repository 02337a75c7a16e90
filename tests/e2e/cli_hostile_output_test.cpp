// What comes from the line or from a file reaches the terminal with its control bytes escaped:
// a device that answers with escape sequences, and a port map with one in a rejected entry.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "posix/pty.hpp"
#include "support/cli.hpp"
#include "support/scoped_env.hpp"

namespace korvan::e2e {
namespace {

// No byte that a terminal acts on: C0 controls (line ends excepted), DEL, 8-bit C1.
bool TerminalSafe(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
    return text.find("\xc2\x9b") == std::string::npos;
}

// A device that answers the first request with a reply full of control sequences.
class HostileDevice {
public:
    explicit HostileDevice(std::string reply) : reply_(std::move(reply)) {
        std::string error;
        pty_ = platform::PseudoTerminal::Create(error);
        if (pty_) thread_ = std::thread([this] { serve(); });
    }
    ~HostileDevice() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::string path() const { return pty_ ? pty_->slavePath() : std::string(); }

private:
    void serve() {
        std::string seen;
        while (!stop_) {
            pollfd p{pty_->masterFd(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(pty_->masterFd(), buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
            if (seen.find('\n') != std::string::npos) {
                (void)!::write(pty_->masterFd(), reply_.data(), reply_.size());
                seen.clear();
            }
        }
    }
    std::string reply_;
    std::unique_ptr<platform::PseudoTerminal> pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(CliHostileOutput, ReplyBytesFromTheLineArePrintedEscaped) {
    HostileDevice device(":01\x1b]0;owned\x07\x1b[2J\x9b" "31m\r\n");
    ASSERT_FALSE(device.path().empty());
    const testing::RunResult r = testing::RunCli({"request", "--device", device.path(), "--line", "9600,7,E,1,ASCII",
                                                  "--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"},
                                                 8000);
    EXPECT_TRUE(TerminalSafe(r.out)) << r.out;
    EXPECT_TRUE(TerminalSafe(r.err)) << r.err;
    EXPECT_NE(r.out.find("reply: :01\\x1b]0;owned\\x07\\x1b[2J\\x9b31m"), std::string::npos) << r.out;
}

TEST(CliHostileOutput, RejectedPortMapEntriesArePrintedEscaped) {
    char pattern[] = "/tmp/korvan-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    std::filesystem::create_directories(home / "korvan");
    // One entry is refused (no COM13), the other names a device that is not there.
    std::ofstream(home / "korvan" / "ports.conf") << "COM13=/dev/\x1b[2J\nCOM12=/nonexistent\x1b[31m\n";
    testing::ScopedEnv config("XDG_CONFIG_HOME", home.string());
    testing::ScopedEnv ports("KORVAN_PORTS", std::nullopt);
    const testing::RunResult r = testing::RunCli({"request", "--com", "12", "--line", "9600,7,E,1,ASCII", "--addr", "01",
                                                  "--kind", "0", "--reg", "4700", "--len", "2"},
                                                 8000);
    std::filesystem::remove_all(home);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(TerminalSafe(r.err)) << r.err;
    EXPECT_NE(r.err.find("COM13=/dev/\\x1b[2J"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/nonexistent\\x1b[31m"), std::string::npos) << r.err;
}

// A port map that is a link to /dev/zero or a FIFO: a message naming it, no hang, no growth.
TEST(CliHostileOutput, PortMapThatNeverEndsIsRefusedAtOnce) {
    char pattern[] = "/tmp/korvan-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    const std::filesystem::path conf = home / "korvan" / "ports.conf";
    std::filesystem::create_directories(conf.parent_path());
    testing::ScopedEnv config("XDG_CONFIG_HOME", home.string());
    testing::ScopedEnv ports("KORVAN_PORTS", "COM12=/nonexistent");  // still applies: COM12 is named, and absent
    for (const bool fifo : {false, true}) {
        std::filesystem::remove(conf);
        if (fifo) ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0);
        else std::filesystem::create_symlink("/dev/zero", conf);
        const auto start = std::chrono::steady_clock::now();
        const testing::RunResult r = testing::RunCli(
            {"request", "--com", "12", "--line", "9600,7,E,1,ASCII", "--addr", "01", "--kind", "0", "--reg", "4700", "--len", "2"},
            5000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << fifo;
        EXPECT_NE(r.err.find(conf.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("/nonexistent"), std::string::npos) << r.err;
        EXPECT_EQ(r.exitCode, 2) << r.err;
    }
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace korvan::e2e
