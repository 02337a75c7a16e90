#pragma once
// What the system event loops of the command-line tools share: one-shot timers on the steady
// clock, run/runUntil/quit, and the turn that runs the due timers and then waits for the system's
// events until the next timer is due. Each system supplies the wait: poll() on POSIX,
// WaitForMultipleObjects on Windows. One thread; callbacks never nest.
#include <cstdint>
#include <functional>

#include "serial/scheduler.hpp"
#include "timer_queue.hpp"

namespace korvan::platform {

class WaitingLoop : public serial::Scheduler {
public:
    std::int64_t nowMs() const override;
    serial::TimerId schedule(std::int64_t delayMs, std::function<void()> callback) override;
    void cancel(serial::TimerId id) override;

    // Runs until quit() or a termination request.
    void run();
    // Runs until done() holds, quit() is called or limitMs of real time have passed. Returns done().
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs);
    void quit() { quit_ = true; }
    // The signal (or console event) that ended run(), 0 when none did.
    int terminatedBy() const { return signal_; }

protected:
    // Waits at most waitMs (-1: until an event) for the system's events and dispatches them; stops
    // dispatching once quitting().
    virtual void waitForEvents(std::int64_t waitMs) = 0;
    bool quitting() const { return quit_; }
    // A termination request arrived: run() ends.
    void terminate(int signal) {
        signal_ = signal;
        if (signal != 0) quit_ = true;
    }

private:
    void iterate(std::int64_t maxWaitMs);

    TimerQueue timers_;
    bool quit_ = false;
    int signal_ = 0;
};

}  // namespace korvan::platform
