/*
 * Drives one-shot timers through the process-wide event loop, on a manual clock so that due times
 * are exact and nothing waits. Callbacks are queued with setTimeout; setTime moves the clock
 * without running them, runDueTimers runs what is due without moving the clock, and advance steps
 * the clock from one due time to the next. The callbacks append to a list, so its order and time
 * stamps show what ran and when. The last test returns to the real clock.
 */
#include "velmora/native/utils/EventLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "velmora/native/ClassState.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/utils/clearTimeout.h"
#include "velmora/native/utils/getTimer.h"
#include "velmora/native/utils/setTimeout.h"

namespace {

using velmora::native::Function;
using velmora::native::utils::EventLoop;
using velmora::native::utils::getTimer;
using velmora::native::utils::setTimeout;

constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// A timer callback that records "name@clock".
Function stamp(std::vector<std::string>& runs, std::string name) {
    // The list is held by reference and must outlive the timer, while the name is copied. getTimer
    // gives whole milliseconds, so a run at 2.5 is stamped 2.
    return Function::of([&runs, name] { runs.push_back(name + "@" + std::to_string(getTimer())); });
}

TEST(EventLoopTest, TimersRunInDueOrderWithTheClockAtTheirDueTime) {
    struct Timer {
        std::string name;
        double createdAt;
        double delay;
    };
    struct Case {
        const char* label;
        std::vector<Timer> timers;
        std::vector<std::string> expected;  // after advancing to 100
    };
    // A due time is the creation time plus the delay: b made at 5 with delay 3 runs at 8, and c
    // made at 6 with delay 4 ties with a at 10 and runs after it. In the fractional case b still
    // runs first, at 2.25 before 2.5, though both stamps read 2.
    const Case cases[] = {
        {"by due time", {{"a", 0, 30}, {"b", 0, 10}, {"c", 0, 20}}, {"b@10", "c@20", "a@30"}},
        {"equal due times in creation order",
         {{"a", 0, 10}, {"b", 0, 5}, {"c", 0, 10}, {"d", 0, 5}},
         {"b@5", "d@5", "a@10", "c@10"}},
        {"due counted from creation",
         {{"a", 0, 10}, {"b", 5, 3}, {"c", 6, 4}},
         {"b@8", "a@10", "c@10"}},
        {"negative and NaN delays count as 0",
         {{"a", 0, 1}, {"b", 0, -5}, {"c", 0, QUIET_NAN}, {"d", 0, 0}},
         {"b@0", "c@0", "d@0", "a@1"}},
        {"fractional delays", {{"a", 0, 2.5}, {"b", 0, 2.25}}, {"b@2", "a@2"}},
        {"an infinite delay never falls due", {{"a", 0, INF}, {"b", 0, 99}}, {"b@99"}},
        {"a due time past the end waits", {{"a", 0, 100.5}, {"b", 0, 100}}, {"b@100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Some cases leave a timer pending, such as the infinite one; without the reset it would
        // carry over into the next case.
        velmora::native::ClassState::resetAll();
        EventLoop::useManualClock();
        std::vector<std::string> runs;
        for (const auto& t : c.timers) {
            // Creation times within a case must not decrease, as the manual clock refuses to go
            // back.
            EventLoop::setTime(t.createdAt);
            setTimeout(stamp(runs, t.name), t.delay);
        }
        EXPECT_TRUE(runs.empty());  // never inside the caller's call stack
        // The clock stands at the last creation time, so the step is what remains up to 100, for
        // instance 94 from 6.
        EventLoop::advance(100 - EventLoop::now());
        EXPECT_EQ(runs, c.expected);
        EXPECT_EQ(getTimer(), 100);
    }
}

TEST(EventLoopTest, ATimerCreatedByARunningTimerRunsInALaterTurn) {
    EventLoop::useManualClock(50);
    std::vector<std::string> runs;
    setTimeout(Function::of([&] {
                   runs.push_back("a@" + std::to_string(getTimer()));
                   setTimeout(stamp(runs, "zero"), 0);
                   setTimeout(stamp(runs, "five"), 5);
               }),
               0);
    // Only the timer already pending runs. The 0 ms one it creates is due at 50 too, but waits for
    // the next call.
    EventLoop::runDueTimers();
    EXPECT_EQ(runs, (std::vector<std::string>{"a@50"}));
    EventLoop::runDueTimers();
    EXPECT_EQ(runs, (std::vector<std::string>{"a@50", "zero@50"}));
    EventLoop::advance(10);
    EXPECT_EQ(runs, (std::vector<std::string>{"a@50", "zero@50", "five@55"}));

    // Within one advance: the 0 ms timer waits for the next turn (the next due
    // time, or the end).
    runs.clear();
    EventLoop::setTime(100);
    setTimeout(Function::of([&] {
                   runs.push_back("b@" + std::to_string(getTimer()));
                   setTimeout(stamp(runs, "zero"), 0);
               }),
               10);
    setTimeout(stamp(runs, "c"), 13);
    // From 100, b runs at 110 and creates a timer due at 110. The next turn is at 113, where that
    // timer goes before c because its due time is earlier, though it was created later.
    EventLoop::advance(20);
    EXPECT_EQ(runs, (std::vector<std::string>{"b@110", "zero@113", "c@113"}));

    // A timer that re-arms itself with 0 ms does not hold the clock.
    int rearmed = 0;
    std::function<void()> rearm = [&] {
        ++rearmed;
        setTimeout(Function::of([&] { rearm(); }), 0);
    };
    setTimeout(Function::of([&] { rearm(); }), 0);
    // The clock is at 120 from the step above. Each new timer is due at once but must wait a turn,
    // and the only turn left is the end of this step.
    EventLoop::advance(3);
    EXPECT_EQ(rearmed, 2);  // turns at 120 and at 123
}

TEST(EventLoopTest, ClearTimeoutCancelsPendingTimers) {
    EventLoop::useManualClock();
    std::vector<std::string> runs;
    const auto a = setTimeout(stamp(runs, "a"), 10);
    const auto b = setTimeout(stamp(runs, "b"), 20);
    // A timer cancels another one that is due in the same turn after it.
    std::uint32_t c = 0;
    // The canceller holds c by reference because the id is only assigned on the next line. At 20
    // the order is b, the canceller, c, so c is removed while its own turn is under way.
    setTimeout(Function::of([&] { velmora::native::utils::clearTimeout(c); }), 20);
    c = setTimeout(stamp(runs, "c"), 20);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    velmora::native::utils::clearTimeout(a);
    velmora::native::utils::clearTimeout(12345);  // unknown: nothing happens
    EventLoop::advance(20);
    // b, created before the canceller, runs; c is gone.
    EXPECT_EQ(runs, (std::vector<std::string>{"b@20"}));
    velmora::native::utils::clearTimeout(b);  // already run: nothing happens
    EventLoop::advance(50);
    EXPECT_EQ(runs, (std::vector<std::string>{"b@20"}));
}

TEST(EventLoopTest, ATimerIsCalledOnceWithoutArgumentsAndItsExceptionPassesOut) {
    EventLoop::useManualClock();
    std::vector<std::size_t> argumentCounts;
    setTimeout(Function::fromBody(1,
                                  [&](std::span<const velmora::native::Value> args) {
                                      argumentCounts.push_back(args.size());
                                      return velmora::native::Value();
                                  }),
               1);
    std::vector<std::string> runs;
    setTimeout(Function::of([] { throw velmora::native::Error("boom"); }), 2);
    setTimeout(stamp(runs, "after"), 2);
    // The clock passes 1, where the counting timer runs, and stops at 2. The exception ends the
    // turn there, so the second timer due at 2 stays queued.
    EXPECT_THROW(EventLoop::advance(5), velmora::native::Error);
    EXPECT_EQ(argumentCounts, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(getTimer(), 2);   // the clock stays where the timer threw
    EventLoop::runDueTimers();  // the thrower is gone, the other one runs
    EXPECT_EQ(runs, (std::vector<std::string>{"after@2"}));
    // Would throw again, or count a second call, if either timer had stayed in the queue.
    EventLoop::advance(100);
    EXPECT_EQ(argumentCounts.size(), 1u);
    EXPECT_THROW(setTimeout(Function(), 1), velmora::native::TypeError);
}

TEST(EventLoopTest, ManualClockRefusesBadMoves) {
    // Without a manual clock there is nothing to move, so both calls are refused; a bad start
    // value must not switch the manual clock on either.
    EXPECT_THROW(EventLoop::setTime(5), velmora::native::IllegalOperationError);
    EXPECT_THROW(EventLoop::advance(5), velmora::native::IllegalOperationError);
    EXPECT_THROW(EventLoop::useManualClock(-1), velmora::native::RangeError);
    EXPECT_THROW(EventLoop::useManualClock(QUIET_NAN), velmora::native::RangeError);
    EXPECT_FALSE(EventLoop::isManualClock());

    EventLoop::useManualClock(10);
    // 9.5 lies behind the clock at 10; staying at the same time is allowed, going back is not.
    const double badTimes[] = {9.5, QUIET_NAN, INF};
    for (double t : badTimes)
        EXPECT_THROW(EventLoop::setTime(t), velmora::native::RangeError) << t;
    const double badSteps[] = {-1, QUIET_NAN, INF};
    for (double ms : badSteps)
        EXPECT_THROW(EventLoop::advance(ms), velmora::native::RangeError) << ms;
    EXPECT_EQ(EventLoop::now(), 10);
    // The fraction is cut off, not rounded: 1234.99 reads as 1234.
    EventLoop::setTime(1234.99);
    EXPECT_EQ(getTimer(), 1234);

    // Finite steps whose sum leaves the double range would make the clock infinite.
    constexpr double LARGEST_DOUBLE = std::numeric_limits<double>::max();
    EventLoop::setTime(LARGEST_DOUBLE);
    // The step alone is finite and not negative, so it passes a check of the argument; the sum has
    // to be checked before the clock is changed.
    EXPECT_THROW(EventLoop::advance(LARGEST_DOUBLE), velmora::native::RangeError);
    EXPECT_EQ(EventLoop::now(), LARGEST_DOUBLE);
}

TEST(EventLoopTest, RealClockAndReset) {
    // 1e9 ms is over 11 days, far above what a real clock counting from the program's start would
    // show, so a manual clock left in place is noticed below.
    EventLoop::useManualClock(1e9);
    std::vector<std::string> runs;
    setTimeout(stamp(runs, "a"), 1);
    velmora::native::ClassState::resetAll();
    EXPECT_FALSE(EventLoop::isManualClock());
    const int before = getTimer();
    EXPECT_GE(before, 0);
    EXPECT_LT(before, 1000000000);  // the real clock, not the manual one

    // The pending timer went with the reset; a real one runs once its time came.
    setTimeout(stamp(runs, "b"), 0);
    EventLoop::runDueTimers();
    ASSERT_EQ(runs.size(), 1u);
    // Only the name is compared, since the real time of the run is not known beforehand.
    EXPECT_EQ(runs[0].substr(0, 2), "b@");
    EXPECT_GE(getTimer(), before);
}

}  // namespace
