#pragma once
// A Scheduler for the command-line tools on Windows: one-shot timers on the steady clock, watches
// on waitable handles (the events of overlapped I/O) through WaitForMultipleObjects, and an
// orderly end on Ctrl+C, Ctrl+Break or closing the console. One thread; callbacks never nest.
// The counterpart of PosixEventLoop, with the same run/runUntil/quit and termination interface.
#include <cstdint>
#include <functional>
#include <map>

#include "serial/scheduler.hpp"
#include "timer_queue.hpp"

namespace korvan::platform {

using WatchId = std::uint64_t;  // 0 is never a valid id

class Win32EventLoop : public serial::Scheduler {
public:
    using Handle = void*;  // a Win32 HANDLE, without <windows.h> in every includer

    Win32EventLoop();
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    std::int64_t nowMs() const override;
    serial::TimerId schedule(std::int64_t delayMs, std::function<void()> callback) override;
    void cancel(serial::TimerId id) override;

    // Calls onSignaled whenever `handle` is signaled. Waiting resets an auto-reset event; a
    // manual-reset one stays signaled until its owner resets it (starting the next overlapped
    // operation does), or the loop reports it again at once. Only the first 64 watches
    // (MAXIMUM_WAIT_OBJECTS) are waited for.
    WatchId watch(Handle handle, std::function<void()> onSignaled);
    // Unwatching an id that is gone does nothing.
    void unwatch(WatchId id);

    // Runs until quit() or a termination request (see catchTerminationSignals).
    void run();
    // Runs until done() holds, quit() is called or limitMs of real time have passed. Returns done().
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs);
    void quit() { quit_ = true; }

    // Makes Ctrl+C (SIGINT), Ctrl+Break (SIGBREAK) and closing the console (SIGTERM) end run()
    // of this loop (one loop per process may do so). Returns false when that is not possible.
    bool catchTerminationSignals();
    // The signal number of the request that ended run(), 0 when none did.
    int terminatedBy() const { return signal_; }

private:
    // Waits at most maxWaitMs (-1: until a timer or a handle) and dispatches what is ready.
    void iterate(std::int64_t maxWaitMs);
    bool runDueTimers();  // true when a callback ran
    void dispatch(WatchId id);
    void onTerminationRequest();

    struct Watch {
        Handle handle;
        std::function<void()> onSignaled;
    };

    TimerQueue timers_;
    WatchId nextWatchId_ = 1;
    std::map<WatchId, Watch> watches_;
    bool quit_ = false;
    int signal_ = 0;
    Handle terminationEvent_ = nullptr;
    bool timerPeriodSet_ = false;
};

}  // namespace korvan::platform
