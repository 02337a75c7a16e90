#pragma once
// What the system event loops of the command-line tools share: one-shot timers on the steady
// clock, run/runUntil/quit, and the turn that runs the due timers and then waits for the system's
// events until the next timer is due. Each system supplies the wait: poll() on POSIX,
// WaitForMultipleObjects on Windows. One thread; callbacks never nest.
//
// The timers are kept in microseconds of the steady clock, and the wait ends when the next one is
// due: a wait of whole milliseconds counted from the moment of the call would fire each timer up
// to a millisecond late, and a chain of timers (a paced reply, a request after a reply) would
// add that up.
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
    // The steady clock in microseconds, and timers at such times: for what paces bytes finer than
    // the millisecond (the simulator's wire).
    std::int64_t nowUs() const override;
    serial::TimerId scheduleUs(std::int64_t delayUs, std::function<void()> callback) override;
    serial::TimerId scheduleAtUs(std::int64_t atUs, std::function<void()> callback);

    // Runs until quit() or a termination request.
    void run();
    // Runs until done() holds, quit() is called or limitMs of real time have passed. Returns done().
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs);
    void quit() { quit_ = true; }
    // The signal (or console event) that ended run(), 0 when none did.
    int terminatedBy() const { return signal_; }

protected:
    // Waits at most waitUs microseconds (-1: until an event) for the system's events and
    // dispatches them; stops dispatching once quitting().
    virtual void waitForEvents(std::int64_t waitUs) = 0;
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
