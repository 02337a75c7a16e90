#pragma once
// The event source every piece of logic runs on: a clock and one-shot callbacks.
// Everything happens on one thread; a callback never runs inside another one.
// Implementations: a virtual clock (tests, demo line), a poll() loop (command-line tools),
// and Qt's event loop (the GUI).
#include <algorithm>
#include <cstdint>
#include <functional>

namespace korvan::serial {

using TimerId = std::uint64_t;  // 0 is never a valid id

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Milliseconds since an arbitrary epoch; monotonic.
    virtual std::int64_t nowMs() const = 0;
    // Runs `callback` once, `delayMs` from now (0: as soon as the current event is done).
    virtual TimerId schedule(std::int64_t delayMs, std::function<void()> callback) = 0;
    // Cancelling an id that already ran or was cancelled does nothing.
    virtual void cancel(TimerId id) = 0;

    // The same clock in microseconds, for what happens within a millisecond (the characters of a
    // fast serial line). A clock that only counts whole ms gives its ms here, and rounds a delay
    // up to the next whole ms.
    virtual std::int64_t nowUs() const { return nowMs() * 1000; }
    virtual TimerId scheduleUs(std::int64_t delayUs, std::function<void()> callback) {
        return schedule((std::max<std::int64_t>(delayUs, 0) + 999) / 1000, std::move(callback));
    }
};

// A repeating user-interface timer (interval in ms, enabled flag, one handler) on a Scheduler.
class IntervalTimer {
public:
    IntervalTimer(Scheduler& scheduler, std::function<void()> onTimer);
    ~IntervalTimer();
    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    void setInterval(std::int64_t ms);
    std::int64_t interval() const { return intervalMs_; }
    void setEnabled(bool enabled);
    bool enabled() const { return pending_ != 0; }

private:
    void arm();
    Scheduler& scheduler_;
    std::function<void()> onTimer_;
    std::int64_t intervalMs_ = 1000;
    TimerId pending_ = 0;
};

}  // namespace korvan::serial
