#include "velmora/animation/Tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Probe.h"
#include "velmora/animation/PropertyRegistry.h"
#include "velmora/animation/maxCyclesPerAdvance.h"
#include "velmora/display/Quad.h"
#include "velmora/events/Event.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Log.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"

namespace {

using animationtest::Probe;
using velmora::animation::MAX_CYCLES_PER_ADVANCE;
using velmora::animation::PropertyRegistry;
using velmora::animation::Tween;
using velmora::events::Event;
using velmora::native::Function;
using velmora::native::Value;

using animationtest::Log;
using animationtest::logger;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

// A transition that always answers the same progress.
Function constantProgress(double progress) {
    return Function::of([progress](double) { return progress; });
}

bool sameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

class TweenTest : public testing::Test {
protected:
    void SetUp() override {
        Probe::registerProperties();
        probe = std::make_shared<Probe>();
    }
    std::shared_ptr<Tween> make(double time, const Value& transition = "linear") {
        return std::make_shared<Tween>(probe, time, transition);
    }
    // Every callback and the removeFromJuggler event log into `log`.
    void watch(Tween& tween) {
        tween.setOnStart(logger(log, "start"));
        tween.setOnUpdate(logger(log, "update"));
        tween.setOnRepeat(logger(log, "repeat"));
        tween.setOnComplete(logger(log, "complete"));
        tween.addEventListener(Event::REMOVE_FROM_JUGGLER, logger(log, "event"));
    }
    std::shared_ptr<Probe> probe;
    Log log;
};

TEST_F(TweenTest, CyclesRepeatCountRepeatDelayAndReverse) {
    auto tween = make(1);
    tween->animate("x", 100);
    tween->setRepeatCount(3);
    tween->setRepeatDelay(0.5);
    tween->setReverse(true);
    watch(*tween);
    struct Step {
        double x, currentTime;
        std::int32_t repeatCount;
        Log log;
    };
    // Cycle 0 forwards, a pause, cycle 1 backwards, a pause, cycle 2 forwards:
    // 1 + 0.5 + 1 + 0.5 + 1 seconds in all.
    const Step steps[] = {
        {50, 0.5, 3, {"start", "update"}},
        {100, -0.5, 2, {"update", "repeat"}},
        {100, 0, 2, {}},
        {50, 0.5, 2, {"update"}},
        {0, -0.5, 1, {"update", "repeat"}},
        {0, 0, 1, {}},
        {50, 0.5, 1, {"update"}},
        {100, 1, 1, {"update", "event", "complete"}},
        {100, 1, 1, {}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("after " + std::to_string(0.5 * (i + 1)) + " s");
        log.clear();
        EXPECT_EQ(tween->isComplete(), i == std::size(steps) - 1);
        tween->advanceTime(0.5);
        EXPECT_EQ(probe->x, steps[i].x);
        EXPECT_EQ(tween->currentTime(), steps[i].currentTime);
        EXPECT_EQ(tween->repeatCount(), steps[i].repeatCount);
        EXPECT_EQ(log, steps[i].log);
    }
    EXPECT_TRUE(tween->isComplete());
}

TEST_F(TweenTest, LeftOverTimeRunsTheFollowingCyclesInTheSameAdvance) {
    struct Case {
        const char* name;
        double time;
        std::int32_t repeatCount;
        double repeatDelay;
        bool reverse;
        double advance;
        double x, currentTime;
        int repeats, completions;
    };
    const Case cases[] = {
        {"forever, two and a half cycles", 1, 0, 0, false, 2.5, 50, 0.5, 2, 0},
        {"into the second cycle after a pause", 1, 2, 0.5, false, 2.0, 50, 0.5, 1, 0},
        {"past the end: the rest is dropped", 1, 2, 0.5, false, 3.0, 100, 1, 1, 1},
        {"into a backwards cycle", 1, 0, 0, true, 1.25, 75, 0.25, 1, 0},
        {"a duration of 0 is 0.0001 s", 0, 1, 0, false, 0.0001, 100, 0.0001, 0, 1},
        {"a negative duration too", -3, 1, 0, false, 5, 100, 0.0001, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe->x = 0;
        auto tween = make(c.time);
        tween->animate("x", 100);
        tween->setRepeatCount(c.repeatCount);
        tween->setRepeatDelay(c.repeatDelay);
        tween->setReverse(c.reverse);
        int repeats = 0, completions = 0;
        tween->setOnRepeat(Function::of([&] { ++repeats; }));
        tween->setOnComplete(Function::of([&] { ++completions; }));
        tween->advanceTime(c.advance);
        EXPECT_EQ(probe->x, c.x);
        EXPECT_EQ(tween->currentTime(), c.currentTime);
        EXPECT_EQ(repeats, c.repeats);
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(TweenTest, DelayWaitsAndStartValuesAreReadAtTheStart) {
    auto tween = make(1);
    tween->animate("x", 100);
    tween->setDelay(1);
    watch(*tween);
    EXPECT_EQ(tween->currentTime(), -1);
    tween->advanceTime(0.25);
    probe->x = 10;  // other code moves it while the tween waits
    tween->advanceTime(0);
    tween->advanceTime(0.25);
    tween->advanceTime(0.25);
    tween->advanceTime(0.25);  // current time 0: still waiting
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(probe->x, 10);
    tween->advanceTime(0.25);
    EXPECT_EQ(probe->x, 32.5);  // 10 + 90 × 0.25
    EXPECT_EQ(log, (Log{"start", "update"}));
    tween->advanceTime(0);  // an advance by 0 changes nothing
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TweenTest, CallbacksReceiveTheirArgumentsReadWhenDue) {
    auto tween = make(1);
    tween->animate("x", 100);
    tween->setRepeatCount(2);
    watch(*tween);
    tween->setOnStartArgs(Value::array({"s", 1}).asArray());
    tween->setOnRepeatArgs(Value::array({"r"}).asArray());
    tween->setOnCompleteArgs(Value::array({"old"}).asArray());
    auto updates = Value::array({0}).asArray();
    tween->setOnUpdateArgs(updates);
    // The update callback counts in its own array and swaps the completion's arguments.
    tween->setOnUpdate(Function::fromBody(0, [&](std::span<const Value> args) {
        log.push_back("update " + args[0].toString());
        (*updates)[0] = args[0].toNumber() + 1;
        updates->push_back("grown");  // safe: the call works on a copy
        tween->setOnCompleteArgs(Value::array({"new", tween->progress()}).asArray());
        return Value();
    }));
    tween->advanceTime(1.5);
    tween->advanceTime(0.5);
    EXPECT_EQ(log, (Log{"start s 1", "update 0", "repeat r", "update 1", "update 2", "event",
                        "complete new 1"}));
}

TEST_F(TweenTest, RoundToIntRoundsHalvesUp) {
    struct Case {
        double end, ratio, expected;
    };
    const Case cases[] = {
        {-5, 0.5, -2}, {5, 0.5, 3},   {-0.5, 1, 0},    {0.49999999999999994, 1, 0},
        {7.4, 1, 7},   {-7.6, 1, -8}, {3, 1.0 / 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        probe->x = 0;
        auto tween = make(1);
        tween->animate("x", c.end);
        tween->setRoundToInt(true);
        tween->advanceTime(c.ratio);
        EXPECT_EQ(probe->x, c.expected);
    }
}

TEST_F(TweenTest, ColoursInterpolatePerChannelAndStayInTheirBytes) {
    struct Case {
        const char* property;
        double start, end, progress, expected;
    };
    const Case cases[] = {
        {"color", 0xff0000, 0x0000ff, 0.5, 0x7f007f},
        {"tintColor", 0x000000, 4278190080.0, 0.5, 0x7f000000},  // alpha 0 → 0xff
        {"color#deg", 0x102030, 0x304050, 0.5, 0x203040},        // a colour whatever the hint
        {"color", 0x000000, -1, 0.5, 0x7f7f7f7f},                // -1 is 0xffffffff
        // An overshooting transition clamps each channel; its bits never spill.
        {"color", 0x000000, 0x0000ff, 1.5, 0x0000ff},
        {"color", 0x000000, 0x0000ff, -0.5, 0x000000},
        {"color", 0xff0000, 0x000000, 1.5, 0x000000},
        {"color", 0x00ff00, 0x000000, -0.5, 0x00ff00},
        {"color", 0x000000, 0x0000ff, QUIET_NAN, 0x000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " at " + std::to_string(c.progress));
        const std::string name = Tween::getPropertyName(c.property);
        (name == "color" ? probe->color : probe->tintColor) = c.start;
        auto tween = make(1);
        tween->animate(c.property, c.end);
        tween->setRoundToInt(true);  // plays no part in colours
        tween->setTransitionFunc(constantProgress(c.progress));
        tween->advanceTime(0.5);
        EXPECT_EQ(name == "color" ? probe->color : probe->tintColor, c.expected);
    }

    // A quad's colour, through its own setter.
    auto quad = std::make_shared<velmora::display::Quad>(10, 10, 0xff0000);
    Tween quadTween(quad, 1);
    quadTween.animate("color", 0x00ff00);
    quadTween.advanceTime(0.5);
    EXPECT_EQ(quad->color(), 0x7f7f00u);
}

TEST_F(TweenTest, AnglesTurnTheShorterWay) {
    const double twoPow58 = std::ldexp(1.0, 58);
    struct Case {
        const char* name;
        const char* property;
        double start, end, progress, expected;
    };
    const Case cases[] = {
        {"through 180", "rotation#deg", 170, -170, 0.5, 180},
        {"to 190", "rotation#deg", 170, -170, 1, 190},
        {"half a turn stays", "rotation#deg", 0, 180, 1, 180},
        {"minus half a turn stays", "rotation#deg", 0, -180, 1, -180},
        {"two turns off", "rotation#deg", 10, 730, 1, 10},
        {"radians", "rotation#rad", 0, 1.5 * std::numbers::pi, 1,
         1.5 * std::numbers::pi - 2 * std::numbers::pi},
        // Beyond the loop's range the end is placed by an exact remainder:
        // 1e20 = 360 × k + 280, and 280 degrees is -80 the shorter way.
        {"huge difference", "rotation#deg", 0, 1e20, 1, -80},
        {"huge negative difference", "rotation#deg", 0, -1e20, 1, 80},
        // The difference itself overflows; one turn is below the precision there.
        {"difference beyond the range", "rotation#deg", 1.5e308, -1.5e308, 1, 1.5e308},
        // A step of one turn no longer changes a value this large.
        {"steps lost in rounding", "rotation#rad", twoPow58, twoPow58 + 64, 1, twoPow58},
        // Not finite: the standard update, end as given.
        {"infinite end", "rotation#deg", 0, INF, 0.5, INF},
        {"infinite start", "rotation#deg", -INF, 0, 1, QUIET_NAN},
        {"NaN end", "rotation#rad", 1, QUIET_NAN, 0.5, QUIET_NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe->rotation = c.start;
        auto tween = make(1);
        tween->animate(c.property, c.end);
        tween->setTransitionFunc(constantProgress(c.progress));
        tween->advanceTime(0.5);
        EXPECT_TRUE(sameValue(probe->rotation, c.expected)) << probe->rotation;
        // The adjustment is never stored.
        EXPECT_TRUE(sameValue(tween->getEndValue("rotation"), c.end));
    }
}

TEST_F(TweenTest, HintsAndNames) {
    struct Case {
        const char* property;
        velmora::native::NullableString hint;
        const char* name;
    };
    const Case cases[] = {
        {"x", std::nullopt, "x"},
        {"color", "rgb", "color"},
        {"tintColor", "rgb", "tintColor"},
        {"color#deg", "rgb", "color"},
        {"rotation#deg", "deg", "rotation"},
        {"rotation#rad", "rad", "rotation"},
        {"x#", "", "x"},
        {"a#b#c", "b#c", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(Tween::getPropertyHint(c.property), c.hint);
        EXPECT_EQ(Tween::getPropertyName(c.property), c.name);
    }

    // An unknown hint is reported and the property moves as a plain number.
    velmora::native::LogCapture capture;
    auto tween = make(1);
    tween->animate("x#foo", 100);
    tween->animate("y#", 10);
    tween->advanceTime(0.5);
    EXPECT_EQ(capture.entries(), (Log{"[Velmora] Ignoring unknown property hint: foo",
                                      "[Velmora] Ignoring unknown property hint: "}));
    EXPECT_EQ(probe->x, 50);
    EXPECT_EQ(probe->y, 5);
}

TEST_F(TweenTest, PropertiesKeepTheirOrderAndReadStartValuesInTurn) {
    probe->label = 42;  // holds no number as far as tweens can tell
    auto tween = make(1);
    tween->animate("y", 10);
    tween->animate("x", 100);
    tween->animate("label", 10);
    tween->animate("x", 0);  // read after the first x entry has written
    tween->advanceTime(0.5);
    using W = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(probe->writes, (W{{"y", 5}, {"x", 50}, {"label", 5}, {"x", 25}}));
    probe->writes.clear();
    tween->advanceTime(0.5);  // start values stay as read
    EXPECT_EQ(probe->writes, (W{{"y", 10}, {"x", 100}, {"label", 10}, {"x", 0}}));
    EXPECT_EQ(tween->getEndValue("x"), 100);  // the first entry's
}

TEST_F(TweenTest, ShortcutsOnADisplayObject) {
    auto quad = std::make_shared<velmora::display::Quad>(10, 10);
    Tween tween(quad, 2, "easeIn");
    tween.moveTo(100, 50);
    tween.scaleTo(3);
    tween.fadeTo(0);
    tween.rotateTo(std::numbers::pi / 2);
    tween.advanceTime(1);  // easeIn(0.5) = 0.125
    EXPECT_EQ(quad->x(), 12.5);
    EXPECT_EQ(quad->y(), 6.25);
    EXPECT_EQ(quad->scaleX(), 1.25);
    EXPECT_EQ(quad->scaleY(), 1.25);
    EXPECT_EQ(quad->alpha(), 0.875);
    EXPECT_EQ(quad->rotation(), std::numbers::pi / 16);
    tween.advanceTime(1);
    EXPECT_EQ(quad->x(), 100);
    EXPECT_EQ(quad->alpha(), 0);
}

TEST_F(TweenTest, ErrorsLeaveAClearState) {
    auto tween = make(1);
    tween->animate("x", 100);

    // A transition of neither kind: the earlier fields are set, the properties stay.
    auto other = std::make_shared<Probe>();
    for (const Value& bad : {Value(5), Value(), Value::array({})}) {
        try {
            tween->reset(other, 3, bad);
            ADD_FAILURE() << "no error";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_STREQ(e.what(), "Transition must be either a string or a function");
        }
    }
    EXPECT_EQ(tween->target(), other);
    EXPECT_EQ(tween->totalTime(), 3);
    EXPECT_EQ(tween->getEndValue("x"), 100);
    EXPECT_THROW(Tween(probe, 1, 7), velmora::native::ArgumentError);

    // An unknown name keeps the name and no function; advancing then is refused.
    tween->reset(probe, 1);
    tween->animate("x", 100);
    try {
        tween->setTransition("bogus");
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid transiton: bogus");
        EXPECT_EQ(e.errorID(), 0);
    }
    EXPECT_EQ(tween->transition(), "bogus");
    EXPECT_TRUE(tween->transitionFunc().isNull());
    try {
        tween->advanceTime(0.5);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }
    tween->setTransitionFunc(nullptr);
    EXPECT_EQ(tween->transition(), "custom");
    EXPECT_THROW(tween->advanceTime(0.5), velmora::native::TypeError);

    try {
        tween->getEndValue("y");
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "The property 'y' is not animated");
    }
    EXPECT_THROW(tween->getEndValue("x#deg"), velmora::native::ArgumentError);
    try {
        tween->animate("z#deg", 1);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid property: z#deg");
    }

    // Without a target there is nothing to animate, and no error.
    Tween empty(nullptr, 1);
    empty.animate("anything", 1);
    empty.advanceTime(2);
    EXPECT_THROW(empty.getEndValue("anything"), velmora::native::ArgumentError);
    EXPECT_TRUE(empty.isComplete());
}

TEST_F(TweenTest, PoolHandsOutCleanTweensAndHoldsEachOnce) {
    auto tween = Tween::fromPool(probe, 1, "easeOut");
    tween->animate("x", 100);
    watch(*tween);
    tween->setRepeatCount(4);
    tween->setDelay(2);
    tween->setNextTween(make(1));
    Tween::toPool(tween);
    Tween::toPool(tween);  // given back twice, held once
    EXPECT_TRUE(tween->target() == nullptr);
    EXPECT_TRUE(tween->onUpdate().isNull());
    EXPECT_FALSE(tween->hasEventListener(Event::REMOVE_FROM_JUGGLER));

    auto again = Tween::fromPool(probe, 2);
    EXPECT_EQ(again, tween);
    EXPECT_EQ(again->repeatCount(), 1);
    EXPECT_EQ(again->delay(), 0);
    EXPECT_EQ(again->currentTime(), 0);
    EXPECT_EQ(again->nextTween(), nullptr);
    EXPECT_EQ(again->transition(), "linear");
    EXPECT_THROW(again->getEndValue("x"), velmora::native::ArgumentError);
    EXPECT_NE(Tween::fromPool(probe, 2), tween);

    try {
        Tween::toPool(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }
    // A pooled tween that still lists properties is refused, not dereferenced.
    again->animate("x", 1);
    Tween::toPool(again);
    EXPECT_THROW(again->advanceTime(0.5), velmora::native::TypeError);
}

TEST_F(TweenTest, NegativeRepeatCountEndsAfterOneCycleAndFurtherAdvancesEnd) {
    auto tween = make(1);
    tween->animate("x", 100);
    tween->setRepeatCount(-1);
    watch(*tween);
    tween->advanceTime(1.5);
    EXPECT_EQ(log, (Log{"start", "update", "event", "complete"}));
    EXPECT_FALSE(tween->isComplete());
    EXPECT_EQ(tween->currentTime(), 1);
    log.clear();
    tween->advanceTime(0.5);  // a finished cycle stays finished
    EXPECT_TRUE(log.empty());

    // The same for a complete tween whose count a callback raises again.
    auto raised = make(1);
    raised->animate("x", 100);
    raised->setOnComplete(Function::of([&] { raised->setRepeatCount(3); }));
    raised->advanceTime(1);
    raised->setOnUpdate(logger(log, "update"));
    raised->advanceTime(1);
    EXPECT_TRUE(log.empty());
}

TEST_F(TweenTest, LoweringTheDelayPastTheEndFinishesTheCycle) {
    struct Case {
        std::int32_t repeatCount;
        int repeats, completions;
        double currentTime;
    };
    // Running at 0.5 s of 1 s with a delay of 2; the delay drops to 0, which
    // puts the tween 1.5 s past its end; then 0.1 s passes.
    const Case cases[] = {
        {1, 0, 1, 1},
        {2, 1, 1, 1},
        {0, 2, 0, 0.6000000000000001},  // 1.6 s over: two ends and 0.6 s into the third cycle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeatCount);
        auto tween = make(1);
        tween->animate("x", 100);
        tween->setRepeatCount(c.repeatCount);
        tween->setDelay(2);
        tween->advanceTime(2.5);
        int repeats = 0, completions = 0;
        tween->setOnRepeat(Function::of([&] { ++repeats; }));
        tween->setOnComplete(Function::of([&] { ++completions; }));
        tween->setDelay(0);
        EXPECT_EQ(tween->currentTime(), 2.5);
        tween->advanceTime(0.1);
        EXPECT_EQ(repeats, c.repeats);
        EXPECT_EQ(completions, c.completions);
        EXPECT_DOUBLE_EQ(tween->currentTime(), c.currentTime);
        EXPECT_EQ(tween->isComplete(), c.completions == 1);
    }

    // Lowered below 0 before the start, the tween starts as it would have.
    probe->x = 0;
    auto early = make(1);
    early->animate("x", 100);
    watch(*early);
    early->setDelay(1);
    early->setDelay(-0.5);
    early->advanceTime(0.25);
    EXPECT_EQ(log, (Log{"start", "update"}));
    EXPECT_EQ(probe->x, 75);
}

TEST_F(TweenTest, TimeThatIsNotFiniteIsIgnored) {
    auto tween = make(1);
    tween->animate("x", 100);
    watch(*tween);
    tween->advanceTime(0.5);
    log.clear();
    for (double bad : {QUIET_NAN, INF, -INF}) {
        tween->advanceTime(bad);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tween->currentTime(), 0.5);
    EXPECT_EQ(probe->x, 50);
}

TEST_F(TweenTest, LongCarriesRunAsALoop) {
    // 10,000 cycles of 0.0001 s in one advance of 1 s, all called from one stack depth.
    auto tween = make(0.0001);
    tween->animate("x", 100);
    tween->setRepeatCount(0);
    int repeats = 0;
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    tween->setOnRepeat(Function::of([&] {
        int marker = 0;
        const auto at = reinterpret_cast<std::uintptr_t>(&marker);
        low = std::min(low, at);
        high = std::max(high, at);
        ++repeats;
    }));
    tween->advanceTime(1.0);
    EXPECT_GE(repeats, 9999);  // the sum of 0.0001 steps may round one short
    EXPECT_LE(repeats, 10000);
    EXPECT_EQ(high - low, 0u);

    // A time so large that a cycle vanishes in its rounding ends as well.
    repeats = 0;
    tween->advanceTime(1e20);
    EXPECT_LE(repeats, 2);
}

TEST_F(TweenTest, WholeCyclesThatNoCallbackSeesPassAtOnceAsTheLoopEndsThem) {
    // Each case runs twice: as it is, and with an onRepeat that does nothing,
    // which makes the loop end every cycle in a round of its own. Times are
    // binary fractions, so both ways are exact.
    struct Case {
        const char* name;
        double time;
        std::int32_t repeatCount;
        double repeatDelay;
        bool reverse;
        double delay;
        double advance;
    };
    const Case cases[] = {
        {"forever", 1, 0, 0, false, 0, 10.5},
        {"forever, reversed, with a repeat delay", 0.5, 0, 0.25, true, 0, 37.375},
        {"a negative repeat delay", 0.25, 0, -0.125, true, 0, 20.0625},
        {"more cycles than the count", 1, 7, 0, true, 0, 100},
        {"fewer cycles than the count", 1, 9, 0.5, true, 0, 9.75},
        {"exactly the count", 1, 6, 0, true, 0, 6},
        {"a negative delay", 1, 0, 0, true, -40, 0.5},
        {"a negative delay beyond the count", 1, 30, 0.25, true, -50.5, 0.25},
        {"a negative delay within the count", 1, 100, 0, true, -50.5, 0.25},
        // After the first cycle, a count of 2 leaves 1: the last cycle, not forever.
        {"two cycles, an odd number of cycles in the time left", 1, 2, 0, true, 0, 11.5},
        {"two cycles, an even number of cycles in the time left", 1, 2, 0, true, 0, 12.5},
        {"three cycles, an odd number of cycles in the time left", 1, 3, 0, true, 0, 11.5},
        {"three cycles, an even number of cycles in the time left", 1, 3, 0.25, true, 0, 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome {
            double x, currentTime, progress, xLater;
            std::int32_t repeatCount;
            bool complete;
            int completions;
        };
        auto run = [&](bool oneByOne) {
            probe->x = 0;
            auto tween = make(c.time);
            tween->animate("x", 100);
            tween->setRepeatCount(c.repeatCount);
            tween->setRepeatDelay(c.repeatDelay);
            tween->setReverse(c.reverse);
            int completions = 0;
            tween->setOnComplete(Function::of([&] { ++completions; }));
            if (oneByOne) tween->setOnRepeat(Function::of([] {}));
            tween->advanceTime(0.125);
            tween->setDelay(c.delay);
            tween->advanceTime(c.advance);
            Outcome out{probe->x,   tween->currentTime(), tween->progress(),
                        0,          tween->repeatCount(), tween->isComplete(),
                        completions};
            tween->advanceTime(0.375);  // forwards or backwards: the parity of the cycle
            out.xLater = probe->x;
            return out;
        };
        const Outcome passed = run(false), reference = run(true);
        EXPECT_EQ(passed.x, reference.x);
        EXPECT_EQ(passed.currentTime, reference.currentTime);
        EXPECT_EQ(passed.progress, reference.progress);
        EXPECT_EQ(passed.xLater, reference.xLater);
        EXPECT_EQ(passed.repeatCount, reference.repeatCount);
        EXPECT_EQ(passed.complete, reference.complete);
        EXPECT_EQ(passed.completions, reference.completions);
    }
}

TEST_F(TweenTest, HugeAdvancesEndPromptly) {
    // A reversed 1 s tween that repeats forever, unless the case says
    // otherwise; cycle n runs backwards when n is odd.
    const double twoPow31 = std::ldexp(1.0, 31);
    struct Case {
        const char* name;
        double delay, advance;
        std::int32_t repeatCount;
        bool onRepeat, onUpdate;
        // After the advance, and after 0.25 s more.
        double x, currentTime, xLater;
        int repeats, updates;
    };
    const int MAX = MAX_CYCLES_PER_ADVANCE;
    const Case cases[] = {
        // 2^31 cycle ends: the last cycle, 2^31 - 1, ran backwards; the next
        // is 0 again (the counter wraps), forwards.
        {"2^31 s", 0, twoPow31, 0, false, false, 0, 0, 25, 0, 0},
        {"1e15 s", 0, 1e15, 0, false, false, 0, 0, 25, 0, 0},
        // 2^31 + 1 cycle ends, then 0.4 s into cycle 1 (2^31 + 1 modulo 2^31), backwards.
        {"a delay of -2,147,483,649 s, then 0.4 s", -2147483649.0, 0.4, 0, false, false, 60, 0.4,
         35, 0, 0},
        // Five cycles: the last, cycle 4, forwards; the rest of the time is dropped.
        {"1e15 s with five cycles", 0, 1e15, 5, false, false, 100, 1, 100, 0, 0},
        // Seen by a callback: MAX cycle ends, the rest dropped; cycle MAX is even.
        {"2^31 s with onRepeat", 0, twoPow31, 0, true, false, 0, 0, 25, MAX, 0},
        {"2^31 s with onUpdate", 0, twoPow31, 0, false, true, 0, 0, 25, 0, MAX},
        {"a delay of -2,147,483,649 s with onRepeat", -2147483649.0, 0.4, 0, true, false, 0, 0, 25,
         MAX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe->x = 0;
        auto tween = make(1);
        tween->animate("x", 100);
        tween->setRepeatCount(c.repeatCount);
        tween->setReverse(true);
        int repeats = 0, updates = 0;
        if (c.onRepeat) tween->setOnRepeat(Function::of([&] { ++repeats; }));
        if (c.onUpdate) tween->setOnUpdate(Function::of([&] { ++updates; }));
        tween->setDelay(c.delay);
        tween->advanceTime(c.advance);
        // 0.4 s after 2^31 s is as exact as numbers of that size allow.
        EXPECT_NEAR(probe->x, c.x, 1e-4);
        EXPECT_NEAR(tween->currentTime(), c.currentTime, 1e-6);
        EXPECT_EQ(repeats, c.repeats);
        EXPECT_EQ(updates, c.updates);
        tween->advanceTime(0.25);
        EXPECT_NEAR(probe->x, c.xLater, 1e-4);
    }

    // Durations, repeat delays and times at the edges of the numbers: each
    // advance returns (the counts of cycles are beyond what rounding keeps).
    struct Edge {
        const char* name;
        double time, repeatDelay;
    };
    const Edge edges[] = {
        {"cycles of 0.0001 s", 0.0001, 0},
        {"a repeat delay of NaN", 1, std::numeric_limits<double>::quiet_NaN()},
        {"a repeat delay of -infinity", 1, -INF},
        {"a repeat delay that undoes the cycle", 1, -1},
        {"a period beyond the largest number", 1e308, 1e308},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.name);
        auto tween = make(e.time);
        tween->animate("x", 100);
        tween->setRepeatCount(0);
        tween->setRepeatDelay(e.repeatDelay);
        for (double advance : {1e300, 2.0, std::numeric_limits<double>::max()}) {
            tween->advanceTime(advance);
        }
    }
}

TEST_F(TweenTest, ACallbackMayDropWhatTheTweenIsUsing) {
    // The tween itself, by its last owner, on the step that ends the cycle.
    auto owned = make(1);
    owned->animate("x", 100);
    owned->setOnUpdate(Function::of([&] { owned.reset(); }));
    Tween* const raw = owned.get();
    raw->advanceTime(1);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(probe->x, 100);

    // The target, by giving the tween back to the pool from a getter: the
    // tween held the target's last reference, and the setter still runs.
    // Allocated apart from its count, which a weak reference keeps.
    std::shared_ptr<Probe> target(new Probe());
    std::weak_ptr<Probe> weakTarget = target;
    std::shared_ptr<Tween> pooled = Tween::fromPool(target, 1);
    target.reset();
    PropertyRegistry::registerProperty<Probe>(
        "pools",
        [&pooled](Probe&) {
            Tween::toPool(pooled);
            return std::optional<double>(0);
        },
        [&log = log](Probe& p, double v) {
            p.x = v;
            log.push_back("set " + std::to_string(v));
        });
    pooled->animate("pools", 10);
    pooled->advanceTime(0.5);
    EXPECT_EQ(log, (Log{"set 5.000000"}));
    EXPECT_TRUE(weakTarget.expired());

    // The transition, by one that replaces itself and then reads what it holds.
    probe->x = 0;
    auto replaced = make(1);
    replaced->animate("x", 100);
    const auto scale = std::make_shared<double>(0.5);
    replaced->setTransitionFunc(Function::of([&replaced, scale](double ratio) {
        replaced->setTransitionFunc(constantProgress(1));
        return ratio * *scale;
    }));
    replaced->advanceTime(0.5);
    EXPECT_EQ(probe->x, 25);
}

}  // namespace
