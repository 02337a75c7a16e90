#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win32/event_loop.hpp"

namespace korvan::platform {
namespace {

// Every wait below is bounded; events arrive at once, so the bounds are never reached when the
// loop works.
constexpr std::int64_t kBoundMs = 2000;

// Lets the loop run for a while with nothing to wait for but a timer.
void Idle(Win32EventLoop& loop, std::int64_t ms) {
    bool done = false;
    loop.schedule(ms, [&] { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }, kBoundMs));
}

TEST(Win32EventLoop, TimersRunInDueOrderAndNotBeforeTheirTime) {
    Win32EventLoop loop;
    const std::int64_t start = loop.nowMs();  // before scheduling: "20 ms" counts from then
    std::string order;
    loop.schedule(20, [&] { order += 'c'; });
    const auto cancelled = loop.schedule(10, [&] { order += 'x'; });
    loop.schedule(10, [&] { order += 'b'; });
    loop.schedule(0, [&] {
        order += 'a';
        loop.schedule(0, [&] { order += '0'; });  // after this callback, never inside it
        order += 'A';
    });
    loop.cancel(cancelled);
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 5; }, kBoundMs));
    EXPECT_EQ(order, "aA0bc");
    EXPECT_GE(loop.nowMs() - start, 20);
}

TEST(Win32EventLoop, ASignaledEventIsReportedOnceAndNotAfterUnwatch) {
    Win32EventLoop loop;
    const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset
    ASSERT_NE(event, nullptr);
    int seen = 0;
    const WatchId id = loop.watch(event, [&] { ++seen; });
    ::SetEvent(event);
    EXPECT_TRUE(loop.runUntil([&] { return seen == 1; }, kBoundMs));
    Idle(loop, 30);
    EXPECT_EQ(seen, 1);  // the wait took the signal

    loop.unwatch(id);
    ::SetEvent(event);
    Idle(loop, 30);
    EXPECT_EQ(seen, 1);
    ::CloseHandle(event);
}

TEST(Win32EventLoop, AHandleThatStaysSignaledDoesNotStarveTheOthers) {
    Win32EventLoop loop;
    // Manual reset, as the events of overlapped I/O: the first stays signaled throughout.
    const HANDLE busy = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    const HANDLE other = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(other, nullptr);
    int busyRounds = 0;
    int otherRounds = 0;
    loop.watch(busy, [&] { ++busyRounds; });
    loop.watch(other, [&] {
        ++otherRounds;
        ::ResetEvent(other);
    });
    EXPECT_TRUE(loop.runUntil([&] { return otherRounds == 1; }, kBoundMs));
    EXPECT_LE(busyRounds, 1);  // both had their turn in the same round
    ::CloseHandle(busy);
    ::CloseHandle(other);
}

TEST(Win32EventLoop, QuitFromACallbackEndsRunAndNoTerminationIsReported) {
    Win32EventLoop loop;
    ASSERT_TRUE(loop.catchTerminationSignals());
    loop.schedule(5, [&] { loop.quit(); });
    loop.run();
    EXPECT_EQ(loop.terminatedBy(), 0);
}

}  // namespace
}  // namespace korvan::platform
