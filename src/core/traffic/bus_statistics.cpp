/*
 * Keeps one StationStatistics per address in an ordered map. count feeds it one finished exchange
 * at a time, and rows renders it as tab-separated rows sorted by address.
 */
#include "traffic/bus_statistics.hpp"

#include <cmath>

namespace korvan::traffic {

std::int64_t StationStatistics::percentileMs(double fraction) const {
    if (timedReplies == 0) return -1;
    // Nearest rank over the histogram. Times {10 ms ×3, 20 ms ×1} give a median rank of ceil(2)=2,
    // hence 10, and a 95% rank of ceil(3.8)=4, hence 20.
    const auto rank = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(timedReplies)));
    std::uint64_t seen = 0;
    for (const auto& [ms, times] : replyTimes) {
        seen += times;
        if (seen >= rank) return ms;
    }
    return maxMs;
}

void BusStatistics::count(int station, Verdict verdict, std::int64_t replyMs) {
    if (verdict == Verdict::Broadcast || verdict == Verdict::None) return;
    StationStatistics& s = stations_[station];
    // Every counted verdict, timeouts included, is a request. Timeouts add no reply time, so the
    // percentiles and the maximum cover answers only.
    ++s.requests;
    switch (verdict) {
    case Verdict::Reply: ++s.replies; break;
    case Verdict::Timeout: ++s.timeouts; return;  // no reply time
    case Verdict::CheckError: ++s.checkErrors; break;
    case Verdict::Exception: ++s.exceptions; break;
    case Verdict::Fault: ++s.faults; break;
    case Verdict::None:
    case Verdict::Broadcast: return;
    }
    s.lastMs = replyMs;
    if (replyMs > s.maxMs) s.maxMs = replyMs;
    ++s.replyTimes[replyMs];
    ++s.timedReplies;
}

std::vector<std::string> BusStatistics::rows() const {
    // -1, the value before any timed answer, shows as "-".
    auto ms = [](std::int64_t v) { return v < 0 ? std::string("-") : std::to_string(v); };
    std::vector<std::string> rows{"站号\t请求\t应答\t超时\t校验错误\t异常\t其它错误\t最近 ms\t中位 ms\t95% ms\t最大 ms"};
    for (const auto& [station, s] : stations_) {
        rows.push_back(std::to_string(station) + "\t" + std::to_string(s.requests) + "\t" + std::to_string(s.replies) +
                       "\t" + std::to_string(s.timeouts) + "\t" + std::to_string(s.checkErrors) + "\t" +
                       std::to_string(s.exceptions) + "\t" + std::to_string(s.faults) + "\t" + ms(s.lastMs) + "\t" +
                       ms(s.medianMs()) + "\t" + ms(s.p95Ms()) + "\t" + ms(s.maxMs));
    }
    return rows;
}

}  // namespace korvan::traffic
