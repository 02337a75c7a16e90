#pragma once
// The traffic log: every frame that went over the line through any exchange of the program, the
// last 100 000 of them in a ring, and the bus statistics (each station's since the monitor
// connected it, or since the log was last cleared). It hears of an exchange only after the
// exchange has ended and its owner has gone on, so it never delays the line.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "serial/exchange.hpp"
#include "traffic/bus_statistics.hpp"
#include "traffic/traffic_record.hpp"

namespace korvan::traffic {

// Milliseconds since the epoch. The log reads it once, at its first exchange, to put the
// exchanges' own clock (the scheduler's, virtual on the demo line) onto the wall clock.
using WallClock = std::function<std::int64_t()>;
WallClock SystemWallClock();

class TrafficLog : public serial::ExchangeTap {
public:
    // What the traffic window can scroll back through: at most about 27 MB, reached after about
    // an hour of four stations polled at 9600 baud.
    static constexpr std::size_t kCapacity = 100'000;
    // A log that only hands its records to listeners (a trace file) keeps the last exchange, so
    // that a run of days takes no more memory than its first minute.
    static constexpr std::size_t kLastExchange = 2;

    // Hears of every record as it is added (a trace file, a window).
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void recorded(const TrafficRecord& record) = 0;
        virtual void cleared() {}
    };

    explicit TrafficLog(SecretRules secrets, WallClock clock = SystemWallClock(), std::size_t capacity = kCapacity);

    void exchanged(const serial::ExchangeRequest& request, std::span<const std::uint8_t> sent,
                   const serial::ExchangeResult& result, std::int64_t sentAtMs, std::int64_t doneAtMs) override;

    const std::deque<TrafficRecord>& records() const { return records_; }
    // Records added since the start, dropped ones included: a view knows from it what is new.
    std::uint64_t added() const { return added_; }
    const BusStatistics& statistics() const { return statistics_; }
    // Forgets the records and the statistics.
    void clear();
    // A station was connected: its statistics count from this connection on.
    void stationConnected(int address) { statistics_.forget(address); }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

private:
    SecretRules secrets_;
    WallClock clock_;
    std::optional<std::int64_t> wallOffsetMs_;
    std::size_t capacity_;
    std::deque<TrafficRecord> records_;
    std::uint64_t added_ = 0;
    BusStatistics statistics_;
    std::vector<Listener*> listeners_;
};

}  // namespace korvan::traffic
