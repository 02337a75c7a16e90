#pragma once
// A Scheduler on poll() and CLOCK_MONOTONIC for the command-line tools and korvan-sim: one-shot
// timers, watches on file descriptors, and an orderly end on SIGINT/SIGTERM through a self-pipe.
// One thread; callbacks never nest.
#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "serial/scheduler.hpp"
#include "timer_queue.hpp"

namespace korvan::platform {

using WatchId = std::uint64_t;  // 0 is never a valid id

class PosixEventLoop : public serial::Scheduler {
public:
    PosixEventLoop();
    ~PosixEventLoop() override;
    PosixEventLoop(const PosixEventLoop&) = delete;
    PosixEventLoop& operator=(const PosixEventLoop&) = delete;

    std::int64_t nowMs() const override;
    serial::TimerId schedule(std::int64_t delayMs, std::function<void()> callback) override;
    void cancel(serial::TimerId id) override;

    // Calls onEvent with poll()'s revents whenever fd is ready for `events` (POLLIN, POLLOUT) or
    // reports POLLHUP/POLLERR/POLLNVAL. A watcher that sees a hang-up must unwatch (or close) its
    // descriptor, or the loop reports it again at once.
    WatchId watch(int fd, short events, std::function<void(short revents)> onEvent);
    WatchId watchReadable(int fd, std::function<void(short revents)> onEvent) {
        return watch(fd, POLLIN, std::move(onEvent));
    }
    // Unwatching an id that is gone does nothing.
    void unwatch(WatchId id);

    // Runs until quit() or a termination signal (see catchTerminationSignals).
    void run();
    // Runs until done() holds, quit() is called or limitMs of real time have passed. Returns done().
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs);
    void quit() { quit_ = true; }

    // Makes SIGINT and SIGTERM end run() of this loop (one loop per process may do so).
    // Returns false when the handlers could not be installed.
    bool catchTerminationSignals();
    // The signal that ended run(), 0 when none did.
    int terminatedBy() const { return signal_; }

private:
    // Waits at most maxWaitMs (-1: until a timer or a descriptor) and dispatches what is ready.
    void iterate(std::int64_t maxWaitMs);
    bool runDueTimers();  // true when a callback ran
    void drainSignalPipe(short revents);

    struct Watch {
        int fd;
        short events;
        std::function<void(short)> onEvent;
    };

    TimerQueue timers_;
    WatchId nextWatchId_ = 1;
    std::map<WatchId, Watch> watches_;
    bool quit_ = false;
    int signal_ = 0;
    int signalPipe_[2] = {-1, -1};
    WatchId signalWatch_ = 0;
};

}  // namespace korvan::platform
