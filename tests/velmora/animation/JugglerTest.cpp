#include "velmora/animation/Juggler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "velmora/animation/DelayedCall.h"
#include "velmora/animation/Tween.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/native/Function.h"
#include "velmora/native/Object.h"

namespace {

using velmora::animation::DelayedCall;
using velmora::animation::IAnimatable;
using velmora::animation::Juggler;
using velmora::animation::Tween;
using velmora::events::Event;
using velmora::events::EventDispatcher;
using velmora::native::Function;

using Log = std::vector<std::string>;

// Writes "name time" into the log and then runs its action, if any.
class Recorder : public IAnimatable {
public:
    Recorder(Log& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void advanceTime(double time) override {
        mLog.push_back(mName + " " + std::to_string(time));
        // A copy: the action may replace itself.
        if (auto run = action) run();
    }
    std::function<void()> action;

private:
    Log& mLog;
    std::string mName;
};

// An animatable that is also a dispatcher, so it can leave by its own event.
class Leaver : public EventDispatcher, public IAnimatable {
public:
    void advanceTime(double) override {
        ++advances;
        if (leaveNow) dispatchEventWith(Event::REMOVE_FROM_JUGGLER);
    }
    int advances = 0;
    bool leaveNow = false;
};

// Exposes the list with its empty entries.
class OpenJuggler : public Juggler {
public:
    using Juggler::objects;
};

std::shared_ptr<Recorder> recorder(Log& log, const std::string& name) {
    return std::make_shared<Recorder>(log, name);
}

// A game object whose juggler is a member; when an entry of that juggler is
// the object's last owner, letting go of the entry destroys the juggler.
class Owner : public velmora::native::Object, public IAnimatable {
public:
    void advanceTime(double) override {
        if (auto run = onAdvance) run(*this);
    }
    std::shared_ptr<Owner> shared() { return std::static_pointer_cast<Owner>(shared_from_this()); }
    Juggler juggler;
    std::function<void(Owner&)> onAdvance;
};

// Recorders "a", "b" and "c", listed in that order.
std::array<std::shared_ptr<Recorder>, 3> listThree(Juggler& juggler, Log& log) {
    std::array<std::shared_ptr<Recorder>, 3> all{recorder(log, "a"), recorder(log, "b"),
                                                 recorder(log, "c")};
    for (const auto& r : all)
        juggler.add(r);
    return all;
}

TEST(JugglerTest, AddListsOnceAndIgnoresNull) {
    Log log;
    OpenJuggler juggler;
    auto a = recorder(log, "a");
    juggler.add(a);
    juggler.add(a);
    juggler.add(nullptr);
    EXPECT_EQ(juggler.objects().size(), 1u);
    EXPECT_TRUE(juggler.contains(a));
    EXPECT_FALSE(juggler.contains(nullptr));
    juggler.advanceTime(0.5);
    EXPECT_EQ(log, (Log{"a 0.500000"}));
}

TEST(JugglerTest, RemoveEmptiesTheEntryUntilTheNextAdvance) {
    Log log;
    OpenJuggler juggler;
    auto [a, b, c] = listThree(juggler, log);
    juggler.remove(b);
    juggler.remove(nullptr);
    EXPECT_FALSE(juggler.contains(b));
    EXPECT_EQ(juggler.objects().size(), 3u);
    EXPECT_EQ(juggler.objects()[1], nullptr);
    // Null is "listed" exactly while there is a gap.
    EXPECT_TRUE(juggler.contains(nullptr));
    juggler.advanceTime(1);
    EXPECT_EQ(log, (Log{"a 1.000000", "c 1.000000"}));
    EXPECT_EQ(juggler.objects(), (std::vector<std::shared_ptr<IAnimatable>>{a, c}));
    EXPECT_FALSE(juggler.contains(nullptr));
}

TEST(JugglerTest, PurgeEmptiesEveryEntryAndUnregisters) {
    Log log;
    OpenJuggler juggler;
    auto a = recorder(log, "a");
    auto leaver = std::make_shared<Leaver>();
    juggler.add(a);
    juggler.add(leaver);
    EXPECT_TRUE(leaver->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    juggler.purge();
    EXPECT_FALSE(leaver->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    EXPECT_EQ(juggler.objects().size(), 2u);
    EXPECT_FALSE(juggler.contains(a));
    juggler.advanceTime(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(juggler.objects().empty());
}

TEST(JugglerTest, ElapsedTimeSumsEveryAdvanceAndIgnoresNonFiniteTime) {
    Juggler juggler;
    juggler.advanceTime(0.25);  // an empty juggler still counts
    juggler.advanceTime(0.5);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        juggler.advanceTime(bad);
    }
    EXPECT_EQ(juggler.elapsedTime(), 0.75);

    Log log;
    juggler.add(recorder(log, "a"));
    juggler.advanceTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(log.empty());
}

TEST(JugglerTest, ChangesDuringAnAdvance) {
    // Each case: what the first object does during the first advance, and the
    // log over two advances (of 1 and 2 seconds).
    struct Case {
        const char* name;
        std::function<void(OpenJuggler&, Log&, std::vector<std::shared_ptr<Recorder>>&)> act;
        Log expected;
        std::size_t listedAfter;
    };
    const std::vector<Case> cases = {
        {"added object waits for the next advance",
         [](OpenJuggler& j, Log& log, auto& keep) {
             keep.push_back(recorder(log, "new"));
             j.add(keep.back());
         },
         {"a 1.000000", "b 1.000000", "a 2.000000", "b 2.000000", "new 2.000000"},
         3},
        {"removed before its turn is not advanced",
         [](OpenJuggler& j, Log&, auto& keep) {
             j.remove(keep[1]);
             EXPECT_FALSE(j.contains(keep[1]));
         },
         {"a 1.000000", "a 2.000000"},
         1},
        {"removing itself",
         [](OpenJuggler& j, Log&, auto& keep) { j.remove(keep[0]); },
         {"a 1.000000", "b 1.000000", "b 2.000000"},
         1},
        {"purge, then an addition that stays",
         [](OpenJuggler& j, Log& log, auto& keep) {
             j.purge();
             keep.push_back(recorder(log, "new"));
             j.add(keep.back());
         },
         {"a 1.000000", "new 2.000000"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        OpenJuggler juggler;
        std::vector<std::shared_ptr<Recorder>> keep{recorder(log, "a"), recorder(log, "b")};
        juggler.add(keep[0]);
        juggler.add(keep[1]);
        bool once = true;
        keep[0]->action = [&] {
            if (once) c.act(juggler, log, keep);
            once = false;
        };
        juggler.advanceTime(1);
        juggler.advanceTime(2);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(juggler.objects().size(), c.listedAfter);
    }
}

TEST(JugglerTest, GapsAmongObjectsAddedDuringAnAdvanceCloseInOrder) {
    Log log;
    OpenJuggler juggler;
    auto a = recorder(log, "a"), b = recorder(log, "b");
    auto x = recorder(log, "x"), y = recorder(log, "y"), z = recorder(log, "z");
    juggler.add(a);
    juggler.add(b);
    a->action = [&] {
        a->action = nullptr;
        juggler.remove(b);  // a gap in the walked part
        juggler.add(x);
        juggler.add(y);
        juggler.add(z);
        juggler.remove(y);  // a gap among the appended entries stays until next time
    };
    juggler.advanceTime(1);
    EXPECT_EQ(juggler.objects(), (std::vector<std::shared_ptr<IAnimatable>>{a, x, nullptr, z}));
    juggler.advanceTime(1);
    EXPECT_EQ(juggler.objects(), (std::vector<std::shared_ptr<IAnimatable>>{a, x, z}));
    EXPECT_EQ(log, (Log{"a 1.000000", "a 1.000000", "x 1.000000", "z 1.000000"}));
}

TEST(JugglerTest, ObjectThatRemovesItselfSurvivesItsOwnAdvance) {
    // The list holds the only reference: the juggler keeps it alive while it runs.
    Log log;
    Juggler juggler;
    std::weak_ptr<Recorder> weak;
    {
        auto a = recorder(log, "a");
        weak = a;
        a->action = [&juggler, &weak, &log] {
            juggler.remove(weak.lock());
            log.push_back("still here");
        };
        juggler.add(a);
    }
    juggler.advanceTime(1);
    EXPECT_EQ(log, (Log{"a 1.000000", "still here"}));
    EXPECT_TRUE(weak.expired());
}

TEST(JugglerTest, RemoveFromJugglerEventUnlistsADispatcher) {
    OpenJuggler juggler, other;
    auto leaver = std::make_shared<Leaver>();
    juggler.add(leaver);
    other.add(leaver);
    juggler.advanceTime(1);
    leaver->leaveNow = true;
    juggler.advanceTime(1);  // it leaves both jugglers by one event
    EXPECT_FALSE(juggler.contains(leaver));
    EXPECT_FALSE(other.contains(leaver));
    EXPECT_FALSE(leaver->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    EXPECT_EQ(leaver->advances, 2);

    // remove unregisters even when the juggler does not list the object.
    auto stranger = std::make_shared<Leaver>();
    juggler.add(stranger);
    juggler.remove(stranger);
    EXPECT_FALSE(stranger->hasEventListener(Event::REMOVE_FROM_JUGGLER));
}

TEST(JugglerTest, DestroyedJugglerLeavesNoListenerBehind) {
    auto leaver = std::make_shared<Leaver>();
    {
        Juggler juggler;
        juggler.add(leaver);
    }
    EXPECT_FALSE(leaver->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    leaver->leaveNow = true;
    leaver->advanceTime(1);  // would reach a destroyed juggler otherwise
}

TEST(JugglerTest, NestedJugglersAdvanceAndRefuseCycles) {
    Log log;
    auto outer = std::make_shared<Juggler>();
    auto inner = std::make_shared<Juggler>();
    auto innermost = std::make_shared<Juggler>();
    outer->add(inner);
    inner->add(innermost);
    innermost->add(recorder(log, "a"));
    outer->advanceTime(0.5);
    EXPECT_EQ(log, (Log{"a 0.500000"}));
    EXPECT_EQ(innermost->elapsedTime(), 0.5);

    outer->add(outer);      // itself
    innermost->add(outer);  // a longer cycle
    inner->add(outer);      // two jugglers holding each other
    EXPECT_FALSE(outer->contains(outer));
    EXPECT_FALSE(innermost->contains(outer));
    EXPECT_FALSE(inner->contains(outer));
    outer->advanceTime(0.5);  // ends: no cycle to run around
    EXPECT_EQ(log.size(), 2u);

    // A juggler shared by two others is no cycle.
    auto side = std::make_shared<Juggler>();
    side->add(innermost);
    outer->add(side);
    EXPECT_TRUE(outer->contains(side));
}

TEST(JugglerTest, NestedAdvanceOfTheSameJugglerStaysInBounds) {
    Log log;
    OpenJuggler juggler;
    auto [a, b, c] = listThree(juggler, log);
    juggler.remove(a);  // a gap, so the outer walk moves entries
    // By reference under names of their own: clang 14 refuses a lambda that
    // captures a structured binding.
    b->action = [&juggler, &b = b, &c = c] {
        b->action = nullptr;
        juggler.remove(c);
        juggler.advanceTime(0.25);
    };
    juggler.advanceTime(1);
    EXPECT_EQ(log, (Log{"b 1.000000", "b 0.250000"}));
    EXPECT_EQ(juggler.objects(), (std::vector<std::shared_ptr<IAnimatable>>{b}));
    EXPECT_EQ(juggler.elapsedTime(), 1.25);
}

TEST(JugglerTest, AnErrorLeavesTheWalkAndTheNextAdvanceClosesTheGaps) {
    Log log;
    OpenJuggler juggler;
    auto [a, b, c] = listThree(juggler, log);
    juggler.remove(a);
    b->action = [] { throw std::runtime_error("boom"); };
    EXPECT_THROW(juggler.advanceTime(1), std::runtime_error);
    EXPECT_EQ(juggler.objects(), (std::vector<std::shared_ptr<IAnimatable>>{b, nullptr, c}));
    b->action = nullptr;
    juggler.advanceTime(1);
    EXPECT_EQ(juggler.objects(), (std::vector<std::shared_ptr<IAnimatable>>{b, c}));
    EXPECT_EQ(log, (Log{"b 1.000000", "b 1.000000", "c 1.000000"}));
}

TEST(JugglerTest, AJugglerDestroyedByAnAnimatableEndsItsAdvanceUntouched) {
    // Its last owner dropped by the first of two animatables, in the outer
    // walk or in a nested advance; the juggler owned by a shared_ptr of its
    // own or a member of an object that is.
    struct Owner {
        Juggler juggler;
    };
    for (const bool nested : {false, true}) {
        for (const bool member : {false, true}) {
            SCOPED_TRACE(std::string(nested ? "nested" : "outer") + (member ? ", member" : ""));
            Log log;
            auto shared = std::make_shared<Juggler>();
            auto owner = std::make_shared<Owner>();
            Juggler* const juggler = member ? &owner->juggler : shared.get();
            auto a = recorder(log, "a");
            auto b = recorder(log, "b");
            const std::weak_ptr<Recorder> weakB = b;
            juggler->add(a);
            juggler->add(b);
            b.reset();
            const auto drop = [&] { member ? owner.reset() : shared.reset(); };
            if (nested) {
                a->action = [&] {
                    a->action = drop;
                    juggler->advanceTime(0.25);
                };
            } else {
                a->action = drop;
            }
            juggler->advanceTime(1);
            EXPECT_EQ(log, nested ? (Log{"a 1.000000", "a 0.250000"}) : (Log{"a 1.000000"}));
            EXPECT_TRUE(weakB.expired());  // let go with the juggler, not advanced
            EXPECT_EQ(a.use_count(), 1);
        }
    }
}

TEST(JugglerTest, AJugglerDestroyedByAnEarlierRemoveListenerIsNotCalled) {
    // A plain dispatcher, and a tween, whose dispatcher keeps these listeners itself.
    auto leaver = std::make_shared<Leaver>();
    leaver->leaveNow = true;
    auto tween = std::make_shared<Tween>(nullptr, 1);
    const std::vector<std::pair<std::shared_ptr<IAnimatable>, EventDispatcher*>> cases = {
        {leaver, leaver.get()}, {tween, tween.get()}};
    for (const auto& [animatable, dispatcher] : cases) {
        SCOPED_TRACE(dispatcher->qualifiedClassName());
        auto juggler = std::make_shared<Juggler>();
        dispatcher->addEventListener(Event::REMOVE_FROM_JUGGLER,
                                     Function::of([&juggler] { juggler.reset(); }));
        juggler->add(animatable);
        animatable->advanceTime(1);  // dispatches the event
        EXPECT_EQ(juggler, nullptr);
        EXPECT_EQ(animatable.use_count(), 2);  // this list and the test's own
        dispatcher->removeEventListeners();
    }
}

TEST(JugglerTest, AnEntryThatOwnsTheJugglerEndsEveryLoopThatLetsGoOfIt) {
    // Each case gives the test's reference to the owner of the juggler to an
    // entry of that juggler (or leaves the juggler as its last owner), then
    // makes the juggler let go of that entry in one of its loops: the juggler
    // goes midway, and the loop must touch nothing more of it. "later" is
    // listed after the entry and is never advanced.
    struct Case {
        const char* name;
        void (*run)(std::shared_ptr<Owner> owner, Log& log);
    };
    const Case cases[] = {
        {"advance: the owner leaves its own juggler",
         [](std::shared_ptr<Owner> owner, Log& log) {
             Juggler& juggler = owner->juggler;
             owner->onAdvance = [](Owner& self) { self.juggler.remove(self.shared()); };
             juggler.add(owner);
             juggler.add(recorder(log, "later"));
             owner.reset();
             juggler.advanceTime(1);
         }},
        {"nested advance: the owner leaves its own juggler",
         [](std::shared_ptr<Owner> owner, Log& log) {
             Juggler& juggler = owner->juggler;
             owner->onAdvance = [](Owner& self) { self.juggler.remove(self.shared()); };
             auto first = recorder(log, "first");
             first->action = [&juggler, firstRecorder = first.get()] {
                 firstRecorder->action = nullptr;
                 juggler.advanceTime(0.25);
             };
             juggler.add(first);
             juggler.add(owner);
             juggler.add(recorder(log, "later"));
             owner.reset();
             juggler.advanceTime(1);
         }},
        {"advance: a tween of the owner completes",
         [](std::shared_ptr<Owner> owner, Log& log) {
             Juggler& juggler = owner->juggler;
             juggler.add(std::make_shared<Tween>(owner, 1));
             juggler.add(recorder(log, "later"));
             owner.reset();
             juggler.advanceTime(1);
         }},
        {"advance: a pooled tween of the owner completes",
         [](std::shared_ptr<Owner> owner, Log& log) {
             Juggler& juggler = owner->juggler;
             juggler.tween(owner, 1);
             juggler.add(recorder(log, "later"));
             owner.reset();
             juggler.advanceTime(1);
         }},
        {"advance: a delayed call that holds the owner ends",
         [](std::shared_ptr<Owner> owner, Log& log) {
             Juggler& juggler = owner->juggler;
             juggler.add(std::make_shared<DelayedCall>(Function::of([owner] {}), 1));
             juggler.add(recorder(log, "later"));
             owner.reset();
             juggler.advanceTime(1);
         }},
        {"purge",
         [](std::shared_ptr<Owner> owner, Log& log) {
             Juggler& juggler = owner->juggler;
             juggler.add(recorder(log, "earlier"));
             juggler.add(owner);
             juggler.add(recorder(log, "later"));
             owner.reset();
             juggler.purge();
         }},
        {"removeTweens",
         [](std::shared_ptr<Owner> owner, Log&) {
             Juggler& juggler = owner->juggler;
             const auto target = std::make_shared<velmora::native::Object>();
             juggler.add(std::make_shared<Tween>(target, 1));
             auto holding = std::make_shared<Tween>(target, 1);
             holding->setOnComplete(Function::of([owner] {}));
             juggler.add(holding);
             holding.reset();
             owner.reset();
             juggler.removeTweens(target);
         }},
        {"remove",
         [](std::shared_ptr<Owner> owner, Log& log) {
             Juggler& juggler = owner->juggler;
             juggler.add(owner);
             juggler.add(recorder(log, "later"));
             juggler.remove(std::shared_ptr<IAnimatable>(std::move(owner)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        auto owner = std::make_shared<Owner>();
        const std::weak_ptr<Owner> seen = owner;
        c.run(std::move(owner), log);
        EXPECT_TRUE(seen.expired());
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) {
            return line.starts_with("later");
        }));
    }
}

}  // namespace
