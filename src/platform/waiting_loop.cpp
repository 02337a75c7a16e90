#include "waiting_loop.hpp"

#include <algorithm>
#include <chrono>

namespace korvan::platform {

std::int64_t WaitingLoop::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t WaitingLoop::nowUs() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

serial::TimerId WaitingLoop::schedule(std::int64_t delayMs, std::function<void()> callback) {
    return timers_.add(nowUs() + std::max<std::int64_t>(delayMs, 0) * 1000, std::move(callback));
}

serial::TimerId WaitingLoop::scheduleUs(std::int64_t delayUs, std::function<void()> callback) {
    return timers_.add(nowUs() + std::max<std::int64_t>(delayUs, 0), std::move(callback));
}

serial::TimerId WaitingLoop::scheduleAtUs(std::int64_t atUs, std::function<void()> callback) {
    return timers_.add(atUs, std::move(callback));
}

void WaitingLoop::cancel(serial::TimerId id) { timers_.cancel(id); }

void WaitingLoop::run() {
    quit_ = false;
    while (!quit_) iterate(-1);
}

bool WaitingLoop::runUntil(const std::function<bool()>& done, std::int64_t limitMs) {
    quit_ = false;
    const std::int64_t end = nowMs() + std::max<std::int64_t>(limitMs, 0);
    while (!done() && !quit_) {
        const std::int64_t left = end - nowMs();
        if (left <= 0) break;
        iterate(left);
    }
    return done();
}

void WaitingLoop::iterate(std::int64_t maxWaitMs) {
    const bool ran = timers_.runDue(nowUs(), [this] { return quit_; });
    if (quit_) return;
    const auto due = timers_.nextDue();
    if (ran) {
        // The caller may have what it waits for already (runUntil checks between rounds): the
        // system's events are waited for in the next round. When more timers are due at once, they
        // are looked at now, so that timers cannot keep them waiting.
        if (due && *due <= nowUs()) waitForEvents(0);
        return;
    }
    std::int64_t wait = maxWaitMs < 0 ? -1 : maxWaitMs * 1000;
    if (due) {
        const std::int64_t untilTimer = std::max<std::int64_t>(*due - nowUs(), 0);
        wait = wait < 0 ? untilTimer : std::min(wait, untilTimer);
    }
    waitForEvents(wait);
}

}  // namespace korvan::platform
