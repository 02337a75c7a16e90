#pragma once
// Bus statistics per station address: what was asked, what came back, and how long it took.
// They tell an engineer which controller, or which stretch of cable, is bad.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "traffic/traffic_record.hpp"

namespace korvan::traffic {

struct StationStatistics {
    std::uint64_t requests = 0;
    std::uint64_t replies = 0;      // good answers
    std::uint64_t timeouts = 0;
    std::uint64_t checkErrors = 0;
    std::uint64_t exceptions = 0;
    std::uint64_t faults = 0;       // another address, function or echo, or no frame
    // Reply times of every request that got an answer of any kind, in milliseconds.
    std::int64_t lastMs = -1;
    std::int64_t maxMs = -1;
    std::int64_t percentileMs(double fraction) const;  // nearest rank; -1 with no answer yet
    std::int64_t medianMs() const { return percentileMs(0.5); }
    std::int64_t p95Ms() const { return percentileMs(0.95); }

    // How often each reply time (whole milliseconds) came: exact percentiles in bounded memory.
    std::map<std::int64_t, std::uint64_t> replyTimes;
    std::uint64_t timedReplies = 0;
};

class BusStatistics {
public:
    // One finished exchange with `station` (broadcasts are not counted).
    void count(int station, Verdict verdict, std::int64_t replyMs);
    void clear() { stations_.clear(); }
    // Forgets one station's figures: they count again from now.
    void forget(int station) { stations_.erase(station); }
    const std::map<int, StationStatistics>& stations() const { return stations_; }

    // A table of the statistics: a header row and one row per station, cells separated by tabs.
    std::vector<std::string> rows() const;

private:
    std::map<int, StationStatistics> stations_;
};

}  // namespace korvan::traffic
