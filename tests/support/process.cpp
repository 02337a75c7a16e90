/*
 * Runs a child with stdout and stderr on non-blocking pipes and gathers its output in memory. All
 * reading goes through pump, which polls both pipes, appends what arrived, and closes a pipe once
 * its writer has closed it. readLine and waitExit call pump in short rounds against a monotonic
 * deadline. waitExit reaps the child with wait4 to get its exit code and peak memory, then drains
 * the pipes. The destructor kills and reaps a child that was never reaped.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace korvan::testing {
namespace {

// A monotonic clock, so deadlines do not move when the wall clock is changed.
std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A child killed by signal 9 gives 137, the shell's convention. A status that is neither an exit
// nor a signal gives -1.
int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of programs started later. The child's dup2 copies onto
    // descriptors 1 and 2 do not carry the flag, so only its stdout and stderr stay open across
    // exec.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error("pipe");
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execvp(args[0], args.data());
        // After fork the child uses only write and _exit, with no stdio and no exceptions. 127 is
        // the shell's code for a command that could not run.
        const char msg[] = "exec failed\n";
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, msg, sizeof msg - 1);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    ::fcntl(outFd_, F_SETFL, O_NONBLOCK);
    ::fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // A set exitCode_ means the child was already reaped, so there is nothing left to kill.
    if (!exitCode_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);  // SIGKILL cannot be ignored: this returns
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
}

void ChildProcess::pump(int waitMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    // Zero means the wait ran out and negative means an error (EINTR included); both leave the
    // buffers as they are.
    if (::poll(fds, 2, waitMs) <= 0) return;
    for (auto& p : fds) {
        if (p.fd < 0 || p.revents == 0) continue;
        char buffer[4096];
        ssize_t n;
        // Non-blocking reads drain the pipe until it is empty (-1, with EAGAIN) or closed (0).
        while ((n = ::read(p.fd, buffer, sizeof buffer)) > 0) {
            (p.fd == outFd_ ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        }
        if (n == 0) {  // writer closed: stop watching this pipe
            ::close(p.fd);
            (p.fd == outFd_ ? outFd_ : errFd_) = -1;
        }
    }
}

std::optional<std::string> ChildProcess::readLine(std::int64_t timeoutMs) {
    const std::int64_t end = monotonicMs() + timeoutMs;
    for (;;) {
        // lineTaken_ marks where the next unread line starts. out_ keeps all text, so out() still
        // returns everything.
        const auto lf = out_.find('\n', lineTaken_);
        if (lf != std::string::npos) {
            std::string line = out_.substr(lineTaken_, lf - lineTaken_);
            lineTaken_ = lf + 1;
            return line;
        }
        const std::int64_t left = end - monotonicMs();
        // Once both pipes are closed, no further line can arrive.
        if (left <= 0 || (outFd_ < 0 && errFd_ < 0)) return std::nullopt;
        // poll returns as soon as data arrives, so 50 ms only bounds a round in which nothing
        // comes.
        pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
    }
}

std::optional<int> ChildProcess::waitExit(std::int64_t timeoutMs) {
    const std::int64_t end = monotonicMs() + timeoutMs;
    while (!exitCode_) {
        int status = 0;
        struct rusage usage{};
        // With WNOHANG this returns 0 while the child still runs. The rusage holds the child's
        // ru_maxrss, which Linux reports in kB.
        const pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
        if (r == pid_) {
            exitCode_ = decodeStatus(status);
            peakResidentKb_ = usage.ru_maxrss;
            break;
        }
        const std::int64_t left = end - monotonicMs();
        if (left <= 0) return std::nullopt;
        // Reading the pipes keeps a chatty child from blocking; the short poll bounds each round.
        pump(static_cast<int>(std::min<std::int64_t>(left, 10)));
        if (outFd_ < 0 && errFd_ < 0) {
            struct timespec pause{0, 5 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // The child is gone: what it wrote is all in the pipes.
    while (outFd_ >= 0 || errFd_ >= 0) {
        // pump(0) never waits, so a round that adds nothing while a pipe is still open ends the
        // drain.
        const std::size_t before = out_.size() + err_.size();
        pump(0);
        if (out_.size() + err_.size() == before && (outFd_ >= 0 || errFd_ >= 0)) break;  // a grandchild holds a pipe
    }
    return exitCode_;
}

void ChildProcess::signal(int signo) {
    // Does nothing once the child is reaped, so a reused pid is never signalled.
    if (!exitCode_ && pid_ > 0) ::kill(pid_, signo);
}

RunResult RunToEnd(const std::vector<std::string>& argv, std::int64_t timeoutMs) {
    // If the time runs out, the output is copied first; the destructor then kills and reaps the
    // child on return.
    ChildProcess child(argv);
    RunResult result;
    result.exitCode = child.waitExit(timeoutMs);
    result.out = child.out();
    result.err = child.err();
    result.peakResidentKb = child.peakResidentKb();
    return result;
}

}  // namespace korvan::testing
