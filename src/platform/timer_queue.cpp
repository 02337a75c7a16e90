/*
 * Keeps timers in a map ordered by (due, id), so ids from the rising counter break ties in
 * scheduling order. A second map from id to due time lets cancel() find the entry without a scan.
 */
#include "timer_queue.hpp"

#include <vector>

namespace korvan::platform {

serial::TimerId TimerQueue::add(std::int64_t due, std::function<void()> callback) {
    const serial::TimerId id = nextId_++;
    timers_.emplace(std::make_pair(due, id), std::move(callback));
    dueById_[id] = due;
    return id;
}

void TimerQueue::cancel(serial::TimerId id) {
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return;
    timers_.erase({it->second, id});
    dueById_.erase(it);
}

std::optional<std::int64_t> TimerQueue::nextDue() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

bool TimerQueue::runDue(std::int64_t now, const std::function<bool()>& stop) {
    std::vector<serial::TimerId> due;
    for (const auto& [key, callback] : timers_) {
        if (key.first > now) break;
        due.push_back(key.second);
    }
    bool ran = false;
    for (serial::TimerId id : due) {
        if (stop()) break;
        auto byId = dueById_.find(id);
        if (byId == dueById_.end()) continue;  // cancelled by an earlier callback
        auto node = timers_.find({byId->second, id});
        // The callback is moved out and its entry erased before it runs, so it may add or cancel
        // timers, including its own id.
        auto callback = std::move(node->second);
        timers_.erase(node);
        dueById_.erase(byId);
        ran = true;
        callback();
    }
    return ran;
}

}  // namespace korvan::platform
