/*
 * Drives DelayedCall objects by hand, without a juggler, and checks how many calls an advance
 * makes, what time remains and when the object counts as complete. Time goes in through
 * advanceTime; the function handed over writes its name and arguments to the fixture's log, which
 * the tests then compare. For the last call the "removeFromJuggler" event comes first, then the
 * call. Later tests cover functions that raise, reset or release their own object, and the pool,
 * whose objects carry nothing over from their earlier use.
 */
#include "velmora/animation/DelayedCall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Probe.h"
#include "velmora/animation/maxCyclesPerAdvance.h"
#include "velmora/events/Event.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"

namespace {

using velmora::animation::DelayedCall;
using velmora::animation::MAX_CYCLES_PER_ADVANCE;
using velmora::events::Event;
using velmora::native::Function;
using velmora::native::Value;

using animationtest::Log;

class DelayedCallTest : public testing::Test {
protected:
    // Stays above call, whose initializer uses it: members are initialized in the order they are
    // declared.
    Log log;
    Function call = animationtest::logger(log, "call");
};

TEST_F(DelayedCallTest, CallsWhenTheirTimeHasPassed) {
    struct Case {
        const char* name;
        double delay;
        std::int32_t repeatCount;
        std::vector<double> advances;
        std::size_t calls;
        double currentTime;
        bool complete;
    };
    // With a delay of 0.25, an advance of 1.0 holds exactly four intervals, so currentTime is back
    // at 0. With three calls of 1 s, an advance of 3.5 makes all three and drops the last 0.5, and
    // currentTime rests at the full 1. In the negative case the time runs 0.75, 0.25, 0.75 and
    // never reaches 1.
    const Case cases[] = {
        {"a delay of 0 is 0.0001 s", 0, 1, {0.00005, 0.00005}, 1, 0.0001, true},
        {"not before the delay", 1, 1, {0.5}, 0, 0.5, false},
        {"on the advance that reaches it", 1, 1, {0.5, 0.5}, 1, 1, true},
        {"time beyond the last call is dropped", 1, 1, {5, 5}, 1, 1, true},
        {"every interval within one advance", 0.25, 0, {1.0}, 4, 0, false},
        {"three calls, then done", 1, 3, {1, 1, 1, 1}, 3, 1, true},
        {"three calls in one advance", 1, 3, {3.5}, 3, 1, true},
        {"below 0 the first call is the last", 1, -2, {1, 1}, 1, 1, false},
        {"a negative advance counts back", 1, 1, {0.75, -0.5, 0.5}, 0, 0.75, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto delayed = std::make_shared<DelayedCall>(call, c.delay);
        delayed->setRepeatCount(c.repeatCount);
        for (double t : c.advances)
            delayed->advanceTime(t);
        EXPECT_EQ(log.size(), c.calls);
        EXPECT_EQ(delayed->currentTime(), c.currentTime);
        EXPECT_EQ(delayed->isComplete(), c.complete);
    }
}

TEST_F(DelayedCallTest, TheLastCallComesAfterTheEventWithItsArguments) {
    auto args = Value::array({"a", 2});
    // Passes the shared array itself, so the change made between the two advances shows in the
    // second call.
    auto delayed = std::make_shared<DelayedCall>(call, 1, args.asArray());
    delayed->setRepeatCount(2);
    delayed->addEventListener(Event::REMOVE_FROM_JUGGLER,
                              Function::of([this] { log.push_back("event"); }));
    delayed->advanceTime(1);
    (*args.asArray())[1] = 3;  // the array is kept, not copied
    delayed->advanceTime(1);
    EXPECT_EQ(log, (Log{"call a 2", "event", "call a 3"}));
    // The first call lowered the count from 2 to 1; the last call leaves it there.
    EXPECT_EQ(delayed->repeatCount(), 1);
}

TEST_F(DelayedCallTest, CompleteMakesTheNextDueCallAtOnce) {
    auto once = std::make_shared<DelayedCall>(call, 1);
    once->advanceTime(0.3);
    // The call comes at 0.3 s, without waiting for the other 0.7 s.
    once->complete();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(once->isComplete());
    once->complete();  // nothing is left
    EXPECT_EQ(log.size(), 1u);

    auto repeating = std::make_shared<DelayedCall>(call, 1);
    repeating->setRepeatCount(0);
    repeating->advanceTime(0.3);
    repeating->complete();
    // One entry is from the first object and one from this one; with a repeat count of 0 it goes
    // on afterwards.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(repeating->currentTime(), 0);  // a fresh interval follows
}

TEST_F(DelayedCallTest, ACallMayChangeItsOwnArgumentsOrResetItself) {
    auto args = Value::array({1}).asArray();
    // Declared ahead of the function so that the lambda can reach the object it is given to. The
    // capture is by reference, so the function does not own its own object.
    std::shared_ptr<DelayedCall> delayed;
    int calls = 0;
    delayed = std::make_shared<DelayedCall>(
        Function::fromBody(0,
                           [&](std::span<const Value> received) {
                               ++calls;
                               args->assign(100, Value("grown"));  // the call has its own copy
                               // Read after the array was overwritten: if the call shared the
                               // array's storage, this would no longer be the 1.
                               EXPECT_EQ(received[0].toNumber(), 1);
                               if (calls == 1) delayed->reset(call, 2);
                               return Value();
                           }),
        1, args);
    delayed->advanceTime(1);
    EXPECT_EQ(calls, 1);
    // The reset made inside the call survives the end of the advance that made the call: the 2 s
    // countdown stands at 0.
    EXPECT_EQ(delayed->totalTime(), 2);
    EXPECT_EQ(delayed->currentTime(), 0);
    delayed->advanceTime(2);  // the new countdown, with the new function
    EXPECT_EQ(log, (Log{"call"}));
}

TEST_F(DelayedCallTest, LongAndUnusableTimes) {
    // A very short interval repeats many times without deepening the stack.
    auto delayed = std::make_shared<DelayedCall>(Function::of([this] { log.push_back(""); }), 0);
    delayed->setRepeatCount(0);
    delayed->advanceTime(1.0);
    // A delay of 0 counts as 0.0001 s, so 1 s holds 10000 intervals. Taking off so small a step
    // again and again rounds, which may cost the last one, hence the range.
    EXPECT_GE(log.size(), 9999u);
    EXPECT_LE(log.size(), 10000u);

    // A time so large that an interval vanishes in its rounding ends too.
    log.clear();
    // Doubles near 1e20 lie 16384 apart, so taking 0.0001 off changes nothing and a loop that
    // waited for the time to run out would not end.
    delayed->advanceTime(1e20);
    EXPECT_LE(log.size(), 2u);

    // Time that is not finite is ignored.
    log.clear();
    auto plain = std::make_shared<DelayedCall>(call, 1);
    plain->advanceTime(0.5);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        plain->advanceTime(bad);
    }
    EXPECT_TRUE(log.empty());
    // A NaN added to the time would have stayed there and compared unequal to 0.5.
    EXPECT_EQ(plain->currentTime(), 0.5);
}

TEST_F(DelayedCallTest, HugeAdvancesMakeALimitedNumberOfCalls) {
    // The limit holds for one advance. The case with 30000 calls needs a limit below that number
    // to stay unfinished.
    const std::size_t MAX = MAX_CYCLES_PER_ADVANCE;
    struct Case {
        const char* name;
        std::int32_t repeatCount;
        double advance;
        std::size_t calls;
        double currentTime;
        bool complete;
    };
    // Every 1 s.
    const Case cases[] = {
        {"forever, 1e15 s", 0, 1e15, MAX, 0, false},
        {"forever, 2^31 s", 0, std::ldexp(1.0, 31), MAX, 0, false},
        {"more calls than the limit", 30000, 1e15, MAX, 0, false},
        {"three calls, 1e15 s", 3, 1e15, 3, 1, true},
        // The first interval vanishes in the rounding of the time left.
        {"the largest time", 0, std::numeric_limits<double>::max(), 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto delayed = std::make_shared<DelayedCall>(call, 1);
        delayed->setRepeatCount(c.repeatCount);
        delayed->advanceTime(c.advance);
        EXPECT_EQ(log.size(), c.calls);
        EXPECT_EQ(delayed->currentTime(), c.currentTime);
        EXPECT_EQ(delayed->isComplete(), c.complete);
        // The dropped time is gone: the next interval makes the next call.
        delayed->advanceTime(1);
        // A completed object makes no further call; the others make exactly one, which shows that
        // nothing of the huge advance was kept.
        EXPECT_EQ(log.size(), c.complete ? c.calls : c.calls + 1);
    }
}

TEST_F(DelayedCallTest, ACallThatRaisesCountsAndTheNextIntervalBegins) {
    auto delayed = std::make_shared<DelayedCall>(Function::of([this] {
                                                     log.push_back("call");
                                                     // The entry is logged before this test, so only the
                                                     // first call raises.
                                                     if (log.size() == 1)
                                                         throw std::runtime_error("first call");
                                                 }),
                                                 1);
    delayed->setRepeatCount(3);
    // The call falls due at 1 s and raises. It still uses up one of the three, and the other 0.5 s
    // is lost, so the advance of 2 below makes exactly the two that remain.
    EXPECT_THROW(delayed->advanceTime(1.5), std::runtime_error);
    EXPECT_EQ(delayed->repeatCount(), 2);
    EXPECT_EQ(delayed->currentTime(), 0);  // the time beyond the failed call is dropped
    delayed->advanceTime(2);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_TRUE(delayed->isComplete());
}

TEST_F(DelayedCallTest, ACallMayDropTheLastReferenceToItsDelayedCall) {
    std::shared_ptr<DelayedCall> owned;
    owned = std::make_shared<DelayedCall>(Function::of([&] { owned.reset(); }), 1);
    owned->setRepeatCount(2);
    // The function empties owned, so raw is used for the advance. It owns nothing: advanceTime
    // itself has to keep the object alive until it returns, and raw must not be used after that.
    DelayedCall* const raw = owned.get();
    raw->advanceTime(1.5);  // counts the call and carries the time on, after the drop
    EXPECT_EQ(owned, nullptr);
}

TEST_F(DelayedCallTest, PoolHandsOutResetCallsAndHoldsEachOnce) {
    auto delayed = DelayedCall::fromPool(call, 2, Value::array({1}).asArray());
    delayed->setRepeatCount(5);
    delayed->advanceTime(1);
    delayed->addEventListener(Event::REMOVE_FROM_JUGGLER, call);
    DelayedCall::toPool(delayed);
    // Handing the same object in twice stores it once. Otherwise the pool would give it to two
    // users, which the second fromPool below checks.
    DelayedCall::toPool(delayed);
    EXPECT_FALSE(delayed->hasEventListener(Event::REMOVE_FROM_JUGGLER));

    auto again = DelayedCall::fromPool(call, 3);
    EXPECT_EQ(again, delayed);
    EXPECT_EQ(again->repeatCount(), 1);
    EXPECT_EQ(again->currentTime(), 0);
    EXPECT_EQ(again->totalTime(), 3);
    // The first use had the argument 1; the log would read "call 1" if it were still there.
    again->advanceTime(3);
    EXPECT_EQ(log, (Log{"call"}));  // no arguments left from before
    EXPECT_NE(DelayedCall::fromPool(call, 1), delayed);

    EXPECT_THROW(DelayedCall::toPool(nullptr), velmora::native::TypeError);
    // A pooled call has no function: a due call is refused, not made.
    auto pooled = DelayedCall::fromPool(call, 1);
    DelayedCall::toPool(pooled);
    EXPECT_THROW(pooled->advanceTime(1), velmora::native::TypeError);
}

}  // namespace
