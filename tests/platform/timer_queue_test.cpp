/*
 * Checks TimerQueue through its public calls. add gives an id that cancel takes, and runDue(now,
 * stop) runs the live timers due by now, ordered by due time and then by order added. nextDue
 * reports the earliest pending time, or nullopt once nothing is left. The tests fix what a
 * callback may change during a round, and how a stop predicate cuts a round short.
 */
#include <gtest/gtest.h>

#include <string>

#include "timer_queue.hpp"

namespace korvan::platform {
namespace {

// Never true, so no round in these tests ends early.
const auto kNeverStop = [] { return false; };

TEST(TimerQueue, RunsDueTimersByTimeThenOrderAddedAndSkipsCancelledOnes) {
    TimerQueue queue;
    std::string order;
    queue.add(20, [&] { order += 'c'; });
    queue.add(10, [&] { order += 'a'; });
    const auto cancelled = queue.add(10, [&] { order += 'x'; });
    queue.add(10, [&] { order += 'b'; });
    queue.add(21, [&] { order += 'd'; });
    queue.cancel(cancelled);
    queue.cancel(cancelled);  // twice does nothing

    EXPECT_FALSE(queue.runDue(9, kNeverStop));
    EXPECT_EQ(order, "");
    EXPECT_EQ(queue.nextDue(), 10);
    // Runs the two timers due at 10, then the one at 20; 'd' at 21 is not due yet and stays
    // pending.
    EXPECT_TRUE(queue.runDue(20, kNeverStop));
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(queue.nextDue(), 21);
    EXPECT_TRUE(queue.runDue(100, kNeverStop));
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(queue.nextDue(), std::nullopt);
}

TEST(TimerQueue, ATimerAddedOrCancelledByACallbackCountsFromTheNextRound) {
    TimerQueue queue;
    std::string order;
    serial::TimerId later = 0;
    queue.add(5, [&] {
        order += 'a';
        queue.add(5, [&] { order += 'n'; });  // due already, but added during the round
        queue.cancel(later);
    });
    later = queue.add(5, [&] { order += 'x'; });
    // In round one 'a' runs. The timer it adds waits for the next round although it is already
    // due. Its cancel of 'x' holds at once, so 'x' never runs.
    EXPECT_TRUE(queue.runDue(5, kNeverStop));
    EXPECT_EQ(order, "a");
    EXPECT_TRUE(queue.runDue(5, kNeverStop));
    EXPECT_EQ(order, "an");
}

TEST(TimerQueue, StopEndsTheRoundAndKeepsTheRestForLater) {
    TimerQueue queue;
    std::string order;
    bool stop = false;
    queue.add(1, [&] {
        order += 'a';
        stop = true;
    });
    queue.add(2, [&] { order += 'b'; });
    // The predicate is seen true after 'a', so the round ends before 'b' even though 'b' is due at
    // 2; runDue still returns true.
    EXPECT_TRUE(queue.runDue(2, [&] { return stop; }));
    EXPECT_EQ(order, "a");
    EXPECT_EQ(queue.nextDue(), 2);
    stop = false;
    EXPECT_TRUE(queue.runDue(2, [&] { return stop; }));
    EXPECT_EQ(order, "ab");
}

}  // namespace
}  // namespace korvan::platform
