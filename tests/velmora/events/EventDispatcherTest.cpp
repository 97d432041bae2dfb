/*
 * These tests pin down how an event dispatcher registers listeners, walks from a target up through
 * its parents and cleans up after itself. Most of them attach listeners that write to a local log,
 * dispatch once or twice and compare the log with the expected order. Bubbling runs over small
 * chains of nodes linked by raw parent pointers, which shared pointers must own. Pooled events and
 * pooled bubble chains are static state that outlives a single dispatcher, so the tests that
 * expect an empty chain pool at their start need one that no earlier bubbling dispatch has filled.
 */
#include "velmora/events/EventDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "velmora/events/Event.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"

namespace {

using velmora::events::Event;
using velmora::events::EventDispatcher;
using velmora::native::Function;
using velmora::native::Value;
using EventPtr = std::shared_ptr<Event>;

// A stand-in for a display object: it bubbles and knows its parent.
struct Node : EventDispatcher {
    explicit Node(std::string n) : name(std::move(n)) {}
    bool isDisplayObject() const override { return true; }
    // The walk up the tree asks for this at each node; null ends it.
    EventDispatcher* bubbleParent() const override { return parent; }
    std::string name;
    // Not owned: whoever builds the chain must keep the parent alive for as long as something may
    // bubble through this node.
    Node* parent = nullptr;
};

// leaf -> mid -> root
struct Tree {
    std::shared_ptr<Node> root = std::make_shared<Node>("root");
    std::shared_ptr<Node> mid = std::make_shared<Node>("mid");
    std::shared_ptr<Node> leaf = std::make_shared<Node>("leaf");
    // Only the parent links are set here; ownership stays with the three shared pointers above.
    // They must be shared pointers, because bubbling through a node that none owns raises an
    // error.
    Tree() {
        mid->parent = root.get();
        leaf->parent = mid.get();
    }
};

// Counts its calls, so a duplicate registration shows: bound twice and dispatched once, calls must
// be 1 and not 2.
struct Handler {
    int calls = 0;
    void on() { ++calls; }
};

// The listener holds log by reference, so log must still exist at any dispatch that reaches it,
// while entry is copied. Keep the returned Function if it has to be removed later, since removal
// goes by identity.
Function logger(std::vector<std::string>& log, std::string entry) {
    return Function::of([&log, entry] { log.push_back(entry); });
}

TEST(EventDispatcherTest, ListenerIsRegisteredOncePerTypeAndRemovedByIdentity) {
    auto d = std::make_shared<EventDispatcher>();
    std::vector<std::string> log;
    auto f = logger(log, "f");
    d->addEventListener("a", f);
    d->addEventListener("a", f);
    d->addEventListener("b", f);
    d->dispatchEventWith("a");
    // One entry proves two things: the second registration under "a" was dropped, and the one
    // under "b" did not answer to "a".
    EXPECT_EQ(log, std::vector<std::string>{"f"});

    d->removeEventListener("a", f);
    EXPECT_FALSE(d->hasEventListener("a"));
    EXPECT_TRUE(d->hasEventListener("b"));

    // A fresh binding of the same method to the same object is the same listener.
    Handler handler;
    d->addEventListener("c", Function::bind(&handler, &Handler::on));
    d->addEventListener("c", Function::bind(&handler, &Handler::on));
    d->dispatchEventWith("c");
    EXPECT_EQ(handler.calls, 1);
    // This is a third, separate binding; it removes the listener because object and method match,
    // not because the Function is the same one.
    d->removeEventListener("c", Function::bind(&handler, &Handler::on));
    EXPECT_FALSE(d->hasEventListener("c"));
}

// The first dispatch walks the listeners as they stood when it began, a and b, although a removes
// b and adds 101 others meanwhile. The second dispatch sees the result of those changes.
TEST(EventDispatcherTest, ChangesDuringADispatchTakeEffectFromTheNextOne) {
    auto d = std::make_shared<EventDispatcher>();
    std::vector<std::string> log;
    auto b = logger(log, "b");
    auto c = logger(log, "c");
    int extraCalls = 0;
    auto a = Function::of([&] {
        log.push_back("a");
        d->addEventListener("x", c);
        // b has not run yet at this point, so its entry in the first log shows that the running
        // walk keeps listeners removed under it.
        d->removeEventListener("x", b);
        // Enough additions to outgrow any storage the running walk holds.
        for (int i = 0; i < 100; ++i)
            d->addEventListener("x", Function::of([&] { ++extraCalls; }));
    });
    d->addEventListener("x", a);
    d->addEventListener("x", b);

    d->dispatchEventWith("x");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(extraCalls, 0);
    // Without this, a would run again in the second dispatch, add its own log entry and register a
    // hundred more listeners.
    d->removeEventListener("x", a);
    log.clear();
    d->dispatchEventWith("x");
    EXPECT_EQ(log, std::vector<std::string>{"c"});
    // Each pass of the loop made a distinct listener, so none of the hundred was dropped as a
    // duplicate.
    EXPECT_EQ(extraCalls, 100);
}

// A listener gets as many arguments as it declares, up to two: the event, then its data. Declaring
// 3 still passes 2.
TEST(EventDispatcherTest, DeclaredParameterCountDecidesTheArguments) {
    struct Case {
        int declared;
        std::size_t passed;
    };
    for (auto [declared, passed] : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}}) {
        SCOPED_TRACE(declared);
        auto d = std::make_shared<EventDispatcher>();
        std::vector<Value> received;
        // fromBody states the parameter count explicitly, so the count can vary by case while the
        // body stays the same.
        d->addEventListener("x", Function::fromBody(declared, [&](std::span<const Value> args) {
                                // The span only views the arguments, so they are copied for the
                                // checks after the dispatch.
                                received.assign(args.begin(), args.end());
                                return Value();
                            }));
        auto event = std::make_shared<Event>("x", false, "payload");
        d->dispatchEvent(event);
        // An assertion rather than an expectation, because the lines below index into received.
        ASSERT_EQ(received.size(), passed);
        if (passed >= 1) {
            EXPECT_EQ(received[0].as<Event>(), event);
        }
        if (passed == 2) {
            EXPECT_EQ(received[1].toString(), "payload");
        }
    }
}

// Stopping propagation lets the current object finish its own listeners and then ends the walk;
// stopping immediately also skips the rest of that object's listeners. Hence "leaf2" is heard in
// the second case but not in the third.
TEST(EventDispatcherTest, StopFlagsEndTheWalkUpTheParents) {
    struct Case {
        const char* stop;  // what the leaf's first listener calls
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"none", {"leaf1", "leaf2", "mid", "root"}},
        {"propagation", {"leaf1", "leaf2"}},
        {"immediate", {"leaf1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        Tree t;
        std::vector<std::string> log;
        // Copied to a string so that the comparisons in the listener compare text, not pointers.
        const std::string stop = c.stop;
        t.leaf->addEventListener("x", Function::of([&](EventPtr e) {
                                     log.push_back("leaf1");
                                     if (stop == "propagation") e->stopPropagation();
                                     if (stop == "immediate") e->stopImmediatePropagation();
                                 }));
        t.leaf->addEventListener("x", logger(log, "leaf2"));
        t.mid->addEventListener("x", logger(log, "mid"));
        t.root->addEventListener("x", logger(log, "root"));
        t.leaf->dispatchEventWith("x", true);
        EXPECT_EQ(log, c.heard);
    }
}

TEST(EventDispatcherTest, BubblingEventReachesTargetThenAncestorsWithTheirCurrentTargets) {
    Tree t;
    std::vector<std::string> log;
    // The casts hold because this listener is added to nodes only. It logs target and current
    // target, so "leaf>root" means sent from leaf and heard at root.
    auto record = Function::of([&](EventPtr e) {
        log.push_back(static_cast<Node*>(e->target())->name + ">" +
                      static_cast<Node*>(e->currentTarget())->name);
    });
    t.leaf->addEventListener("x", record);
    t.root->addEventListener("x", record);  // mid has no listener and is passed by
    auto event = std::make_shared<Event>("x", true);
    t.leaf->dispatchEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf>leaf", "leaf>root"}));

    // A stop flag set before the dispatch ends the walk only at an object with listeners.
    log.clear();
    event->reset("x", true);
    event->stopPropagation();
    // mid now has a listener, but for another type, so it still counts as having none for "x" and
    // does not end the walk. With leaf cleared too, root is the first object where the stop flag
    // can take effect.
    t.mid->addEventListener("y", record);
    t.leaf->removeEventListeners();
    t.leaf->dispatchEvent(event);
    EXPECT_EQ(log, std::vector<std::string>{"leaf>root"});

    // A dispatcher outside the display tree keeps a bubbling event to itself.
    auto plain = std::make_shared<EventDispatcher>();
    int calls = 0;
    plain->addEventListener("x", Function::of([&] { ++calls; }));
    plain->dispatchEventWith("x", true);
    EXPECT_EQ(calls, 1);
}

// The inner dispatch starts while the outer one is still at leaf, so both need a chain at the same
// time. The inner one finishes completely before the outer one moves on to mid.
TEST(EventDispatcherTest, NestedBubblingDispatchesEachUseTheirOwnPooledChain) {
    Tree t;
    std::vector<std::string> log;
    t.leaf->addEventListener("outer", Function::of([&] {
                                 log.push_back("outer@leaf");
                                 t.mid->dispatchEventWith("inner", true);
                             }));
    t.mid->addEventListener("outer", logger(log, "outer@mid"));
    t.root->addEventListener("outer", logger(log, "outer@root"));
    t.root->addEventListener("inner", logger(log, "inner@root"));
    ASSERT_EQ(EventDispatcher::pooledBubbleChains(), 0u);

    for (int round = 0; round < 2; ++round) {
        log.clear();
        t.leaf->dispatchEventWith("outer", true);
        EXPECT_EQ(
            log, (std::vector<std::string>{"outer@leaf", "inner@root", "outer@mid", "outer@root"}));
        // Still 2 after the second round: the chains given back by the first round are used again,
        // where fresh ones would make 4.
        EXPECT_EQ(EventDispatcher::pooledBubbleChains(), 2u);
    }
}

TEST(EventDispatcherTest, ChainKeepsEveryObjectAliveDuringTheDispatch) {
    Tree t;
    std::vector<std::string> log;
    std::weak_ptr<Node> weakMid = t.mid;
    // This drops the last reference outside the chain while mid is still waiting for its turn.
    // leaf keeps its raw parent pointer, so nothing may bubble from leaf after this dispatch.
    t.leaf->addEventListener("x", Function::of([&] { t.mid.reset(); }));
    t.mid->addEventListener("x", logger(log, "mid"));
    t.leaf->dispatchEventWith("x", true);
    EXPECT_EQ(log, std::vector<std::string>{"mid"});
    // The chain goes back to the pool, so it must let go of its objects there; otherwise mid would
    // live on.
    EXPECT_TRUE(weakMid.expired());
}

// A null type clears both listeners, "a" leaves "b" alone, and the unregistered "c" changes
// nothing.
TEST(EventDispatcherTest, RemoveEventListenersClearsOneTypeOrAll) {
    struct Case {
        velmora::native::NullableString type;
        bool aLeft, bLeft;
    };
    for (const auto& c : {Case{std::nullopt, false, false}, Case{"", false, false},
                          Case{"a", false, true}, Case{"c", true, true}}) {
        SCOPED_TRACE(c.type.value_or("null"));
        auto d = std::make_shared<EventDispatcher>();
        d->addEventListener("a", Function::of([] {}));
        d->addEventListener("b", Function::of([] {}));
        d->removeEventListeners(c.type);
        EXPECT_EQ(d->hasEventListener("a"), c.aLeft);
        EXPECT_EQ(d->hasEventListener("b"), c.bLeft);
    }
}

// Having no listener can mean two things. Removing the last one singly leaves the type known, so a
// dispatch still sets the target; clearing the type as a whole makes the dispatch leave the event
// alone.
TEST(EventDispatcherTest, EmptiedTypeStillSetsTheTargetButADroppedOneDoesNot) {
    auto d = std::make_shared<EventDispatcher>();
    auto f = Function::of([] {});
    d->addEventListener("a", f);
    d->removeEventListener("a", f);
    EXPECT_FALSE(d->hasEventListener("a"));
    auto event = std::make_shared<Event>("a");
    d->dispatchEvent(event);
    EXPECT_EQ(event->target(), d.get());
    EXPECT_EQ(event->currentTarget(), nullptr);

    d->removeEventListeners("a");
    // A new event is needed, as the first one already carries a target and could not show that
    // none was set.
    auto untouched = std::make_shared<Event>("a");
    d->dispatchEvent(untouched);
    EXPECT_EQ(untouched->target(), nullptr);
}

TEST(EventDispatcherTest, EventSentOnGetsItsFormerTargetBack) {
    auto first = std::make_shared<EventDispatcher>();
    auto second = std::make_shared<EventDispatcher>();
    EventDispatcher* seenInside = nullptr;
    second->addEventListener("x", Function::of([&](EventPtr e) { seenInside = e->target(); }));
    first->addEventListener("x", Function::of([&](EventPtr e) { second->dispatchEvent(e); }));
    auto event = std::make_shared<Event>("x");
    first->dispatchEvent(event);
    EXPECT_EQ(seenInside, second.get());
    EXPECT_EQ(event->target(), first.get());
    // Only the target is put back after a nested dispatch that completes; the current target stays
    // where that dispatch left it.
    EXPECT_EQ(event->currentTarget(), second.get());

    // The event names its target without owning it.
    first.reset();
    EXPECT_EQ(event->target(), nullptr);
}

TEST(EventDispatcherTest, DispatchEventWithTakesAPooledEventOnlyWhenItMaySendIt) {
    auto d = std::make_shared<EventDispatcher>();
    // Parking a known event makes it the next one the pool hands out, so later identity checks can
    // tell whether a dispatch used it.
    auto parked = Event::fromPool("parked");
    Event::toPool(parked);

    d->dispatchEventWith("x");  // nobody listens: the pool is not touched
    EXPECT_EQ(Event::fromPool("check"), parked);
    // It has to go back each time it is taken for a check, or the next dispatch would get a
    // different event.
    Event::toPool(parked);

    Value data;
    EventPtr seen;
    d->addEventListener("x", Function::of([&](EventPtr e, const Value& v) {
                            seen = e;
                            // The value is copied out here, so 42 can still be read after the
                            // event itself has been cleared.
                            data = v;
                        }));
    d->dispatchEventWith("x", false, 42);
    EXPECT_EQ(seen, parked);
    EXPECT_EQ(data.toInt(), 42);
    // Back in the pool, cleared.
    EXPECT_EQ(seen->target(), nullptr);
    EXPECT_TRUE(seen->data().isNull());
    EXPECT_EQ(Event::fromPool("again"), parked);
    Event::toPool(parked);

    // A bubbling one is taken even without listeners, and given back.
    d->dispatchEventWith("nobody", true);
    EXPECT_EQ(Event::fromPool("last"), parked);
}

TEST(EventDispatcherTest, ListenerErrorLeavesTheDispatchAndLaterDispatchesWork) {
    Tree t;
    std::vector<std::string> log;
    bool fail = true;
    t.leaf->addEventListener("x", Function::of([&] {
                                 if (fail) throw std::runtime_error("listener failed");
                             }));
    t.leaf->addEventListener("x", logger(log, "leaf2"));
    t.root->addEventListener("x", logger(log, "root"));
    EXPECT_THROW(t.leaf->dispatchEventWith("x", true), std::runtime_error);
    // The throw skips both the remaining listener on leaf and the walk up to root.
    EXPECT_TRUE(log.empty());

    fail = false;
    t.leaf->dispatchEventWith("x", true);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf2", "root"}));
    EXPECT_THROW(t.leaf->dispatchEvent(nullptr), velmora::native::TypeError);
}

TEST(EventDispatcherTest, ListenerErrorGivesBackChainAndEventAndKeepsWhatListenersChanged) {
    Tree t;
    std::vector<std::string> log;
    EventPtr seen;
    bool fail = true;
    auto late = logger(log, "late@root");
    t.leaf->addEventListener("x", Function::of([&](EventPtr e) {
                                 seen = e;
                                 log.push_back("leaf");
                             }));
    t.mid->addEventListener("x", Function::of([&] {
                                log.push_back("mid");
                                // This runs again in the second dispatch, where late is already
                                // registered, so "late@root" is still logged once.
                                t.root->addEventListener("x", late);  // stays after the throw
                                if (fail) throw std::runtime_error("listener failed");
                            }));
    ASSERT_EQ(EventDispatcher::pooledBubbleChains(), 0u);

    EXPECT_THROW(t.leaf->dispatchEventWith("x", true, "payload"), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf", "mid"}));
    EXPECT_EQ(EventDispatcher::pooledBubbleChains(), 1u);
    EXPECT_TRUE(t.root->hasEventListener("x"));
    // The pooled event is back in the pool, cleared.
    EXPECT_EQ(seen->target(), nullptr);
    EXPECT_EQ(seen->currentTarget(), nullptr);
    EXPECT_TRUE(seen->data().isNull());
    auto reused = Event::fromPool("probe");
    EXPECT_EQ(reused, seen);
    // Returned so that the next dispatch can pick it up, which the comparison of seen with reused
    // relies on.
    Event::toPool(reused);

    // The next dispatch works, on the same chain and event.
    fail = false;
    log.clear();
    t.leaf->dispatchEventWith("x", true);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf", "mid", "late@root"}));
    EXPECT_EQ(seen, reused);
    EXPECT_EQ(EventDispatcher::pooledBubbleChains(), 1u);
}

// A dispatch left by an error puts both targets back to what they were before it. Caught in
// first's listener, that is first and first; left to the caller, it is null and null, as the event
// was new.
TEST(EventDispatcherTest, ListenerErrorRestoresTheEventsTargets) {
    // first's listener sends the event on to second, whose listener throws.
    struct Case {
        const char* label;
        bool catchInFirst;
        bool bubbles;
    };
    for (const auto& c : {Case{"caught by the outer listener", true, false},
                          Case{"caught by the outer listener, bubbling", true, true},
                          Case{"left to the caller", false, false},
                          Case{"left to the caller, bubbling", false, true}}) {
        SCOPED_TRACE(c.label);
        auto first = std::make_shared<Node>("first");
        auto second = std::make_shared<Node>("second");
        std::vector<std::string> log;
        // Accepts null, since a target may be unset.
        auto name = [](EventDispatcher* d) {
            return d ? static_cast<Node*>(d)->name : std::string("null");
        };
        second->addEventListener("x", Function::of([] { throw std::runtime_error("failed"); }));
        first->addEventListener(
            "x", Function::of([&](EventPtr e) {
                try {
                    second->dispatchEvent(e);
                } catch (const std::runtime_error&) {
                    // Rethrowing skips the log line below, which is why the log stays empty in
                    // those cases.
                    if (!c.catchInFirst) throw;
                }
                log.push_back(name(e->target()) + ">" + name(e->currentTarget()));
            }));
        auto event = std::make_shared<Event>("x", c.bubbles);
        if (c.catchInFirst) {
            first->dispatchEvent(event);
            EXPECT_EQ(log, std::vector<std::string>{"first>first"});
            // A completed dispatch keeps its target, as one without errors does.
            EXPECT_EQ(event->target(), first.get());
            EXPECT_EQ(event->currentTarget(), first.get());
        } else {
            EXPECT_THROW(first->dispatchEvent(event), std::runtime_error);
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(event->target(), nullptr);
            EXPECT_EQ(event->currentTarget(), nullptr);
        }
        // The next dispatch works and sets the targets as usual.
        second->removeEventListeners();
        second->addEventListener(
            "x", Function::of([&](EventPtr e) {
                log.push_back(name(e->target()) + ">" + name(e->currentTarget()));
            }));
        log.clear();
        first->dispatchEvent(event);
        // The same event works again whatever the error left in it. Unlike after a throw, the
        // nested dispatch completes here, so first's listener finds its target restored but the
        // current target still second.
        EXPECT_EQ(log, (std::vector<std::string>{"second>second", "first>second"}));
        if (c.bubbles) {
            // Neither node has a parent, so bubbling alters no log entry; it only makes the two
            // nested dispatches take one chain each.
            EXPECT_EQ(EventDispatcher::pooledBubbleChains(), 2u);
        }
    }
}

// The start itself may be unowned, or a parent further up; both fail, even though no listener is
// registered on these nodes.
TEST(EventDispatcherTest, BubblingFromAnObjectThatNoSharedPtrOwnsRaisesAClearError) {
    Tree t;
    Node unowned("unowned");
    auto orphanParent = std::make_unique<Node>("unowned parent");
    auto child = std::make_shared<Node>("child");
    child->parent = orphanParent.get();
    for (Node* start : {&unowned, child.get()}) {
        SCOPED_TRACE(start->name);
        EXPECT_THROW(start->dispatchEventWith("x", true), velmora::native::IllegalOperationError);
        // The failed dispatch gives its chain back, and the second failure reuses it, so the count
        // stays at 1.
        EXPECT_EQ(EventDispatcher::pooledBubbleChains(), 1u);
    }
    // The pool's event came back too: the next pooled dispatch takes the same one.
    auto parked = Event::fromPool("parked");
    Event::toPool(parked);
    EventPtr seen;
    t.leaf->addEventListener("x", Function::of([&](EventPtr e) { seen = e; }));
    t.leaf->dispatchEventWith("x", true);
    EXPECT_EQ(seen, parked);
}

}  // namespace
