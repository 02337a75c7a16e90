// Any bytes from the line, in any chunks, against a request in flight: the exchange must judge
// them without reading out of bounds, and always end the wait (by a result or by its time-out).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "serial/exchange.hpp"

namespace {

using namespace korvan;

class FuzzClock : public serial::Scheduler {
public:
    // Time moves only through advance(), so every timer fires in the order of its due time and
    // never from real time.
    std::int64_t nowMs() const override { return now_; }
    serial::TimerId schedule(std::int64_t delayMs, std::function<void()> callback) override {
        // A negative delay is taken as zero, so a timer is never due before the time it was set;
        // timer ids start at 1 and are never reused.
        timers_[++next_] = {now_ + (delayMs < 0 ? 0 : delayMs), std::move(callback)};
        return next_;
    }
    void cancel(serial::TimerId id) override { timers_.erase(id); }
    void advance(std::int64_t ms) {
        const std::int64_t end = now_ + ms;
        for (;;) {
            auto due = timers_.end();
            // Picks the earliest timer due by the window's end; on equal times the lowest id wins,
            // because only a strictly earlier time replaces the pick.
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.first <= end && (due == timers_.end() || it->second.first < due->second.first)) due = it;
            if (due == timers_.end()) break;
            auto callback = std::move(due->second.second);
            now_ = std::max(now_, due->second.first);
            // The callback is moved out and its entry erased before the call, so the callback may
            // schedule or cancel timers, and any timer it sets that falls due within the window
            // also runs.
            timers_.erase(due);
            callback();
        }
        now_ = end;
    }

private:
    std::int64_t now_ = 0;
    serial::TimerId next_ = 0;
    std::map<serial::TimerId, std::pair<std::int64_t, std::function<void()>>> timers_;
};

class FuzzPort : public serial::SerialPort {
public:
    using SerialPort::SerialPort;
    std::string deviceName() const override { return "fuzz"; }
    // Hands the bytes to the port's receive path as if they came from the line; what the exchange
    // writes is dropped.
    void arrive(std::span<const std::uint8_t> bytes) { receive(bytes); }

protected:
    serial::OpenResult openDevice() override { return {true, {}}; }
    void closeDevice() override {}
    void writeDevice(std::span<const std::uint8_t>) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool rtu = data[0] & 1;
    // Example: a first byte of 0x05 gives RTU with function 0x67; bit 1 set gives 0x06 whatever
    // bit 2 is.
    const std::uint8_t function = (data[0] & 2) ? 0x06 : (data[0] & 4) ? 0x67 : 0x03;
    // The low four bits give a count of 1 to 16.
    const std::uint16_t count = static_cast<std::uint16_t>(1 + (data[1] & 0x0F));
    const auto asked = protocol::Request::OfCode(1, function, 0x4700, count);
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    const auto framing = rtu ? protocol::Framing::Rtu : protocol::Framing::Ascii;

    serial::Exchange::Judge(asked, framing, rest, false);

    FuzzClock clock;
    FuzzPort port(clock);
    serial::Exchange exchange(clock, port);
    port.setEvents({[&](std::size_t n) { exchange.onData(n); }, [&](serial::TriggerHandle h) { exchange.onTimer(h); }, {}});
    port.open();
    exchange.setTrigger(port.addTimerTrigger());
    int results = 0;
    serial::ExchangeRequest request;
    request.request = asked;
    request.framing = framing;
    request.completion = rtu ? serial::Completion::ReplyLength : serial::Completion::LineFeed;
    request.timeoutTicks = 2;
    request.maxReplyBytes = 100;
    exchange.start(request, [&](const serial::ExchangeResult&) { ++results; });
    // The rest arrives in chunks whose sizes the data itself gives.
    std::size_t at = 0;
    while (at < rest.size()) {
        // Each chunk's size comes from its own first byte: 0x20 gives 32 % 17 + 1 = 16 bytes, and
        // the clock then moves 0 to 2 ms.
        const std::size_t n = std::min<std::size_t>(rest.size() - at, 1 + rest[at] % 17);
        port.arrive(rest.subspan(at, n));
        clock.advance(rest[at] % 3);
        at += n;
    }
    // Ten ticks is well past the two-tick time-out, so a wait that got no result must have timed
    // out by now.
    clock.advance(10 * serial::kTickMs);
    if (results != 1) __builtin_trap();  // every wait ends exactly once
    return 0;
}
