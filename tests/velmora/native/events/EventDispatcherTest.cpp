/*
 * Dispatches events through EventDispatcher and checks which listeners run, in what order, and
 * what state the event is left in. Most listeners are closures that push a name onto a local
 * vector, so a test compares that vector with the expected call order and clears it before the
 * next dispatch. Bound methods of Owner replace the closures where equality of bindings or the
 * lifetime of the bound object matters. Later tests change the listener list, dispatch again,
 * throw or release the dispatcher from inside a listener, which shows what one running dispatch
 * must hold on to until it ends.
 */
#include "velmora/native/events/EventDispatcher.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "velmora/native/Value.h"
#include "velmora/native/events/KeyboardEvent.h"

namespace {

using velmora::native::Function;
using velmora::native::events::Event;
using velmora::native::events::EventDispatcher;

// The false in the middle is the bubbling flag. By default the event is not cancelable either, so
// preventDefault could not change the result of a dispatch.
std::shared_ptr<Event> event(const char* type = "ping", bool cancelable = false) {
    return std::make_shared<Event>(type, false, cancelable);
}

// A listener that appends its name to a shared record.
Function recorder(std::vector<std::string>& calls, std::string name) {
    // The name is copied into the closure but the vector is held by reference, so the vector must
    // outlive every call. Each call of recorder makes a distinct function, even for an equal name,
    // so a test that wants to remove or repeat a registration has to keep the Function it got.
    return Function::of([&calls, name] { calls.push_back(name); });
}

// Gives Function::bind an object and a method to work with. The calls pointer starts as null and
// onEvent follows it unchecked, so it must be set before the first dispatch.
struct Owner : velmora::native::Object {
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void onEvent(std::shared_ptr<Event>) { calls->push_back(name); }
};

TEST(EventDispatcherTest, ListenersRunByFallingPriorityThenInRegistrationOrder) {
    struct Registration {
        std::string name;
        int priority;
    };
    struct Case {
        const char* label;
        std::vector<Registration> registrations;
        std::vector<std::string> expected;
    };
    // In the mixed case the priorities 5, 0 and -1 form three groups: b and d, then a and e, then
    // c. Within a group the earlier registration goes first.
    const Case cases[] = {
        {"equal priorities", {{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
        {"rising priorities", {{"a", 0}, {"b", 10}, {"c", 100}}, {"c", "b", "a"}},
        {"mixed, ties in order",
         {{"a", 0}, {"b", 5}, {"c", -1}, {"d", 5}, {"e", 0}},
         {"b", "d", "a", "e", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs its own dispatcher, or the listeners of the previous case would run too.
        EventDispatcher d;
        std::vector<std::string> calls;
        for (const auto& r : c.registrations) {
            d.addEventListener("ping", recorder(calls, r.name), false, r.priority);
        }
        // True means that no listener prevented the default action.
        EXPECT_TRUE(d.dispatchEvent(event()));
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(EventDispatcherTest, StopImmediatePropagationSkipsTheRestForThisDispatchOnly) {
    enum class Stop { None, Propagation, Immediate };
    struct Case {
        Stop stop;
        std::vector<std::string> expected;
    };
    // "b" stops; stopping propagation alone does not skip listeners of the
    // same dispatcher.
    const Case cases[] = {
        {Stop::None, {"a", "b", "c", "d"}},
        {Stop::Propagation, {"a", "b", "c", "d"}},
        {Stop::Immediate, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EventDispatcher d;
        std::vector<std::string> calls;
        d.addEventListener("ping", recorder(calls, "a"), false, 5);
        // With the default priority 0, "b" runs after "a" at 5 and before "c", its later tie, and
        // "d" at -1. An immediate stop must therefore skip both a listener of equal priority and
        // one of lower priority.
        d.addEventListener("ping", Function::of([&, stop = c.stop](std::shared_ptr<Event> e) {
                               calls.push_back("b");
                               if (stop == Stop::Propagation) e->stopPropagation();
                               if (stop == Stop::Immediate) e->stopImmediatePropagation();
                           }));
        d.addEventListener("ping", recorder(calls, "c"));
        d.addEventListener("ping", recorder(calls, "d"), false, -1);
        // Kept in a variable because the same object is dispatched twice; a stop flag that
        // outlived the first dispatch could then show in the second comparison.
        auto e = event();
        d.dispatchEvent(e);
        EXPECT_EQ(calls, c.expected);
        // The same event dispatched again starts unstopped.
        calls.clear();
        d.dispatchEvent(e);
        EXPECT_EQ(calls, c.expected);
    }
}

// Type, function and capture flag identify a registration; the priority does not. Adding the same
// three again changes nothing, and removal must name the same three.
TEST(EventDispatcherTest, RegistrationIsKeptOncePerTypeAndCaptureFlag) {
    EventDispatcher d;
    std::vector<std::string> calls;
    auto a = recorder(calls, "a");
    d.addEventListener("ping", a);
    d.addEventListener("ping", recorder(calls, "b"), false, 5);
    d.addEventListener("ping", a, false, 10);  // keeps the first, priority 0
    d.addEventListener("ping", a, true);       // a capture registration: never reached here
    d.dispatchEvent(event());
    // Had the repeated call moved "a" to priority 10, it would run before "b" at 5. The order b, a
    // shows that the first priority stayed, and the single "a" that no second entry was made.
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));

    d.removeEventListener("ping", a);  // the capture registration stays
    calls.clear();
    d.dispatchEvent(event());
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(d.hasEventListener("ping"));
    d.removeEventListener("ping", recorder(calls, "b"));  // another function: no effect
    d.removeEventListener("pong", a);
    // Unlike the two calls before it, this one finds a match and removes the capture registration
    // left over from above. Only "b" remains.
    d.removeEventListener("ping", a, true);
    EXPECT_TRUE(d.hasEventListener("ping"));
    calls.clear();
    d.dispatchEvent(event());
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));

    // A freshly bound method removes the registration of an equal binding.
    auto owner = std::make_shared<Owner>();
    owner->calls = &calls;
    owner->name = "o";
    // The last argument makes the registration weak, so the local owner is what keeps the object
    // alive here.
    d.addEventListener("pong", Function::bind(owner, &Owner::onEvent), false, 0, true);
    EXPECT_TRUE(d.hasEventListener("pong"));
    // Bindings are equal when object and method are equal. It makes no difference that one was
    // made from a shared_ptr and the other from a raw pointer.
    d.removeEventListener("pong", Function::bind(owner.get(), &Owner::onEvent));
    EXPECT_FALSE(d.hasEventListener("pong"));
}

TEST(EventDispatcherTest, WeakRegistrationDoesNotKeepItsOwnerAndIsDroppedOnceItIsGone) {
    EventDispatcher d;
    std::vector<std::string> calls;
    auto weakOwner = std::make_shared<Owner>();
    auto strongOwner = std::make_shared<Owner>();
    weakOwner->calls = strongOwner->calls = &calls;
    weakOwner->name = "weak";
    strongOwner->name = "strong";
    // The weak pointers watch the owners without extending their lives, so they can tell who still
    // holds each object.
    std::weak_ptr<Owner> weakWatch = weakOwner;
    std::weak_ptr<Owner> strongWatch = strongOwner;
    // The two registrations differ in the last argument, weak against strong. Priority 1 puts the
    // weak one first, which fixes the order expected below.
    d.addEventListener("ping", Function::bind(weakOwner, &Owner::onEvent), false, 1, true);
    d.addEventListener("ping", Function::bind(strongOwner, &Owner::onEvent), false, 0, false);
    d.dispatchEvent(event());
    EXPECT_EQ(calls, (std::vector<std::string>{"weak", "strong"}));

    // From here on, only a registration could keep either owner alive.
    weakOwner.reset();
    strongOwner.reset();
    EXPECT_TRUE(weakWatch.expired());
    EXPECT_FALSE(strongWatch.expired());  // the strong registration holds it
    calls.clear();
    d.dispatchEvent(event());
    EXPECT_EQ(calls, (std::vector<std::string>{"strong"}));

    // The pointer from lock lives until the end of this statement, just long enough to build an
    // equal binding. Once it and the registration are gone, nothing holds the owner, so the watch
    // below has expired.
    d.removeEventListener("ping", Function::bind(strongWatch.lock(), &Owner::onEvent));
    EXPECT_TRUE(strongWatch.expired());
    EXPECT_FALSE(d.hasEventListener("ping"));
}

// Covers a weak registration whose object has died and whose address has been used again.
// Comparing bare addresses would confuse the dead binding with the new one.
TEST(EventDispatcherTest, DeadWeakRegistrationNeitherBlocksNorRemovesANewObjectAtItsAddress) {
    // Both owners live in one block, so that the second one is made where the
    // first one lived; each has its own shared_ptr control block.
    alignas(Owner) unsigned char block[sizeof(Owner)];
    auto makeOwner = [&](std::vector<std::string>& calls, const char* name) {
        // The storage belongs to the enclosing function, so the deleter runs the destructor and
        // frees no memory. The previous owner must be gone before the next call, since both are
        // built in the same bytes.
        auto owner = std::shared_ptr<Owner>(new (block) Owner, [](Owner* o) { o->~Owner(); });
        owner->calls = &calls;
        owner->name = name;
        return owner;
    };
    EventDispatcher d;
    std::vector<std::string> calls;
    auto first = makeOwner(calls, "first");
    d.addEventListener("ping", Function::bind(first, &Owner::onEvent), false, 0, true);
    // Ends the first owner and frees the block for the second. No dispatch comes in between that
    // could clear out the dead registration first.
    first.reset();

    auto second = makeOwner(calls, "second");
    // Object address and method are the same as in the dead registration. If that one counted as a
    // duplicate, this call would be ignored and "second" would never be recorded.
    d.addEventListener("ping", Function::bind(second, &Owner::onEvent), false, 0, true);
    d.dispatchEvent(event());
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    // Removal has to find the live registration, not stop at a dead one with the same address.
    d.removeEventListener("ping", Function::bind(second, &Owner::onEvent));
    EXPECT_FALSE(d.hasEventListener("ping"));
    second.reset();
}

TEST(EventDispatcherTest, DispatchWalksTheListItFound) {
    EventDispatcher d;
    std::vector<std::string> calls;
    // Both functions are kept in variables so that the listener below can add and remove exactly
    // these, not look-alikes.
    auto late = recorder(calls, "late");
    auto removedLater = recorder(calls, "removed");
    d.addEventListener("ping", Function::of([&] {
                           calls.push_back("first");
                           d.addEventListener("ping", late, false, -5);  // would come last
                           d.removeEventListener("ping", removedLater);
                       }));
    d.addEventListener("ping", removedLater);
    d.dispatchEvent(event());
    // Added: first called next time. Removed: still called this time.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "removed"}));
    calls.clear();
    // The first listener runs again and repeats its two calls. Adding "late" is now a duplicate
    // and removing "removed" finds nothing, so "late" is called once.
    d.dispatchEvent(event());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(EventDispatcherTest, ListenersReceiveTheEventWithThisDispatcherAsTarget) {
    EventDispatcher d;
    EventDispatcher other;
    auto e = std::make_shared<velmora::native::events::KeyboardEvent>("keyDown");
    int zeroParameterCalls = 0;
    std::vector<const velmora::native::Object*> targets;
    // A function without parameters can listen as well; it is called without the event.
    d.addEventListener("keyDown", Function::of([&] { ++zeroParameterCalls; }));
    d.addEventListener("keyDown",
                       Function::of([&](std::shared_ptr<velmora::native::events::KeyboardEvent> k) {
                           targets.push_back(k->target());
                           other.dispatchEvent(k);  // nested: the target is restored after it
                           targets.push_back(k->currentTarget());
                           k->preventDefault();
                       }));
    other.addEventListener(
        "keyDown", Function::of([&](std::shared_ptr<Event> k) { targets.push_back(k->target()); }));
    EXPECT_FALSE(d.dispatchEvent(e));  // key events are cancelable
    EXPECT_EQ(zeroParameterCalls, 1);
    // The entries come in call order: the target before the nested dispatch, the target seen by
    // the other dispatcher's listener, and the current target after the nested dispatch returned.
    EXPECT_EQ(targets, (std::vector<const velmora::native::Object*>{&d, &other, &d}));
    // After the dispatch the event no longer points at the dispatcher.
    EXPECT_EQ(e->target(), nullptr);

    // Without the cancelable flag preventDefault has no effect.
    EXPECT_TRUE(d.dispatchEvent(
        std::make_shared<velmora::native::events::KeyboardEvent>("keyDown", true, false)));
}

TEST(EventDispatcherTest, BadInputAndThrowingListeners) {
    EventDispatcher d;
    EXPECT_THROW(d.dispatchEvent(nullptr), velmora::native::TypeError);
    EXPECT_THROW(d.addEventListener("ping", Function()), velmora::native::TypeError);
    EXPECT_THROW(d.removeEventListener("ping", nullptr), velmora::native::TypeError);
    // The refused add left no registration behind.
    EXPECT_FALSE(d.hasEventListener("ping"));

    std::vector<std::string> calls;
    // Priority 1 makes the throwing listener run before "after", so the empty list below shows
    // that the exception ended the walk.
    d.addEventListener("ping", Function::of([] { throw velmora::native::Error("boom"); }), false,
                       1);
    d.addEventListener("ping", recorder(calls, "after"));
    auto e = event();
    EXPECT_THROW(d.dispatchEvent(e), velmora::native::Error);
    EXPECT_TRUE(calls.empty());
    // The target is cleared when a dispatch ends by an exception too, not just on a normal return.
    EXPECT_EQ(e->target(), nullptr);
}

TEST(EventDispatcherTest, NestedDispatchThatThrowsGivesTheOuterOneItsTargetsBack) {
    EventDispatcher outer;
    EventDispatcher inner;
    std::vector<std::string> calls;
    std::vector<const velmora::native::Object*> targets;
    // Captured by reference, so changing it later switches the listener already registered from
    // throwing to returning.
    bool fail = true;
    inner.addEventListener("ping", Function::of([&] {
                               calls.push_back("inner");
                               if (fail) throw velmora::native::Error("boom");
                           }));
    outer.addEventListener("ping", Function::of([&](std::shared_ptr<Event> e) {
                               try {
                                   inner.dispatchEvent(e);
                               } catch (const velmora::native::Error&) {
                                   calls.push_back("caught");
                               }
                               // Read after the inner dispatch has failed. Both must name the
                               // outer dispatcher again, or its remaining listeners would see the
                               // wrong target.
                               targets.push_back(e->target());
                               targets.push_back(e->currentTarget());
                           }));
    auto e = event();
    // The listener caught the error itself, so the outer dispatch ends normally.
    EXPECT_TRUE(outer.dispatchEvent(e));
    EXPECT_EQ(calls, (std::vector<std::string>{"inner", "caught"}));
    EXPECT_EQ(targets, (std::vector<const velmora::native::Object*>{&outer, &outer}));
    EXPECT_EQ(e->target(), nullptr);
    EXPECT_EQ(e->currentTarget(), nullptr);

    // The next dispatch of the same event works as usual.
    fail = false;
    calls.clear();
    targets.clear();
    outer.dispatchEvent(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(targets, (std::vector<const velmora::native::Object*>{&outer, &outer}));
}

TEST(EventDispatcherTest, ListenerThatReleasesTheLastOwnerOfTheDispatcher) {
    auto d = std::make_shared<EventDispatcher>();
    std::weak_ptr<EventDispatcher> watch = d;
    std::vector<std::string> calls;
    // Releases the only shared owner while the dispatcher is still walking its listeners. Priority
    // 1 leaves "after" still to be called at that point.
    d->addEventListener("ping", Function::of([&] { d.reset(); }), false, 1);
    d->addEventListener("ping", recorder(calls, "after"));
    // A raw pointer adds no owner, so the reset inside the listener really drops the last one. It
    // must not be used once the dispatch has returned.
    auto self = d.get();
    self->dispatchEvent(event());
    EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
    // The dispatcher stays alive for the rest of the walk and no longer: when dispatchEvent
    // returns, it is gone.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
