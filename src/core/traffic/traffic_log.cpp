/*
 * Receives each finished exchange through exchanged and turns it into records with
 * DescribeExchange. It updates the bus statistics, appends the records to a bounded ring and
 * notifies the listeners for each record; clear empties records and statistics and tells the
 * listeners.
 */
#include "traffic/traffic_log.hpp"

#include <algorithm>
#include <chrono>

namespace korvan::traffic {

WallClock SystemWallClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

TrafficLog::TrafficLog(SecretRules secrets, WallClock clock, std::size_t capacity)
    : secrets_(std::move(secrets)), clock_(std::move(clock)), capacity_(std::max(capacity, kLastExchange)) {}

void TrafficLog::exchanged(const serial::ExchangeRequest& request, std::span<const std::uint8_t> sent,
                           const serial::ExchangeResult& result, std::int64_t sentAtMs, std::int64_t doneAtMs) {
    // The offset is fixed at the first exchange. If the scheduler says 5000 while the wall clock
    // says 1 000 005 000, the offset is 1 000 000 000, and a later 7000 maps to 1 000 007 000.
    if (!wallOffsetMs_) wallOffsetMs_ = clock_() - doneAtMs;
    const std::int64_t replyMs = std::max<std::int64_t>(doneAtMs - sentAtMs, 0);
    const std::int64_t doneWallMs = doneAtMs + *wallOffsetMs_;
    std::vector<TrafficRecord> frames =
        DescribeExchange(request, sent, result, doneWallMs - replyMs, doneWallMs, secrets_);
    statistics_.count(frames.front().station, frames.back().verdict, replyMs);
    for (TrafficRecord& record : frames) {
        if (records_.size() >= capacity_) records_.pop_front();
        records_.push_back(std::move(record));
        ++added_;
        // A listener may remove itself (a window closing): walk a copy.
        const std::vector<Listener*> listeners = listeners_;
        for (Listener* listener : listeners) listener->recorded(records_.back());
    }
}

// added_ is not reset, so a view comparing it with its own count still sees later records as new.
void TrafficLog::clear() {
    records_.clear();
    statistics_.clear();
    const std::vector<Listener*> listeners = listeners_;
    for (Listener* listener : listeners) listener->cleared();
}

void TrafficLog::addListener(Listener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void TrafficLog::removeListener(Listener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace korvan::traffic
