#pragma once
// The one-shot timers of an event loop (PosixEventLoop, Win32EventLoop): kept by due time, run in
// that order (equal times in the order scheduled), cancellable until they ran. Times are in the
// unit of the loop that keeps them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "serial/scheduler.hpp"

namespace korvan::platform {

class TimerQueue {
public:
    serial::TimerId add(std::int64_t due, std::function<void()> callback);
    // Cancelling an id that already ran or was cancelled does nothing.
    void cancel(serial::TimerId id);
    // The due time of the earliest timer; none when there is no timer.
    std::optional<std::int64_t> nextDue() const;

    // Runs the timers due at now, earliest first, until stop() holds. Only timers that were due
    // when the call began run: one added meanwhile, even due at once, waits for the next call, so
    // the loop looks at its devices in between. True when a callback ran.
    bool runDue(std::int64_t now, const std::function<bool()>& stop);

private:
    serial::TimerId nextId_ = 1;
    std::map<std::pair<std::int64_t, serial::TimerId>, std::function<void()>> timers_;
    std::map<serial::TimerId, std::int64_t> dueById_;
};

}  // namespace korvan::platform
