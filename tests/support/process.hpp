#pragma once
// Child processes for the tests that drive the programs: every wait is bounded, and a child still
// running when its handle goes is killed and reaped.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvan::testing {

class ChildProcess {
public:
    // Starts argv[0] (searched in PATH) with stdout and stderr on pipes. Throws on failure.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first line of stdout (without its LF), or none when none came within timeoutMs.
    std::optional<std::string> readLine(std::int64_t timeoutMs);
    // Waits for the exit; the exit code (128 + n for signal n), or none after timeoutMs.
    std::optional<int> waitExit(std::int64_t timeoutMs);
    void signal(int signo);

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    pid_t pid() const { return pid_; }
    // The most memory the child held at once, in kB; 0 until it has been waited for.
    long peakResidentKb() const { return peakResidentKb_; }

private:
    // Moves whatever the pipes hold into out_/err_, waiting at most waitMs for something.
    void pump(int waitMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    std::size_t lineTaken_ = 0;
    std::optional<int> exitCode_;
    long peakResidentKb_ = 0;
};

struct RunResult {
    std::optional<int> exitCode;  // none: killed after the time-out
    std::string out;
    std::string err;
    long peakResidentKb = 0;  // the child's, as ChildProcess::peakResidentKb
};
// Runs a command to its end, at most timeoutMs.
RunResult RunToEnd(const std::vector<std::string>& argv, std::int64_t timeoutMs);

}  // namespace korvan::testing
