#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "posix/event_loop.hpp"

namespace korvan::platform {
namespace {

// Every wait below is bounded; events arrive at once, so the bounds are never reached when the
// loop works.
constexpr std::int64_t kBoundMs = 2000;

TEST(PosixEventLoop, TimersRunInDueOrderAndCancelledOnesNever) {
    PosixEventLoop loop;
    std::string order;
    // Read before the first schedule: a slow build may pass a millisecond while the timers are set.
    const std::int64_t start = loop.nowMs();
    loop.schedule(6, [&] { order += 'c'; });
    const auto cancelled = loop.schedule(3, [&] { order += 'x'; });
    loop.schedule(3, [&] { order += 'b'; });
    loop.schedule(0, [&] {
        order += 'a';
        // Delay 0 from inside a callback: runs after this one returns, never inside it.
        loop.schedule(0, [&] { order += '0'; });
        order += 'A';
    });
    loop.cancel(cancelled);
    loop.cancel(cancelled);  // twice does nothing
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 5; }, kBoundMs));
    EXPECT_EQ(order, "aA0bc");
    EXPECT_GE(loop.nowMs() - start, 6);
}

TEST(PosixEventLoop, WatchReportsReadableAndHangUpUntilUnwatched) {
    PosixEventLoop loop;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<short> seen;
    std::string data;
    WatchId id = 0;
    id = loop.watchReadable(fds[0], [&](short revents) {
        seen.push_back(revents);
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) data.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) loop.unwatch(id);  // the writer is gone
    });
    ASSERT_EQ(::write(fds[1], "hi", 2), 2);
    EXPECT_TRUE(loop.runUntil([&] { return data == "hi"; }, kBoundMs));
    ::close(fds[1]);
    EXPECT_TRUE(loop.runUntil([&] { return seen.size() == 2; }, kBoundMs));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0] & POLLIN);
    EXPECT_TRUE(seen[1] & POLLHUP);
    // Unwatched: the hang-up that is still there is not reported again.
    bool ran = false;
    loop.schedule(5, [&] { ran = true; });
    EXPECT_TRUE(loop.runUntil([&] { return ran; }, kBoundMs));
    EXPECT_EQ(seen.size(), 2u);
    ::close(fds[0]);
}

TEST(PosixEventLoop, QuitFromACallbackEndsRun) {
    PosixEventLoop loop;
    int ticks = 0;
    serial::IntervalTimer timer(loop, [&] {
        if (++ticks == 3) loop.quit();
    });
    timer.setInterval(1);
    timer.setEnabled(true);
    const auto guard = loop.schedule(kBoundMs, [&] { loop.quit(); });
    loop.run();
    loop.cancel(guard);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.terminatedBy(), 0);
}

TEST(PosixEventLoop, TerminationSignalEndsRunCleanly) {
    for (int signo : {SIGTERM, SIGINT}) {
        PosixEventLoop loop;
        ASSERT_TRUE(loop.catchTerminationSignals());
        loop.schedule(1, [signo] { ::raise(signo); });
        bool guardFired = false;
        loop.schedule(kBoundMs, [&] {
            guardFired = true;
            loop.quit();
        });
        loop.run();
        EXPECT_FALSE(guardFired);
        EXPECT_EQ(loop.terminatedBy(), signo);
    }
    // The loops are gone: the default handlers are back.
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace korvan::platform
