#pragma once
// A Scheduler for the command-line tools on Windows: one-shot timers on the steady clock, watches
// on waitable handles (the events of overlapped I/O) through WaitForMultipleObjects, and an
// orderly end on Ctrl+C, Ctrl+Break or closing the console. One thread; callbacks never nest.
// The counterpart of PosixEventLoop, with the same run/runUntil/quit and termination interface.
#include <cstdint>
#include <functional>
#include <map>

#include "serial/scheduler.hpp"
#include "waiting_loop.hpp"

namespace korvan::platform {

using WatchId = std::uint64_t;  // 0 is never a valid id

class Win32EventLoop : public WaitingLoop {
public:
    using Handle = void*;  // a Win32 HANDLE, without <windows.h> in every includer

    Win32EventLoop();
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    // Calls onSignaled whenever `handle` is signaled. Waiting resets an auto-reset event; a
    // manual-reset one stays signaled until its owner resets it (starting the next overlapped
    // operation does), or the loop reports it again at once. Only the first 64 watches
    // (MAXIMUM_WAIT_OBJECTS) are waited for.
    WatchId watch(Handle handle, std::function<void()> onSignaled);
    // Unwatching an id that is gone does nothing.
    void unwatch(WatchId id);

    // Makes Ctrl+C (SIGINT), Ctrl+Break (SIGBREAK) and closing the console (SIGTERM) end run()
    // of this loop (one loop per process may do so). Returns false when that is not possible.
    bool catchTerminationSignals();

protected:
    void waitForEvents(std::int64_t waitUs) override;

private:
    void dispatch(WatchId id);
    void onTerminationRequest();

    struct Watch {
        Handle handle;
        std::function<void()> onSignaled;
    };

    WatchId nextWatchId_ = 1;
    std::map<WatchId, Watch> watches_;
    Handle terminationEvent_ = nullptr;
    bool timerPeriodSet_ = false;
};

}  // namespace korvan::platform
