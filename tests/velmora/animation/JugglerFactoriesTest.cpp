// The juggler as the factory of pooled tweens and delayed calls.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Probe.h"
#include "velmora/animation/DelayedCall.h"
#include "velmora/animation/Juggler.h"
#include "velmora/animation/PropertyRegistry.h"
#include "velmora/animation/Tween.h"
#include "velmora/display/Quad.h"
#include "velmora/events/Event.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"

namespace {

using animationtest::Probe;
using velmora::animation::DelayedCall;
using velmora::animation::IAnimatable;
using velmora::animation::Juggler;
using velmora::animation::PropertyRegistry;
using velmora::animation::Tween;
using velmora::events::Event;
using velmora::native::Function;
using velmora::native::Value;

using animationtest::Log;

// Opens objects() to the tests, which use it to see that a refused or removed object is not left
// in the list.
class OpenJuggler : public Juggler {
public:
    using Juggler::objects;
};

class JugglerFactoriesTest : public testing::Test {
protected:
    // Registers the probe's properties for each test, before a tween names them; the test program
    // resets class-wide state as a test starts.
    void SetUp() override {
        Probe::registerProperties();
        probe = std::make_shared<Probe>();
    }
    // Hides the free function of the same name and ties it to this fixture's log.
    Function logger(std::string name) { return animationtest::logger(log, std::move(name)); }
    std::shared_ptr<Probe> probe;
    OpenJuggler juggler;
    Log log;
};

TEST_F(JugglerFactoriesTest, TweenSetsItsOwnMembersAndAnimatesTheRestInOrder) {
    auto onComplete = logger("complete");
    // The list mixes the tween's own members with properties of the probe, on purpose out of
    // order. The members are set on the tween, and the string "2" becomes the number 2; y, x,
    // label and rotation are animated in the order given.
    auto tween = juggler.tween(probe, 1,
                               {{"y", 10},
                                {"delay", 0.5},
                                {"x", 100},
                                {"transition", "easeIn"},
                                {"onComplete", onComplete},
                                {"onCompleteArgs", Value::array({"done"})},
                                {"label", "no number"},  // a member without a number, towards 0
                                {"rotation#deg", 90},
                                {"repeatCount", "2"}});
    EXPECT_TRUE(juggler.contains(tween));
    EXPECT_EQ(tween->delay(), 0.5);
    EXPECT_EQ(tween->transition(), "easeIn");
    EXPECT_TRUE(tween->onComplete() == onComplete);
    EXPECT_EQ(tween->repeatCount(), 2);
    EXPECT_EQ(tween->getEndValue("label"), 0);
    EXPECT_EQ(tween->getEndValue("rotation"), 90);

    // A start of 7 would write 6.125 at this point of the way to 0; the write expected below is 0.
    probe->label = 7;
    juggler.advanceTime(1.0);  // half-way: easeIn(0.5) = 0.125
    using W = std::vector<std::pair<std::string, double>>;
    // The delay takes 0.5 s of the advance, which leaves 0.5 s of a 1 s tween. At 0.125 the way
    // from 0 gives 1.25 of 10, 12.5 of 100 and 11.25 of 90.
    EXPECT_EQ(probe->writes, (W{{"y", 1.25}, {"x", 12.5}, {"label", 0}, {"rotation", 11.25}}));
    // Ends the first of two cycles; the next advance runs the whole second one. Only then does
    // onComplete run, so the log has a single entry.
    juggler.advanceTime(0.5);
    juggler.advanceTime(1.0);
    EXPECT_EQ(log, (Log{"complete done"}));
    EXPECT_FALSE(juggler.contains(tween));

    // Display objects take part as they are.
    auto quad = std::make_shared<velmora::display::Quad>(10, 10, 0x000000);
    juggler.tween(quad, 2, {{"x", 100}, {"alpha", 0}, {"color", 0x0000ff}});
    juggler.advanceTime(1);
    EXPECT_EQ(quad->x(), 50);
    EXPECT_EQ(quad->alpha(), 0.5);
    // Half of the blue 0xff is 127.5, which is cut to 0x7f.
    EXPECT_EQ(quad->color(), 0x00007fu);

    // No properties: a tween that just runs its time.
    auto bare = juggler.tween(probe, 1);
    juggler.advanceTime(1);
    EXPECT_FALSE(juggler.contains(bare));
}

TEST_F(JugglerFactoriesTest, TweenRefusesWhatItCannotSetAndListsNothing) {
    // Puts a tween into the pool first, so that the refused calls below meet a pool that is not
    // empty.
    auto kept = Tween::fromPool(probe, 1);
    Tween::toPool(kept);
    struct Case {
        const char* name;
        std::vector<Juggler::PropertyValue> properties;
        const char* message;
    };
    // The first case sets a valid property before the unknown one: the call must list nothing even
    // when it fails partway through its properties.
    const std::vector<Case> cases = {
        {"neither member", {{"x", 1}, {"bogus", 1}}, "Invalid property: bogus"},
        {"hinted, unknown", {{"z#deg", 1}}, "Invalid property: z#deg"},
        {"read-only member", {{"target", 1}}, "Cannot set Tween member: target"},
        {"operation", {{"advanceTime", 1}}, "Cannot set Tween member: advanceTime"},
        {"dispatcher operation",
         {{"addEventListener", 1}},
         "Cannot set Tween member: addEventListener"},
        {"unknown transition", {{"transition", "nope"}}, "Invalid transiton: nope"},
        // Each coercion names what it had and what it needed.
        {"wrong kind of callback",
         {{"onComplete", 5}},
         "Error #1034: Type Coercion failed: cannot convert int to Function."},
        {"wrong kind of array",
         {{"onStartArgs", "a,b"}},
         "Error #1034: Type Coercion failed: cannot convert String to Array."},
        {"wrong kind of tween",
         {{"nextTween", probe}},
         "Error #1034: Type Coercion failed: cannot convert Object to velmora.animation::Tween."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            juggler.tween(probe, 1, c.properties);
            // Without this a call that raises nothing would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const velmora::native::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Checked after each case, so a tween left behind is blamed on the case that listed it.
        EXPECT_TRUE(juggler.objects().empty());
    }
    try {
        juggler.tween(nullptr, 1, {{"x", 1}});
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "target must not be null");
    }
    EXPECT_TRUE(juggler.objects().empty());
}

TEST_F(JugglerFactoriesTest, FinishedPooledTweensLeaveAndReturnToThePool) {
    // Starts as true, so the check below also fails if the callback never runs.
    bool listedInCallback = true;
    std::shared_ptr<Tween> first;
    // The lambda holds first by reference and reads it when the tween completes, by which time the
    // assignment is done.
    first = juggler.tween(probe, 1,
                          {{"x", 100}, {"onComplete", Function::of([&] {
                                            // The pool handler and the juggler ran first.
                                            listedInCallback = juggler.contains(first);
                                            // A tween gives up its target when it goes into the
                                            // pool, so a null target shows that it was pooled
                                            // before its onComplete ran.
                                            log.push_back(first->target() ? "target" : "pooled");
                                        })}});
    auto next = std::make_shared<Tween>(probe, 1);
    next->animate("y", 10);
    // The finished tween hands over to next, which the juggler then lists by itself; the test
    // never adds it.
    first->setNextTween(next);
    juggler.advanceTime(1);
    EXPECT_FALSE(listedInCallback);
    EXPECT_EQ(log, (Log{"pooled"}));
    // The next tween is listed, and first advanced by the next advance.
    EXPECT_TRUE(juggler.contains(next));
    // Next gets no time from the advance that listed it. The 0.5 s that follows takes it half-way
    // to 10.
    EXPECT_EQ(probe->y, 0);
    juggler.advanceTime(0.5);
    EXPECT_EQ(probe->y, 5);

    // The same object comes back, clean.
    auto again = juggler.tween(probe, 2);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->onComplete().isNull());
    EXPECT_EQ(again->nextTween(), nullptr);

    // A pooled tween removed before its end is not returned; added again, it is when it ends.
    juggler.remove(again);
    // The removed tween has not gone back to the pool, so a different one is handed out. That one
    // ends within the 2 s advance below as well.
    EXPECT_NE(juggler.tween(probe, 1), again);
    juggler.add(again);
    juggler.advanceTime(2);
    // Both tweens are back in the pool by now. The one listed later returned later, and the pool
    // hands out the latest first.
    EXPECT_EQ(juggler.tween(probe, 1), again);
}

TEST_F(JugglerFactoriesTest, APooledObjectListedAgainByItsCallbackIsNotHandedOut) {
    // The tween is already pooled when its onComplete runs; the callback sets it
    // up anew and lists it again.
    std::shared_ptr<Tween> tween;
    // Counts the completions, so that the callback sets the tween up again only once.
    int runs = 0;
    tween = juggler.tween(probe, 1, {{"x", 100}, {"onComplete", Function::of([&] {
                                                      if (++runs > 1) return;
                                                      tween->reset(probe, 1);
                                                      tween->animate("x", 0);
                                                      juggler.add(tween);
                                                  })}});
    juggler.advanceTime(1);
    // Asks for a tween while the re-listed one is running. Handing that one out would reset it in
    // the middle of its run.
    auto other = juggler.tween(probe, 5);
    EXPECT_NE(other, tween);
    juggler.advanceTime(0.5);
    // The first run left x at 100 and the second goes to 0, so half of its 1 s gives 50.
    EXPECT_EQ(probe->x, 50);  // the re-listed tween runs undisturbed

    std::shared_ptr<DelayedCall> call;
    int calls = 0;
    call = juggler.delayCall(Function::of([&] {
                                 if (++calls > 1) return;
                                 // Replaces the function while the old one is running. The new one
                                 // adds the second count when its own 1 s has passed.
                                 call->reset(Function::of([&] { ++calls; }), 1);
                                 juggler.add(call);
                             }),
                             1);
    juggler.advanceTime(1);
    // The delay of 5 s keeps this extra call from falling due within the test.
    EXPECT_NE(juggler.delayCall(Function::of([] {}), 5), call);
    juggler.advanceTime(1);  // the new countdown
    EXPECT_EQ(calls, 2);

    // Given back by hand while it is listed, a tween is not handed out either.
    auto running = juggler.tween(probe, 1, {{"y", 100}});
    // Puts the tween into the pool while the juggler still advances it; the next request must pass
    // it over.
    Tween::toPool(running);
    EXPECT_NE(juggler.tween(probe, 1), running);
}

TEST_F(JugglerFactoriesTest, DelayCallAndRepeatCallCountsAndTiming) {
    // What follows the delay is handed to the function as its arguments, hence "once a 2" in the
    // log below.
    auto once = juggler.delayCall(logger("once"), 1, "a", 2);
    auto forever = juggler.repeatCall(logger("forever"), 0.25);
    auto thrice = juggler.repeatCall(logger("thrice"), 1, 3, "x");
    // A null function gives a null result and lists nothing, so just the three objects above are
    // counted.
    EXPECT_EQ(juggler.delayCall(nullptr, 1), nullptr);
    EXPECT_EQ(juggler.repeatCall(nullptr, 1, 2), nullptr);
    EXPECT_EQ(juggler.objects().size(), 3u);

    juggler.advanceTime(0.5);
    EXPECT_EQ(log, (Log{"forever", "forever"}));
    log.clear();
    juggler.advanceTime(0.5);
    // The objects take the advance one after another in the order they were listed, and each makes
    // all its due calls before the next has its turn. The calls at 0.75 s and 1 s of "forever"
    // thus stand together, after "once" and before "thrice".
    EXPECT_EQ(log, (Log{"once a 2", "forever", "forever", "thrice x"}));
    EXPECT_FALSE(juggler.contains(once));
    log.clear();
    juggler.advanceTime(2);
    // Two seconds hold eight intervals of 0.25 and two of 1, which use up the last calls of
    // "thrice".
    EXPECT_EQ(log, (Log{"forever", "forever", "forever", "forever", "forever", "forever", "forever",
                        "forever", "thrice x", "thrice x"}));
    log.clear();
    juggler.advanceTime(1);
    EXPECT_EQ(log, (Log{"forever", "forever", "forever", "forever"}));
    EXPECT_FALSE(juggler.contains(thrice));
    EXPECT_TRUE(juggler.contains(forever));

    // Finished ones went back to their pool.
    auto reused = juggler.delayCall(logger("reused"), 1);
    // Both finished objects are in the pool; the test leaves open which of them comes back.
    EXPECT_TRUE(reused == once || reused == thrice);
}

TEST_F(JugglerFactoriesTest, ATweenWhoseStepRaisesAsItsCycleEndsStillEndsTheCycle) {
    // Whatever raises on the step that reaches the end of a cycle, the cycle
    // ends as if it had returned: the tween repeats, or completes (onComplete
    // runs), leaves the juggler and goes back to its pool; the error reaches
    // the caller of the advance.
    bool armed = false;
    // Clears the flag before it throws, so one arming gives one error. The copies of this lambda
    // share the flag, as it is captured by reference.
    auto raiseOnce = [&armed] {
        if (!armed) return;
        armed = false;
        throw std::runtime_error("raised");
    };
    // A property whose setter stores the value and only then raises, so the error comes from
    // inside the tween's own step.
    PropertyRegistry::registerProperty<Probe>(
        "raising", [](Probe& p) { return p.y; },
        [raiseOnce](Probe& p, double v) {
            p.y = v;
            raiseOnce();
        });
    struct Case {
        const char* name;
        std::function<void(Tween&)> arm;
    };
    const Case cases[] = {
        {"onStart", [&](Tween& t) { t.setOnStart(Function::of(raiseOnce)); }},
        {"onUpdate", [&](Tween& t) { t.setOnUpdate(Function::of(raiseOnce)); }},
        {"a custom transition",
         [&](Tween& t) {
             t.setTransitionFunc(Function::of([raiseOnce](double ratio) {
                 raiseOnce();
                 return ratio;
             }));
         }},
        {"a property setter", [&](Tween& t) { t.animate("raising", 10); }},
    };
    for (const auto& c : cases) {
        for (const std::int32_t repeatCount : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", repeat count " + std::to_string(repeatCount));
            // The probe is shared by all the rounds. Each starts at 0, so that half-way through
            // the second cycle x is 50.
            probe->x = probe->y = 0;
            int completions = 0;
            auto tween = juggler.tween(probe, 1,
                                       {{"x", 100},
                                        {"repeatCount", repeatCount},
                                        {"onComplete", Function::of([&] { ++completions; })}});
            c.arm(*tween);
            // Set last, so that nothing in the setup above can use up the one error.
            armed = true;
            // The advance lasts exactly one cycle, so the step that raises is also the one that
            // ends the cycle.
            EXPECT_THROW(juggler.advanceTime(1), std::runtime_error);
            if (repeatCount == 2) {
                // The failed cycle counts in full: the count falls from 2 to 1 and the time starts
                // again at 0, as it would without the error.
                EXPECT_EQ(tween->repeatCount(), 1);
                EXPECT_EQ(tween->currentTime(), 0);
                EXPECT_TRUE(juggler.contains(tween));
                juggler.advanceTime(0.5);
                EXPECT_EQ(probe->x, 50);
                juggler.advanceTime(0.5);
            }
            // One completion is expected for both repeat counts: with 1 it comes in the advance
            // that raised, with 2 at the end of the second cycle.
            EXPECT_EQ(completions, 1);
            EXPECT_FALSE(juggler.contains(tween));
            EXPECT_EQ(juggler.tween(probe, 1), tween);  // back in the pool
            // Empties the list of the tween just taken from the pool, so the next round runs
            // alone.
            juggler.purge();
        }
    }
}

TEST_F(JugglerFactoriesTest, ARepeatedCallThatRaisesOnceGoesOnRepeating) {
    for (const std::int32_t repeatCount : {0, 3}) {
        SCOPED_TRACE(repeatCount);
        int calls = 0;
        auto call = juggler.repeatCall(Function::of([&calls] {
                                           if (++calls == 1) throw std::runtime_error("first");
                                       }),
                                       1.0, repeatCount);
        EXPECT_THROW(juggler.advanceTime(1), std::runtime_error);
        // Five more advances follow the one that raised. With a count of 0 that makes 6 calls;
        // with 3 the raising call was one of the three, so the calls stop at 3.
        for (int second = 2; second <= 6; ++second)
            juggler.advanceTime(1);
        EXPECT_EQ(calls, repeatCount == 0 ? 6 : 3);
        EXPECT_EQ(juggler.contains(call), repeatCount == 0);
        juggler.purge();
    }
}

TEST_F(JugglerFactoriesTest, ARemoveListenerThatRaisesStopsNoneOfTheEnd) {
    // A "removeFromJuggler" listener that raises, whether it runs before the
    // juggler's own or after the pool's: the object still leaves the juggler
    // (and goes back to its pool), its onComplete or call still runs once, and
    // the error reaches the caller of the advance.
    const auto raising = Function::of([] { throw std::runtime_error("listener"); });
    int ran = 0;
    const auto count = Function::of([&ran] { ++ran; });
    struct Case {
        const char* name;
        // Makes and lists a new object. It is called a second time after the object has ended, to
        // see whether the pool gives the same one back.
        std::function<std::shared_ptr<IAnimatable>()> list;
        bool pooled;
    };
    const Case cases[] = {
        {"a tween heard before the juggler",
         [&]() -> std::shared_ptr<IAnimatable> {
             auto tween = std::make_shared<Tween>(probe, 1);
             tween->setOnComplete(count);
             // Added before juggler.add, so it is heard, and raises, before the juggler's own
             // listener has had its turn.
             tween->addEventListener(Event::REMOVE_FROM_JUGGLER, raising);
             juggler.add(tween);
             return tween;
         },
         false},
        {"a delayed call heard before the juggler",
         [&]() -> std::shared_ptr<IAnimatable> {
             auto call = std::make_shared<DelayedCall>(count, 1);
             // The order matters as in the case above: the listener goes on before the juggler
             // lists the call.
             call->addEventListener(Event::REMOVE_FROM_JUGGLER, raising);
             juggler.add(call);
             return call;
         },
         false},
        {"a pooled tween heard after its pool",
         [&]() -> std::shared_ptr<IAnimatable> {
             // The object returned is already listed and has its pool handler, so a listener added
             // now is heard after both.
             auto tween = juggler.tween(probe, 1, {{"onComplete", count}});
             tween->addEventListener(Event::REMOVE_FROM_JUGGLER, raising);
             return tween;
         },
         true},
        {"a pooled delayed call heard after its pool",
         [&]() -> std::shared_ptr<IAnimatable> {
             auto call = juggler.delayCall(count, 1);
             call->addEventListener(Event::REMOVE_FROM_JUGGLER, raising);
             return call;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran = 0;
        const auto object = c.list();
        EXPECT_THROW(juggler.advanceTime(1), std::runtime_error);
        // The function ran in the very advance that raised, so the error reached the caller
        // without cutting off the end of the run.
        EXPECT_EQ(ran, 1);
        EXPECT_FALSE(juggler.contains(object));
        // A further second shows that the object is really gone: a call still listed would run
        // again.
        juggler.advanceTime(1);
        EXPECT_EQ(ran, 1);
        if (c.pooled) {
            EXPECT_EQ(c.list(), object);  // back in the pool
        }
        juggler.purge();
    }
}

TEST_F(JugglerFactoriesTest, RemovalDuringACall) {
    // Both are declared before the first call is made, since its function removes the two of them
    // and reads the pointers only when it runs.
    std::shared_ptr<DelayedCall> self, later;
    self = juggler.repeatCall(Function::of([&] {
                                  log.push_back("self");
                                  juggler.remove(self);
                                  // Both calls are due in the same advance, and later comes second
                                  // in the list. Removed here, it must not run even though its
                                  // time has passed.
                                  juggler.remove(later);
                              }),
                              1);
    later = juggler.repeatCall(logger("later"), 1);
    juggler.advanceTime(1);
    // The second advance shows that neither of the two endless calls is left.
    juggler.advanceTime(1);
    EXPECT_EQ(log, (Log{"self"}));
    EXPECT_TRUE(juggler.objects().empty());
}

TEST_F(JugglerFactoriesTest, RemoveTweensAndContainsTweensGoByTarget) {
    auto other = std::make_shared<Probe>();
    auto mine = juggler.tween(probe, 1, {{"x", 1}});
    auto mineToo = juggler.tween(probe, 1, {{"y", 1}});
    auto theirs = juggler.tween(other, 1, {{"x", 1}});
    // Has the probe as an argument and not as a target, to show that removal goes by what a tween
    // animates.
    auto call = juggler.delayCall(logger("call"), 1, probe);
    EXPECT_TRUE(juggler.containsTweens(probe));
    EXPECT_FALSE(juggler.containsTweens(nullptr));
    // A new probe has no tweens, though it is of the same class: the match is by object.
    EXPECT_FALSE(juggler.containsTweens(std::make_shared<Probe>()));

    // A null target removes nothing; the other object's tween and the delayed call are still there
    // below.
    juggler.removeTweens(nullptr);
    juggler.removeTweens(probe);
    EXPECT_FALSE(juggler.containsTweens(probe));
    EXPECT_TRUE(juggler.containsTweens(other));
    EXPECT_FALSE(juggler.contains(mine));
    EXPECT_FALSE(juggler.contains(mineToo));
    EXPECT_TRUE(juggler.contains(theirs));
    EXPECT_TRUE(juggler.contains(call));  // a delayed call with the object as argument stays
    EXPECT_EQ(mine->target(),
              probe);  // removed, not given back to the pool  // removed, not pooled
    juggler.advanceTime(1);
    EXPECT_EQ(probe->x, 0);
    // Only the other object's tween and the delayed call take part in this advance: probe stays at
    // 0 and the log gets its one entry.
    EXPECT_EQ(other->x, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(JugglerFactoriesTest, PooledObjectsOutliveTheJugglerThatMadeThem) {
    std::shared_ptr<Tween> tween;
    {
        Juggler maker;
        tween = maker.tween(probe, 1, {{"x", 100}});
        // Removed before its end, so the tween is not in the pool yet and still has its pool
        // handler.
        maker.remove(tween);
    }
    Juggler other;
    // The first juggler has been destroyed by now, while the tween lives on through the pointer
    // declared outside the block.
    other.add(tween);
    other.advanceTime(1);  // its pool handler belongs to no juggler
    EXPECT_EQ(probe->x, 100);
    // The pool is shared by the jugglers: a tween made by one and finished in another comes back
    // from it.
    EXPECT_EQ(Tween::fromPool(probe, 1), tween);
}

}  // namespace
