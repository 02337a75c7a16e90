/*
 * Keeps one-shot callbacks in a map ordered by due time and id, plus a map from id to due time so
 * that cancel can find an entry. runNext takes the earliest callback within a limit, sets the
 * clock to its due time and runs it. advance and runUntil loop over runNext and then leave the
 * clock at their limit.
 */
#include "virtual/virtual_scheduler.hpp"

namespace korvan::platform {

serial::TimerId VirtualScheduler::schedule(std::int64_t delayMs, std::function<void()> callback) {
    return scheduleUs(delayMs > 0 ? delayMs * 1000 : 0, std::move(callback));
}

serial::TimerId VirtualScheduler::scheduleUs(std::int64_t delayUs, std::function<void()> callback) {
    const serial::TimerId id = nextId_++;
    const std::int64_t due = now_ + (delayUs > 0 ? delayUs : 0);
    queue_.emplace(std::make_pair(due, id), std::move(callback));
    dueById_[id] = due;
    return id;
}

void VirtualScheduler::cancel(serial::TimerId id) {
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return;
    queue_.erase({it->second, id});
    dueById_.erase(it);
}

bool VirtualScheduler::runNext(std::int64_t limitUs) {
    if (queue_.empty()) return false;
    auto it = queue_.begin();
    if (it->first.first > limitUs) return false;
    now_ = it->first.first;
    // The callback is moved out and its entry erased before it runs, so it may schedule or cancel
    // timers, itself included, without touching a live entry.
    auto callback = std::move(it->second);
    dueById_.erase(it->first.second);
    queue_.erase(it);
    callback();
    return true;
}

void VirtualScheduler::advance(std::int64_t ms) {
    const std::int64_t limit = now_ + (ms > 0 ? ms : 0) * 1000;
    while (runNext(limit)) {
    }
    now_ = limit;
}

bool VirtualScheduler::runUntil(const std::function<bool()>& done, std::int64_t limitMs) {
    const std::int64_t limit = now_ + limitMs * 1000;
    while (!done()) {
        if (!runNext(limit)) {
            now_ = limit;
            return done();
        }
    }
    return true;
}

}  // namespace korvan::platform
