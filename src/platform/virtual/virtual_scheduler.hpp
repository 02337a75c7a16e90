#pragma once
// A scheduler on a virtual clock: time moves only when the caller runs it, so a whole session of
// requests, replies and time-outs runs in a test in microseconds, deterministically.
//
// The clock counts microseconds, so that the characters of a fast line (a quarter of a ms at
// 38400 baud) arrive when they end, not at the next whole ms. Its ms reading is the whole ms by
// which now has come (rounded up): an event at 12.3 ms reads 13, and a delay of n ms from it
// reads 13 + n.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "serial/scheduler.hpp"

namespace korvan::platform {

class VirtualScheduler : public serial::Scheduler {
public:
    std::int64_t nowMs() const override { return (now_ + 999) / 1000; }
    std::int64_t nowUs() const override { return now_; }
    serial::TimerId schedule(std::int64_t delayMs, std::function<void()> callback) override;
    serial::TimerId scheduleUs(std::int64_t delayUs, std::function<void()> callback) override;
    void cancel(serial::TimerId id) override;

    // Runs every callback due up to now + ms (in time order, ties in scheduling order) and leaves
    // the clock at now + ms.
    void advance(std::int64_t ms);
    // Runs callbacks until `done` holds or the clock would pass now + limitMs. Returns done().
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs);
    // Runs what is due now without moving the clock.
    void runPending() { advance(0); }
    bool idle() const { return queue_.empty(); }
    // Callbacks waiting to run (a queue that grows is a leak of timers).
    std::size_t pending() const { return queue_.size(); }

private:
    bool runNext(std::int64_t limitUs);
    std::int64_t now_ = 0;  // µs
    serial::TimerId nextId_ = 1;
    // (due time in µs, id) -> callback; ids grow, so equal times run in scheduling order
    std::map<std::pair<std::int64_t, serial::TimerId>, std::function<void()>> queue_;
    std::map<serial::TimerId, std::int64_t> dueById_;
};

}  // namespace korvan::platform
