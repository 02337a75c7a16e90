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
#include "waiting_loop.hpp"

namespace korvan::platform {

using WatchId = std::uint64_t;  // 0 is never a valid id

class PosixEventLoop : public WaitingLoop {
public:
    PosixEventLoop();
    ~PosixEventLoop() override;
    PosixEventLoop(const PosixEventLoop&) = delete;
    PosixEventLoop& operator=(const PosixEventLoop&) = delete;

    // Calls onEvent with poll()'s revents whenever fd is ready for `events` (POLLIN, POLLOUT) or
    // reports POLLHUP/POLLERR/POLLNVAL. A watcher that sees a hang-up must unwatch (or close) its
    // descriptor, or the loop reports it again at once.
    WatchId watch(int fd, short events, std::function<void(short revents)> onEvent);
    WatchId watchReadable(int fd, std::function<void(short revents)> onEvent) {
        return watch(fd, POLLIN, std::move(onEvent));
    }
    // Unwatching an id that is gone does nothing.
    void unwatch(WatchId id);

    // Makes SIGINT and SIGTERM end run() of this loop (one loop per process may do so).
    // Returns false when the handlers could not be installed.
    bool catchTerminationSignals();

protected:
    void waitForEvents(std::int64_t waitUs) override;

private:
    void drainSignalPipe(short revents);

    struct Watch {
        int fd;
        short events;
        std::function<void(short)> onEvent;
    };

    WatchId nextWatchId_ = 1;
    std::map<WatchId, Watch> watches_;
    int signalPipe_[2] = {-1, -1};
    WatchId signalWatch_ = 0;
};

}  // namespace korvan::platform
