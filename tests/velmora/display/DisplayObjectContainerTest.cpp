#include "velmora/display/DisplayObjectContainer.h"

#include <alloca.h>
#include <gtest/gtest.h>

#include <malloc.h>
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/display/Stage.h"
#include "velmora/display/TestLeaf.h"
#include "velmora/events/Event.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/system/NestingGuard.h"

namespace {

using displaytest::leaf;
using displaytest::Log;
using displaytest::LoggedSprite;
using displaytest::note;
using displaytest::quadAt;
using displaytest::sprite;
using displaytest::TestLeaf;
using velmora::display::DisplayObject;
using velmora::display::DisplayObjectContainer;
using velmora::display::Sprite;
using velmora::display::Sprite3D;
using velmora::display::Stage;
using velmora::geom::Rect2D;
using velmora::native::Function;
using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;
using velmora::native::system::NestingGuard;
using Child = DisplayObjectContainer::Child;

std::shared_ptr<TestLeaf> named(const std::string& name) {
    auto object = leaf();
    object->setName(name);
    return object;
}

// The children's names, in order.
std::string order(const DisplayObjectContainer& container) {
    std::string names;
    for (int i = 0; i < container.numChildren(); ++i)
        names += *container.getChildAt(i)->name();
    return names;
}

// A container holding the children "a", "b", "c".
std::shared_ptr<Sprite> abc() {
    auto container = sprite();
    for (const char* name : {"a", "b", "c"})
        container->addChild(named(name));
    return container;
}

Child childNamed(const DisplayObjectContainer& container, const char* name) {
    return container.getChildByName(std::string(name));
}

// A leaf that notes its disposal, then runs a hook once (which may raise).
class HookedLeaf : public TestLeaf {
public:
    HookedLeaf(Log& log, std::string label) : TestLeaf(10, 10, 0, 0, &log, std::move(label)) {}
    void dispose() override {
        TestLeaf::dispose();
        if (onDispose) std::exchange(onDispose, nullptr)();
    }
    std::function<void()> onDispose;
};

TEST(DisplayObjectContainerTest, AddsMovesAndRemovesChildren) {
    auto container = sprite();
    auto a = named("a");
    auto b = named("b");
    auto c = named("c");
    EXPECT_EQ(container->addChild(a), a);
    container->addChild(b);
    container->addChildAt(c, 0);
    EXPECT_EQ(order(*container), "cab");
    EXPECT_EQ(a->parent(), container.get());
    EXPECT_EQ(container->getChildIndex(b), 2);
    EXPECT_EQ(container->getChildIndex(named("x")), -1);

    // Taken from another container.
    auto other = sprite();
    other->addChild(a);
    EXPECT_EQ(order(*container), "cb");
    EXPECT_EQ(a->parent(), other.get());

    EXPECT_EQ(container->removeChild(b), b);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(container->removeChildAt(0), c);
    EXPECT_EQ(container->numChildren(), 0);
}

TEST(DisplayObjectContainerTest, ChildAtNegativeIndexCountsFromTheEnd) {
    auto container = abc();
    struct Case {
        int index;
        const char* name;
    };
    const Case cases[] = {{0, "a"}, {2, "c"}, {-1, "c"}, {-3, "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(*container->getChildAt(c.index)->name(), c.name);
    }
}

TEST(DisplayObjectContainerTest, IndexesOutsideTheListAreRefusedWithoutChange) {
    struct Case {
        const char* what;
        void (*call)(DisplayObjectContainer&);
    };
    const Case cases[] = {
        {"addChildAt -1", [](DisplayObjectContainer& c) { c.addChildAt(named("x"), -1); }},
        {"addChildAt n + 1", [](DisplayObjectContainer& c) { c.addChildAt(named("x"), 4); }},
        {"removeChildAt -1", [](DisplayObjectContainer& c) { c.removeChildAt(-1); }},
        {"removeChildAt n", [](DisplayObjectContainer& c) { c.removeChildAt(3); }},
        {"getChildAt n", [](DisplayObjectContainer& c) { c.getChildAt(3); }},
        {"getChildAt -n - 1", [](DisplayObjectContainer& c) { c.getChildAt(-4); }},
        {"removeChildren from -1", [](DisplayObjectContainer& c) { c.removeChildren(-1); }},
        {"swapChildrenAt n", [](DisplayObjectContainer& c) { c.swapChildrenAt(0, 3); }},
        {"swapChildrenAt -n - 1", [](DisplayObjectContainer& c) { c.swapChildrenAt(-4, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto container = abc();
        try {
            c.call(*container);
            ADD_FAILURE() << c.what;
        } catch (const velmora::native::RangeError& e) {
            EXPECT_EQ(e.message(), "Invalid child index") << c.what;
        }
        EXPECT_EQ(order(*container), "abc") << c.what;
    }
}

TEST(DisplayObjectContainerTest, SetChildIndexReadsTheIndexAgainstTheShorterList) {
    struct Case {
        const char* child;
        int index;
        const char* expected;
    };
    const Case cases[] = {
        {"a", 100, "bca"}, {"a", -1, "bac"}, {"c", 0, "cab"}, {"b", 1, "abc"}, {"a", 2, "bca"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto container = abc();
        container->setChildIndex(childNamed(*container, c.child), c.index);
        EXPECT_EQ(order(*container), c.expected) << c.child << " to " << c.index;
    }
    // Re-adding a child moves it, clamped into the list, without notifications.
    auto container = abc();
    Log log;
    auto a = childNamed(*container, "a");
    a->addEventListener("added", note(log, "added"));
    container->addChildAt(a, 3);
    EXPECT_EQ(order(*container), "bca");
    EXPECT_TRUE(log.empty());
}

TEST(DisplayObjectContainerTest, NonChildrenAreRefusedBySetAndSwap) {
    struct Case {
        const char* what;
        void (*call)(DisplayObjectContainer&, const Child&);
    };
    const Case cases[] = {
        {"setChildIndex", [](DisplayObjectContainer& c, const Child& x) { c.setChildIndex(x, 0); }},
        // A stranger and the index -1 (its own "index") are refused too.
        {"setChildIndex -1",
         [](DisplayObjectContainer& c, const Child& x) { c.setChildIndex(x, -1); }},
        {"swapChildren",
         [](DisplayObjectContainer& c, const Child& x) { c.swapChildren(c.getChildAt(0), x); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto container = abc();
        try {
            c.call(*container, named("x"));
            ADD_FAILURE() << c.what;
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), "Not a child of this container") << c.what;
        }
        EXPECT_EQ(order(*container), "abc");
    }
}

TEST(DisplayObjectContainerTest, SwapsExchangeTwoChildrenAndNegativeIndicesNameTheirPlaces) {
    struct Case {
        int index1, index2;
        const char* expected;
    };
    const Case cases[] = {
        {0, 2, "cba"}, {0, -1, "cba"}, {-1, -3, "cba"}, {-2, 0, "bac"}, {1, 1, "abc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto container = abc();
        container->swapChildrenAt(c.index1, c.index2);
        EXPECT_EQ(order(*container), c.expected) << c.index1 << "," << c.index2;
    }
    auto container = abc();
    container->swapChildren(childNamed(*container, "a"), childNamed(*container, "b"));
    EXPECT_EQ(order(*container), "bac");
}

TEST(DisplayObjectContainerTest, RemoveChildrenTakesARangeFromTheFront) {
    struct Case {
        int begin, end;
        const char* left;
        const char* removed;
    };
    const Case cases[] = {
        {0, -1, "", "abc"}, {1, -1, "a", "bc"}, {0, 1, "c", "ab"},
        {2, 1, "abc", ""},  {1, 99, "a", "bc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto container = abc();
        std::string removed;
        for (int i = 0; i < container->numChildren(); ++i) {
            DisplayObject* child = container->getChildAt(i).get();
            child->addEventListener("removed",
                                    Function::of([&removed, child] { removed += *child->name(); }));
        }
        container->removeChildren(c.begin, c.end);
        EXPECT_EQ(order(*container), c.left) << c.begin << ".." << c.end;
        EXPECT_EQ(removed, c.removed) << c.begin << ".." << c.end;
    }
    Log log;
    auto container = sprite();
    container->addChild(std::make_shared<TestLeaf>(1, 1, 0, 0, &log, "a"));
    container->addChild(std::make_shared<TestLeaf>(1, 1, 0, 0, &log, "b"));
    container->removeChildren(0, -1, true);
    EXPECT_EQ(log, (Log{"dispose a", "dispose b"}));
}

TEST(DisplayObjectContainerTest, RemovingANonChildChangesNothing) {
    Log log;
    auto container = abc();
    auto stranger = std::make_shared<TestLeaf>(1, 1, 0, 0, &log, "x");
    EXPECT_EQ(container->removeChild(stranger, true), stranger);
    EXPECT_EQ(container->removeChild(nullptr), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(order(*container), "abc");
}

TEST(DisplayObjectContainerTest, FindsChildrenByNameAndDescendantsByContains) {
    auto container = abc();
    auto inner = sprite();
    auto grandchild = named("g");
    container->addChild(inner);
    inner->addChild(grandchild);
    auto unnamed = leaf();
    container->addChild(unnamed);

    EXPECT_EQ(childNamed(*container, "b"), container->getChildAt(1));
    EXPECT_EQ(childNamed(*container, "g"), nullptr);
    EXPECT_EQ(container->getChildByName(std::nullopt), inner);  // the first child without a name
    EXPECT_TRUE(container->contains(container.get()));
    EXPECT_TRUE(container->contains(grandchild.get()));
    EXPECT_FALSE(container->contains(nullptr));
    EXPECT_FALSE(inner->contains(container.get()));
    EXPECT_FALSE(container->contains(named("x").get()));
}

// Sorts by the children's x.
Function byX() {
    return Function::of([](std::shared_ptr<DisplayObject> a, std::shared_ptr<DisplayObject> b) {
        return a->x() - b->x();
    });
}

TEST(DisplayObjectContainerTest, SortIsStable) {
    struct Case {
        std::vector<double> keys;
        const char* expected;
    };
    // Children are named "a", "b", ... in their first order.
    const Case cases[] = {
        {{3, 1, 2}, "bca"},
        // Ties keep their order: c, e before a, b, d.
        {{1, 1, 0, 1, 0}, "ceabd"},
        {{5, 4, 3, 2, 1, 0}, "fedcba"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto container = sprite();
        std::string name = "a";
        for (double key : c.keys) {
            auto child = named(name);
            child->setX(key);
            container->addChild(child);
            ++name[0];
        }
        container->sortChildren(byX());
        EXPECT_EQ(order(*container), c.expected);
    }
}

TEST(DisplayObjectContainerTest, SortCallsTheCompareFunctionOnlyWhenThereIsAPair) {
    int calls = 0;
    auto counting = Function::of([&calls] {
        ++calls;
        return 0;
    });
    auto container = sprite();
    container->sortChildren(counting);
    container->addChild(named("a"));
    container->sortChildren(counting);
    EXPECT_EQ(calls, 0);
    // A null function is never called either.
    container->sortChildren(Function());

    // NaN counts as above 0: the right element goes first at every merge.
    auto three = abc();
    three->sortChildren(Function::of([] { return std::nan(""); }));
    EXPECT_EQ(order(*three), "cba");
}

TEST(DisplayObjectContainerTest, SortLeavesTheListWholeWhenTheCompareFunctionMisbehaves) {
    auto container = abc();
    auto throwing = Function::of([]() -> double { throw std::runtime_error("x"); });
    EXPECT_THROW(container->sortChildren(throwing), std::runtime_error);
    EXPECT_EQ(order(*container), "abc");

    // A compare function that removes a child: every other child stays, once.
    auto shrinking = abc();
    auto removing = Function::of([&shrinking] {
        if (shrinking->numChildren() == 3) shrinking->removeChildAt(1);
        return -1;
    });
    shrinking->sortChildren(removing);
    EXPECT_EQ(order(*shrinking), "ac");

    // A nested sort of another container from inside the compare function.
    auto outer = abc();
    auto inner = sprite();
    for (double key : {2.0, 1.0}) {
        auto child = named(key == 2 ? "y" : "z");
        child->setX(key);
        inner->addChild(child);
    }
    outer->sortChildren(Function::of([&inner] {
        inner->sortChildren(byX());
        return 1;
    }));
    EXPECT_EQ(order(*outer), "cba");
    EXPECT_EQ(order(*inner), "zy");
}

TEST(DisplayObjectContainerTest, NotificationsComeInOrderWithTheTreeConsistent) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto from = sprite();
    auto to = sprite();
    stage->addChild(from);
    stage->addChild(to);
    auto child = sprite();
    auto grandchild = leaf();
    child->addChild(grandchild);
    from->addChild(child);

    Log log;
    const std::weak_ptr<DisplayObject> watched = child;
    auto watch = [&](const std::shared_ptr<DisplayObject>& object, const std::string& label) {
        for (const char* type : {"added", "addedToStage", "removed", "removedFromStage"}) {
            object->addEventListener(
                type, Function::of([&log, label, type, watched] {
                    // While the listeners run, the child is a member of its container.
                    auto moving = watched.lock();
                    DisplayObjectContainer* parent = moving->parent();
                    const bool consistent = parent && parent->getChildIndex(moving) != -1;
                    log.push_back(label + " " + type + (consistent ? "" : " (inconsistent)"));
                }));
        }
    };
    watch(child, "child");
    watch(grandchild, "grandchild");
    watch(from, "from");
    watch(to, "to");
    watch(stage, "stage");

    to->addChild(child);
    EXPECT_EQ(log, (Log{
                       "child removed",
                       "from removed",
                       "stage removed",
                       "child removedFromStage",
                       "grandchild removedFromStage",
                       "child added",
                       "to added",
                       "stage added",
                       "child addedToStage",
                       "grandchild addedToStage",
                   }));
    EXPECT_EQ(child->stage(), stage.get());

    // Off the stage: "added" alone; joining the stage later reaches the whole subtree.
    log.clear();
    auto loose = sprite();
    watch(loose, "loose");
    loose->addChild(child);
    EXPECT_EQ(log, (Log{"child removed", "to removed", "stage removed", "child removedFromStage",
                        "grandchild removedFromStage", "child added", "loose added"}));
    log.clear();
    stage->addChild(loose);
    EXPECT_EQ(log, (Log{"loose added", "stage added", "loose addedToStage", "child addedToStage",
                        "grandchild addedToStage"}));
}

TEST(DisplayObjectContainerTest, BroadcastReachesEveryListenerOfTheSubtreeParentsFirst) {
    auto top = sprite();
    auto middle = sprite();
    auto first = leaf();
    auto second = leaf();
    auto silent = leaf();
    top->addChild(middle);
    top->addChild(silent);
    middle->addChild(first);
    middle->addChild(second);

    Log log;
    top->addEventListener("ping", note(log, "top"));
    middle->addEventListener("ping", note(log, "middle"));
    // The first receiver's listener removes a later receiver and drops every
    // other reference to it: the broadcast still holds and reaches it.
    first->addEventListener("ping", Function::of([&] {
                                log.push_back("first");
                                middle->removeChild(second);
                                second.reset();
                            }));
    std::weak_ptr<DisplayObject> watched = second;
    second->addEventListener("ping", Function::of([&log, watched] {
                                 log.push_back(watched.lock() && !watched.lock()->parent()
                                                   ? "second, removed"
                                                   : "second");
                             }));
    top->broadcastEventWith("ping", 7);
    EXPECT_EQ(log, (Log{"top", "middle", "first", "second, removed"}));
    EXPECT_TRUE(watched.expired());

    try {
        top->broadcastEvent(std::make_shared<velmora::events::Event>("ping", true));
        FAIL();
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Broadcast of bubbling events is prohibited");
    }
}

TEST(DisplayObjectContainerTest, NestedBroadcastsKeepTheirOwnReceivers) {
    auto top = sprite();
    auto a = leaf();
    auto b = leaf();
    top->addChild(a);
    top->addChild(b);
    Log log;
    a->addEventListener("outer", Function::of([&] {
                            log.push_back("a outer");
                            top->broadcastEventWith("inner");
                        }));
    a->addEventListener("inner", note(log, "a inner"));
    b->addEventListener("inner", note(log, "b inner"));
    b->addEventListener("outer", note(log, "b outer"));
    top->broadcastEventWith("outer");
    EXPECT_EQ(log, (Log{"a outer", "a inner", "b inner", "b outer"}));

    // An inner broadcast that throws, caught by an outer listener: the outer
    // broadcast goes on with its own receivers.
    log.clear();
    a->addEventListener("inner", Function::of([] { throw std::runtime_error("inner"); }));
    a->addEventListener("guarded", Function::of([&] {
                            log.push_back("a guarded");
                            try {
                                top->broadcastEventWith("inner");
                            } catch (const std::runtime_error&) {
                                log.push_back("caught");
                            }
                        }));
    b->addEventListener("guarded", note(log, "b guarded"));
    top->broadcastEventWith("guarded");
    EXPECT_EQ(log, (Log{"a guarded", "a inner", "caught", "b guarded"}));

    // A listener that throws leaves no receiver behind for later broadcasts.
    log.clear();
    a->addEventListener("boom", Function::of([] { throw std::runtime_error("x"); }));
    EXPECT_THROW(top->broadcastEventWith("boom"), std::runtime_error);
    std::weak_ptr<DisplayObject> watched = a;
    top->removeChild(a);
    a.reset();
    EXPECT_TRUE(watched.expired());
}

TEST(DisplayObjectContainerTest, BoundsAreTheUnionOfTheChildren) {
    auto parent = sprite();
    auto empty = sprite(10, 20);
    parent->addChild(empty);
    auto r = empty->getBounds(parent.get());
    EXPECT_EQ(r->toString(), Rectangle(10, 20, 0, 0).toString());

    auto container = sprite();
    container->addChild(leaf(10, 10));
    auto result = std::make_shared<Rectangle>();
    EXPECT_EQ(container->getBounds(container.get(), result), result);
    EXPECT_EQ(result->toString(), Rectangle(0, 0, 10, 10).toString());

    auto hidden = leaf(10, 35, 20, 5);
    hidden->setVisible(false);
    container->addChild(hidden);
    EXPECT_EQ(container->getBounds(container.get())->toString(),
              Rectangle(0, 0, 30, 40).toString());
    // An empty child container counts with its origin.
    container->addChild(sprite(-5, 50));
    EXPECT_EQ(container->getBounds(container.get())->toString(),
              Rectangle(-5, 0, 35, 50).toString());
    // In the parent's space the container's own placement counts.
    parent->addChild(container);
    container->setX(100);
    container->setScaleY(2);
    EXPECT_EQ(container->bounds()->toString(), Rectangle(95, 0, 35, 100).toString());
}

TEST(DisplayObjectContainerTest, HitTestFindsTheTopmostChildThatMayBeHit) {
    auto container = sprite();
    auto back = leaf(100, 100);
    auto front = leaf(50, 50, 25, 25);
    container->addChild(back);
    container->addChild(front);
    struct Case {
        double x, y;
        DisplayObject* expected;
    };
    const Case cases[] = {{30, 30, front.get()}, {10, 10, back.get()}, {200, 10, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(container->hitTest(Point(c.x, c.y)), c.expected);
    }

    // A child that serves as a mask is never hit.
    back->setMask(front);
    EXPECT_EQ(container->hitTest(Point(30, 30)), back.get());
    back->setMask(nullptr);

    front->setTouchable(false);
    EXPECT_EQ(container->hitTest(Point(30, 30), true), back.get());
    EXPECT_EQ(container->hitTest(Point(30, 30)), front.get());
    front->setTouchable(true);

    container->setTouchGroup(true);
    EXPECT_EQ(container->hitTest(Point(30, 30), true), container.get());
    EXPECT_EQ(container->hitTest(Point(30, 30)), front.get());
    EXPECT_EQ(container->hitTest(Point(200, 10), true), nullptr);
    container->setTouchGroup(false);

    container->setVisible(false);
    EXPECT_EQ(container->hitTest(Point(30, 30), true), nullptr);
    EXPECT_EQ(container->hitTest(Point(30, 30)), front.get());
    container->setVisible(true);

    // The container's own mask.
    container->setMask(leaf(20, 20));
    EXPECT_EQ(container->hitTest(Point(30, 30)), nullptr);
    EXPECT_EQ(container->hitTest(Point(10, 10)), back.get());
}

TEST(DisplayObjectContainerTest, AChildThatLeavesWhileMeasuredIsHeldByTheWalk) {
    // A leaf held only by its container runs user code as it is measured
    // (as a text field redraws itself) that takes it out of the container.
    class LeavingLeaf : public TestLeaf {
    public:
        LeavingLeaf() : TestLeaf(10, 10) {}
        Rect2D boundsIn(velmora::display::DisplayObjectRef targetSpace) override {
            removeFromParent();
            return TestLeaf::boundsIn(targetSpace);
        }
    };
    enum class Walk { BOUNDS, HIT_TEST };
    struct Case {
        const char* label;
        Walk walk;
        bool withSibling;
    };
    const Case cases[] = {
        {"bounds of its only child", Walk::BOUNDS, false},
        {"bounds of one of two", Walk::BOUNDS, true},
        {"hit test", Walk::HIT_TEST, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto outer = sprite();
        auto container = sprite();
        outer->addChild(container);
        if (c.withSibling) container->addChild(leaf(4, 4));
        auto leaving = std::make_shared<LeavingLeaf>();
        container->addChild(leaving);
        const std::weak_ptr<LeavingLeaf> watched = leaving;
        leaving.reset();
        if (c.walk == Walk::BOUNDS) {
            // Measured in the container, which it left: not connected.
            EXPECT_THROW(outer->getBounds(container), velmora::native::ArgumentError);
        } else {
            // The sibling below it is hit in its place.
            EXPECT_EQ(outer->hitTest(Point(2, 2)), container->getChildAt(0).get());
        }
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(container->numChildren(), c.withSibling ? 1 : 0);
    }
}

TEST(DisplayObjectContainerTest, ContainerMaskDoesNotDisturbThePointOfTheObjectItMasks) {
    // A parent container hands its child the shared scratch point; the child's
    // mask is itself a container, whose own hit test reuses that scratch point.
    struct Case {
        const char* what;
        bool subjectIsContainer;
    };
    const Case cases[] = {{"masked leaf", false}, {"masked sprite", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = sprite();
        std::shared_ptr<DisplayObject> subject;
        DisplayObject* expected;
        if (c.subjectIsContainer) {
            auto holder = sprite(100, 0);
            auto inside = leaf(10, 10);
            holder->addChild(inside);
            subject = holder;
            expected = inside.get();
        } else {
            subject = leaf(10, 10, 100, 0);
            expected = subject.get();
        }
        parent->addChild(subject);
        // The mask's only child lies far from the subject, so a point read
        // after the mask test would land outside the subject's bounds.
        auto mask = sprite();
        mask->addChild(leaf(1000, 1000, -500, -500));
        subject->setMask(mask);
        EXPECT_EQ(parent->hitTest(Point(105, 5)), expected);
        EXPECT_EQ(parent->hitTest(Point(115, 5)), nullptr);
    }
}

TEST(DisplayObjectContainerTest, DisposeGoesFromTheLastChildAndKeepsTheList) {
    Log log;
    auto container = std::make_shared<LoggedSprite>(log, "container");
    auto inner = std::make_shared<LoggedSprite>(log, "inner");
    container->addChild(std::make_shared<TestLeaf>(1, 1, 0, 0, &log, "first"));
    container->addChild(inner);
    inner->addChild(std::make_shared<TestLeaf>(1, 1, 0, 0, &log, "deep"));
    container->addChild(std::make_shared<TestLeaf>(1, 1, 0, 0, &log, "last"));
    container->setMask(std::make_shared<TestLeaf>(1, 1, 0, 0, &log, "mask"));
    container->dispose();
    EXPECT_EQ(log, (Log{"dispose container", "dispose last", "dispose inner", "dispose deep",
                        "dispose first", "dispose mask"}));
    EXPECT_EQ(container->numChildren(), 3);
    EXPECT_EQ(inner->parent(), container.get());
}

TEST(DisplayObjectContainerTest, DestroyedContainerClearsItsChildrensParentLinks) {
    auto child = leaf();
    auto container = sprite();
    container->addChild(child);
    container.reset();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->base(), child.get());
}

// A sprite that notes, as its own destructor runs, its name and how many
// children it still holds ("a(2)"), and "/a" when its base part goes (a
// listener's captures go with the dispatcher's listener map, the last of it).
class ReleaseLoggingSprite : public Sprite {
public:
    ReleaseLoggingSprite(Log& log, std::string name) : mLog(log), mName(std::move(name)) {
        struct Gone {
            Log& log;
            std::string entry;
            ~Gone() { log.push_back(entry); }
        };
        auto gone = std::make_shared<Gone>(log, "/" + mName);
        addEventListener("never", Function::of([gone] {}));
    }
    ~ReleaseLoggingSprite() override {
        mLog.push_back(mName + "(" + std::to_string(numChildren()) + ")");
    }

private:
    Log& mLog;
    std::string mName;
};

// Builds the tree that a description such as "r(a(b,c),d*)" names: one letter
// per sprite, its children in brackets; a star marks one that held keeps.
std::shared_ptr<Sprite> releaseTree(const std::string& description, std::size_t& at, Log& log,
                                    std::vector<std::shared_ptr<Sprite>>& held) {
    auto node = std::make_shared<ReleaseLoggingSprite>(log, description.substr(at++, 1));
    if (at < description.size() && description[at] == '*') {
        held.push_back(node);
        ++at;
    }
    if (at < description.size() && description[at] == '(') {
        do {
            ++at;
            node->addChild(releaseTree(description, at, log, held));
        } while (description[at] == ',');
        ++at;  // ')'
    }
    return node;
}

std::string joined(const Log& log) {
    std::string text;
    for (const auto& entry : log)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

TEST(DisplayObjectContainerTest, ATreeIsReleasedInTheOrderOfItsNesting) {
    // Each container's destructor runs with its children still held; its
    // children then go first to last, each wholly, before its base part goes.
    // Hung below a chain of plain sprites, the tree is released as deep in
    // the nesting as that: past what one stack takes, the order holds.
    struct Case {
        const char* tree;
        const char* released;
        // After the held ones are let go, first to last.
        const char* thenHeld;
        // Plain sprites above the tree's root.
        int above = 0;
    };
    const Case cases[] = {
        {"r", "r(0) /r", ""},
        {"r(a,b,c)", "r(3) a(0) /a b(0) /b c(0) /c /r", ""},
        {"r(a(b,c),d)", "r(2) a(2) b(0) /b c(0) /c /a d(0) /d /r", ""},
        {"r(a(b(c(d))))", "r(1) a(1) b(1) c(1) d(0) /d /c /b /a /r", ""},
        {"r(a(b,c(d,e)),f(g))", "r(2) a(2) b(0) /b c(2) d(0) /d e(0) /e /c /a f(1) g(0) /g /f /r",
         ""},
        // A child held elsewhere keeps its subtree, which goes with it later.
        {"r(a*(b),c)", "r(2) c(0) /c /r", "a(1) b(0) /b /a"},
        {"r(a(b*,c),d)", "r(2) a(2) c(0) /c /a d(0) /d /r", "b(0) /b"},
        // Across the levels where one stack ends and the next begins.
        {"r(a(b,c(d,e)),f(g))", "r(2) a(2) b(0) /b c(2) d(0) /d e(0) /e /c /a f(1) g(0) /g /f /r",
         "", 254},
        {"r(a(b(c(d))),e)", "r(2) a(1) b(1) c(1) d(0) /d /c /b /a e(0) /e /r", "", 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tree) + " below " + std::to_string(c.above));
        Log log;
        std::vector<std::shared_ptr<Sprite>> held;
        std::size_t at = 0;
        auto root = releaseTree(c.tree, at, log, held);
        for (int i = 0; i < c.above; ++i) {
            auto top = sprite();
            top->addChild(root);
            root = top;
        }
        root.reset();
        EXPECT_EQ(joined(log), c.released);
        log.clear();
        for (auto& object : held) {
            EXPECT_EQ(object->parent(), nullptr);
            object.reset();
        }
        EXPECT_EQ(joined(log), c.thenHeld);
    }
}

TEST(DisplayObjectContainerTest, AChildMayReachItsParentInItsDestructor) {
    // An item owned by its panel listens to it and unhooks as it goes,
    // through a raw pointer: the panel must still be there.
    class Item : public velmora::display::Quad {
    public:
        explicit Item(Sprite& panel)
            : Quad(10, 10), mPanel(&panel), mListener(Function::of([] {})) {
            mPanel->addEventListener("resize", mListener);
        }
        ~Item() override { mPanel->removeEventListener("resize", mListener); }

    private:
        Sprite* mPanel;
        Function mListener;
    };
    // A panel that hooks the panel above it in the same way.
    class Panel : public Sprite {
    public:
        explicit Panel(Sprite& above) : mAbove(&above), mListener(Function::of([] {})) {
            mAbove->addEventListener("resize", mListener);
        }
        ~Panel() override { mAbove->removeEventListener("resize", mListener); }

    private:
        Sprite* mAbove;
        Function mListener;
    };
    for (int depth : {1, 2, 300, 700}) {
        SCOPED_TRACE(depth);
        auto root = sprite();
        Sprite* bottom = root.get();
        for (int i = 0; i < depth; ++i) {
            auto panel = std::make_shared<Panel>(*bottom);
            panel->addChild(std::make_shared<Item>(*panel));
            panel->addChild(std::make_shared<Item>(*panel));
            bottom->addChild(panel);
            bottom = panel.get();
        }
        root.reset();
    }
}

TEST(DisplayObjectContainerTest, ABroadcastLetsGoOfItsReceiversChildrenBeforeParents) {
    // The broadcast holds the panel and its items; the panel's listener takes
    // it out of the tree, so the broadcast's hold is the last. The items, which
    // unhook from the panel through a raw pointer as they go, must go first.
    class Item : public velmora::display::Quad {
    public:
        explicit Item(Sprite& panel)
            : Quad(10, 10), mPanel(&panel), mListener(Function::of([] {})) {
            mPanel->addEventListener("resize", mListener);
            addEventListener("tick", mListener);
        }
        ~Item() override { mPanel->removeEventListener("resize", mListener); }

    private:
        Sprite* mPanel;
        Function mListener;
    };
    auto root = sprite();
    {
        auto panel = sprite();
        panel->addChild(std::make_shared<Item>(*panel));
        panel->addChild(std::make_shared<Item>(*panel));
        panel->addEventListener("tick",
                                Function::of([panel = panel.get()] { panel->removeFromParent(); }));
        root->addChild(panel);
    }
    root->broadcastEventWith("tick");
    EXPECT_EQ(root->numChildren(), 0);
}

// A deep chain goes in bounded stack (the sanitized build's stack ends long
// before this depth): each Sprite's own destructor still runs, with its child
// still held, and a part still held elsewhere keeps its own children but
// loses its parent.
TEST(DisplayObjectContainerTest, ADeepChainIsReleasedAndAHeldPartKeepsItsChildren) {
    class CountedSprite : public Sprite {
    public:
        CountedSprite(int& destroyed, int& childless)
            : mDestroyed(destroyed), mChildless(childless) {}
        ~CountedSprite() override {
            ++mDestroyed;
            if (numChildren() == 0) ++mChildless;
        }

    private:
        int& mDestroyed;
        int& mChildless;
    };
    constexpr int DEPTH = 20000;
    int destroyed = 0;
    // Each one still holds its only child as its own destructor runs.
    int childless = 0;
    int made = 0;
    std::shared_ptr<Sprite> held, heldChild;
    const auto make = [&] {
        auto sprite = std::make_shared<CountedSprite>(destroyed, childless);
        if (made == DEPTH / 2) held = sprite;
        if (made == DEPTH / 2 + 1) heldChild = sprite;
        ++made;
        return sprite;
    };
    Sprite* bottom = nullptr;
    std::shared_ptr<Sprite> root = displaytest::deepChain(DEPTH, make, bottom);
    const auto last = leaf();
    bottom->addChild(last);

    root.reset();
    EXPECT_EQ(destroyed, DEPTH / 2);
    EXPECT_EQ(held->parent(), nullptr);
    ASSERT_EQ(held->numChildren(), 1);
    EXPECT_EQ(held->getChildAt(0), heldChild);
    EXPECT_EQ(heldChild->parent(), held.get());
    held.reset();
    heldChild.reset();
    EXPECT_EQ(destroyed, DEPTH);
    EXPECT_EQ(childless, 0);
    EXPECT_EQ(last->parent(), nullptr);
}

TEST(DisplayObjectContainerTest, ADeepChainIsAddedDisposedAndReleasedWithoutRecursion) {
    // Adding checks the new child's subtree for a cycle, and disposing goes
    // down the tree: neither may take stack per level. Built one add at a
    // time, a chain costs depth² steps (each "added" bubbles up the chain, and
    // each new top checks the chain below it), so those builds are shallower.
    enum class Build { SEGMENTS_THEN_ONE_ADD, EACH_BELOW_THE_CHAIN, THE_CHAIN_BELOW_EACH };
    struct Case {
        const char* label;
        Build build;
        int depth;
    };
    const Case cases[] = {
        {"in segments, then added below a new top", Build::SEGMENTS_THEN_ONE_ADD, 20000},
        {"each added below the chain", Build::EACH_BELOW_THE_CHAIN, 1000},
        {"the chain added below each", Build::THE_CHAIN_BELOW_EACH, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Log log;
        std::vector<std::weak_ptr<Sprite>> made;
        const auto make = [&made] {
            auto next = sprite();
            made.push_back(next);
            return next;
        };
        auto last = std::make_shared<HookedLeaf>(log, "last");
        std::shared_ptr<Sprite> root = make();
        Sprite* bottom = root.get();
        switch (c.build) {
            case Build::SEGMENTS_THEN_ONE_ADD: {
                auto chain = displaytest::deepChain(c.depth - 1, make, bottom);
                bottom->addChild(last);
                root->addChild(chain);
                break;
            }
            case Build::EACH_BELOW_THE_CHAIN:
                while (static_cast<int>(made.size()) < c.depth) {
                    auto next = make();
                    bottom->addChild(next);
                    bottom = next.get();
                }
                bottom->addChild(last);
                break;
            case Build::THE_CHAIN_BELOW_EACH:
                root->addChild(last);
                while (static_cast<int>(made.size()) < c.depth) {
                    auto top = make();
                    top->addChild(root);
                    root = top;
                }
                break;
        }
        ASSERT_EQ(static_cast<int>(made.size()), c.depth);
        // A cycle is still found at the far end.
        EXPECT_THROW(last->setMask(root), velmora::native::ArgumentError);
        auto middle = made[made.size() / 2].lock();
        middle->addEventListener("x", Function::of([] {}));

        root->dispose();
        EXPECT_EQ(log, (Log{"dispose last"}));
        EXPECT_FALSE(middle->hasEventListener("x"));
        EXPECT_EQ(middle->numChildren(), 1);
        root.reset();
        EXPECT_EQ(middle->parent(), nullptr);
        middle.reset();
        EXPECT_EQ(std::count_if(made.begin(), made.end(),
                                [](const auto& object) { return !object.expired(); }),
                  0);
        EXPECT_EQ(last->parent(), nullptr);
    }
}

// A sprite that counts its destructions.
class CountingSprite : public Sprite {
public:
    explicit CountingSprite(int& destroyed) : mDestroyed(destroyed) {}
    ~CountingSprite() override { ++mDestroyed; }

private:
    int& mDestroyed;
};

// A sprite whose destructor runs an action.
class ActingSprite : public Sprite {
public:
    explicit ActingSprite(std::function<void()> action) : mAction(std::move(action)) {}
    ~ActingSprite() override { mAction(); }

private:
    std::function<void()> mAction;
};

// Under AddressSanitizer, whose shadow memory needs far more address space
// than any limit a test could set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// A stack of its own for a new thread: the system would hand out an ended
// thread's larger stack for a size asked of it.
struct OwnStack {
    explicit OwnStack(std::size_t size)
        : memory(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)),
          size(size) {}
    ~OwnStack() { munmap(memory, size); }
    OwnStack(const OwnStack&) = delete;
    OwnStack& operator=(const OwnStack&) = delete;
    void* memory;
    std::size_t size;
};

// Runs work on a new thread with a stack of stackSize bytes and waits for it.
void onThreadWithStack(std::size_t stackSize, const std::function<void()>& work) {
    const OwnStack stack(stackSize);
    ASSERT_NE(stack.memory, MAP_FAILED);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack.memory, stackSize);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            (*static_cast<const std::function<void()>*>(argument))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

// Leaves the process spare bytes of address space beyond what it maps now:
// the soft limit only, which the process may raise back to the hard one.
// False when the hard limit does not allow it.
bool limitAddressSpace(std::size_t spare) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto size = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + spare;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = size;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Gives the process its address space back, up to the hard limit; false
// when it could not.
bool unlimitAddressSpace() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

TEST(DisplayObjectContainerTest, ADeepTreeIsReleasedOrRefusedCleanlyWhenNoSegmentCanBeHad) {
    // With no memory for a stack segment, a release still ends with its
    // stack bounded (its put-off children go last) and a walk raises.
    enum class Then { RELEASE, MEASURE };
    struct Case {
        const char* label;
        int depth;
        std::size_t threadStack;
        bool limited;  // a mebibyte of address space to spare
        Then then;
    };
    // On threads of their own: a thread's stack is mapped whole as it
    // starts, while the main thread's grows into address space that the
    // limit leaves to nothing else (a plain recursion stops there too).
    const Case cases[] = {
        {"released on an 8 MiB stack, address space limited", 70000, 8 << 20, true, Then::RELEASE},
        {"released on a 2 MiB stack, address space limited", 20000, 2 << 20, true, Then::RELEASE},
        {"released on a 2 MiB stack", 20000, 2 << 20, false, Then::RELEASE},
        {"measured on an 8 MiB stack, address space limited", 70000, 8 << 20, true, Then::MEASURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 0 when everything went as it should.
        const auto run = [&c] {
            int destroyed = 0;
            int failures = 0;
            const auto work = [&] {
                Sprite* bottom = nullptr;
                auto root = displaytest::deepChain(
                    c.depth, [&] { return std::make_shared<CountingSprite>(destroyed); }, bottom);
                bottom->addChild(quadAt(1, 2, 3, 4, 0xFF0000));
                if (c.limited && !limitAddressSpace(std::size_t{1} << 20)) {
                    std::fputs("the address space could not be limited\n", stderr);
                    ++failures;
                }
                if (c.then == Then::MEASURE) {
                    try {
                        root->bounds();
                        ++failures;
                    } catch (const velmora::native::Error& error) {
                        if (std::string(error.what()).find("Cannot measure a display tree") != 0)
                            ++failures;
                    }
                    // The release that follows has its segments again.
                    if (c.limited && !unlimitAddressSpace()) {
                        std::fputs("the address space could not be given back\n", stderr);
                        ++failures;
                    }
                }
                root.reset();
            };
            onThreadWithStack(c.threadStack, work);
            return destroyed == c.depth && failures == 0 ? 0 : 1;
        };
        if (!c.limited) {
            EXPECT_EQ(run(), 0);
        } else if (!ADDRESS_SANITIZER) {
            EXPECT_EXIT(_exit(run()), ::testing::ExitedWithCode(0), "");
        }
    }
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the address space cannot be limited under ASan";
}

// Touches bytes of stack below the caller, a page at a time from the top, as
// a destructor with large locals does.
[[gnu::noinline]] void useStack(std::size_t bytes) {
    auto* block = static_cast<volatile char*>(alloca(bytes));
    for (std::size_t at = bytes; at >= 4096; at -= 4096)
        block[at - 1] = 1;
    block[0] = 1;
}

// Whether the caller runs outside its thread's own stack (on a segment).
bool offTheThreadsStack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return false;
    void* lowest = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here - reinterpret_cast<std::uintptr_t>(lowest) >= size;
}

// A thread stack smaller than the nesting guard's margin: every nested level
// on such a thread runs on a stack segment.
std::size_t stackBelowTheMargin() {
    return std::max(NestingGuard::MARGIN / 2,
                    static_cast<std::size_t>(sysconf(_SC_THREAD_STACK_MIN)));
}

TEST(DisplayObjectContainerTest, ADestructorOnAStackSegmentRunsAsItWouldAtTheTop) {
    // Released on a thread whose nested levels all run on stack segments, a
    // destructor leaves the thread's rounding mode and signal mask as it set
    // them, has the stack that the nesting guard keeps for a level (more
    // than the thread's own), and may measure a deep tree of its own.
    struct Case {
        const char* label;
        std::function<void()> destructor;
        std::function<bool()> holds;
        std::function<void()> restore;
    };
    bool ran = false;
    Rect2D measured;
    const Case cases[] = {
        {"sets the rounding upward", [] { std::fesetround(FE_UPWARD); },
         [] { return std::fegetround() == FE_UPWARD; }, [] { std::fesetround(FE_TONEAREST); }},
        {"blocks SIGUSR1",
         [] {
             sigset_t set;
             sigemptyset(&set);
             sigaddset(&set, SIGUSR1);
             pthread_sigmask(SIG_BLOCK, &set, nullptr);
         },
         [] {
             sigset_t set;
             pthread_sigmask(SIG_BLOCK, nullptr, &set);
             return sigismember(&set, SIGUSR1) == 1;
         },
         [] {
             sigset_t set;
             sigemptyset(&set);
             sigaddset(&set, SIGUSR1);
             pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
         }},
        // The margin less room for the destructor's own frames.
        {"uses the stack kept for a level",
         [&] {
             useStack(NestingGuard::MARGIN - (std::size_t{16} << 10));
             ran = true;
         },
         [&] { return ran; }, [] {}},
        // Each sprite of the tree one unit right of the one above.
        {"measures a tree 20,000 levels deep",
         [&] {
             Sprite* bottom = nullptr;
             const auto tree = displaytest::deepChain(
                 20000,
                 [] {
                     auto next = sprite();
                     next->setX(1);
                     return next;
                 },
                 bottom);
             bottom->addChild(quadAt(1, 2, 3, 4, 0xFF0000));
             measured = tree->boundsIn(nullptr);
         },
         [&] {
             return measured == Rect2D{20001, 2, 3, 4};
         },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sprite* bottom = nullptr;
        auto root = displaytest::deepChain(
            2, [] { return sprite(); }, bottom);
        bool onSegment = false;
        bottom->addChild(std::make_shared<ActingSprite>([&] {
            onSegment = offTheThreadsStack();
            c.destructor();
        }));
        bool held = false;
        onThreadWithStack(stackBelowTheMargin(), [&] {
            root.reset();
            held = c.holds();
            c.restore();
        });
        EXPECT_TRUE(onSegment);
        EXPECT_TRUE(held);
    }
}

TEST(DisplayObjectContainerTest, ADeepTreeIsWalkedAndReleasedOnAThreadOfAnyStack) {
    // Measured, hit-tested, broadcast to and released on a thread whose
    // stack holds a few hundred levels at most, or none: each sprite one
    // unit right of the one above, a quad at the bottom.
    struct Case {
        const char* label;
        std::size_t stack;
        int depth;
    };
    const Case cases[] = {
        {"the smallest thread stack", static_cast<std::size_t>(sysconf(_SC_THREAD_STACK_MIN)),
         3000},
        {"a 64 KiB thread stack", std::size_t{64} << 10, 3000},
        {"a 256 KiB thread stack", std::size_t{256} << 10, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int destroyed = 0;
        Sprite* bottom = nullptr;
        auto root = displaytest::deepChain(
            c.depth,
            [&destroyed] {
                auto next = std::make_shared<CountingSprite>(destroyed);
                next->setX(1);
                return next;
            },
            bottom);
        const auto quad = quadAt(1, 2, 3, 4, 0xFF0000);
        int heard = 0;
        quad->addEventListener("ping", Function::of([&heard] { ++heard; }));
        bottom->addChild(quad);
        Rect2D bounds;
        DisplayObject* hit = nullptr;
        DisplayObject* missed = nullptr;
        // The quad's left edge in the root's space, and in its parent's.
        const double left = c.depth;
        // Only what the tree does runs on the thread, the checks after.
        onThreadWithStack(c.stack, [&] {
            bounds = root->boundsIn(nullptr);
            hit = root->hitTestAt({left + 1, 3}, false);
            missed = root->hitTestAt({left - 1, 3}, false);
            root->broadcastEventWith("ping");
            root.reset();
        });
        EXPECT_EQ(bounds, (Rect2D{left + 1, 2, 3, 4}));
        EXPECT_EQ(hit, quad.get());
        EXPECT_EQ(missed, nullptr);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(destroyed, c.depth);
    }
}

TEST(DisplayObjectContainerTest, AThreadThatEndsItselfInAWalkOnASegmentEndsAlone) {
    // A hit test on a worker reaches an override on a stack segment that ends
    // the thread: by pthread_exit, or by a cancellation at a cancellation
    // point. The thread ends as it would from a plain call, and the process
    // goes on.
    class Ending : public velmora::display::Quad {
    public:
        explicit Ending(bool cancel) : Quad(4, 4, 0xFF0000), mCancel(cancel) {}
        DisplayObject* hitTestAt(Point2D localPoint, bool forTouch) override {
            if (!armed) return Quad::hitTestAt(localPoint, forTouch);
            onSegment = offTheThreadsStack();
            if (mCancel) {
                pthread_cancel(pthread_self());
                // The compiler tells AddressSanitizer before a call that never
                // returns (pthread_exit), so that it clears the frames the
                // unwind abandons. A cancellation point may return, so it is
                // not told, and the sanitizer's runtime (GCC 12's) then stops
                // on those frames' redzones in its own call at the unwind's
                // first cleanup, on any stack, segment or not.
                if constexpr (ADDRESS_SANITIZER) __asan_handle_no_return();
                pthread_testcancel();
            } else {
                pthread_exit(this);
            }
            return nullptr;
        }
        bool armed = true;
        bool onSegment = false;

    private:
        bool mCancel;
    };
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "pthread_exit");
        Sprite* bottom = nullptr;
        auto root = displaytest::deepChain(
            3, [] { return sprite(); }, bottom);
        const auto ending = std::make_shared<Ending>(cancel);
        bottom->addChild(ending);
        const OwnStack stack(stackBelowTheMargin());
        ASSERT_NE(stack.memory, MAP_FAILED);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        ASSERT_EQ(pthread_attr_setstack(&attributes, stack.memory, stack.size), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, &attributes,
                      [](void* argument) -> void* {
                          static_cast<Sprite*>(argument)->hitTestAt({1, 1}, false);
                          return nullptr;
                      },
                      root.get()),
                  0);
        pthread_attr_destroy(&attributes);
        void* result = nullptr;
        ASSERT_EQ(pthread_join(thread, &result), 0);
        EXPECT_EQ(result, cancel ? PTHREAD_CANCELED : ending.get());
        EXPECT_TRUE(ending->onSegment);
        // The tree and this thread's segments serve on.
        ending->armed = false;
        EXPECT_EQ(root->hitTestAt({1, 1}, false), ending.get());
    }
}

TEST(DisplayObjectContainerTest, DisposeWalksPlainSpritesInTheOrderOfTheirOwnDispose) {
    // Plain sprites are disposed by their ancestor's walk, subclasses by
    // their own dispose: the order and the error passed on are the same.
    Log log;
    auto root = sprite();
    auto plain = sprite();
    auto logged = std::make_shared<LoggedSprite>(log, "logged");
    auto underLogged = sprite();
    std::shared_ptr<HookedLeaf> leaves[4];
    for (int i = 0; i < 4; ++i)
        leaves[i] = std::make_shared<HookedLeaf>(log, std::string(1, static_cast<char>('a' + i)));
    root->addChild(leaves[0]);
    root->addChild(logged);
    logged->addChild(underLogged);
    underLogged->addChild(leaves[1]);
    root->addChild(plain);
    plain->addChild(leaves[2]);
    plain->addChild(leaves[3]);
    plain->addEventListener("x", Function::of([] {}));
    underLogged->addEventListener("x", Function::of([] {}));
    leaves[3]->onDispose = [] { throw std::runtime_error("first"); };
    leaves[1]->onDispose = [] { throw std::runtime_error("second"); };
    try {
        root->dispose();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(log, (Log{"dispose d", "dispose c", "dispose logged", "dispose b", "dispose a"}));
    EXPECT_FALSE(plain->hasEventListener("x"));
    EXPECT_FALSE(underLogged->hasEventListener("x"));
    EXPECT_EQ(root->numChildren(), 3);
}

// Faults that listeners and bad arguments could cause.

TEST(DisplayObjectContainerTest, CycleIsRefusedBeforeTheChildLeavesItsParent) {
    auto holder = sprite();
    auto container = sprite();
    auto child = sprite();
    holder->addChild(container);
    container->addChild(child);
    auto grandchild = sprite();
    child->addChild(grandchild);
    for (DisplayObjectContainer* target : {static_cast<DisplayObjectContainer*>(grandchild.get()),
                                           static_cast<DisplayObjectContainer*>(container.get())}) {
        try {
            target->addChild(container);
            ADD_FAILURE();
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(),
                      "An object cannot be added as a child to itself or one of its children (or "
                      "children's children, etc.)");
        }
    }
    // Still where it was; nothing changed.
    EXPECT_EQ(container->parent(), holder.get());
    EXPECT_EQ(holder->numChildren(), 1);
    EXPECT_EQ(grandchild->numChildren(), 0);
}

TEST(DisplayObjectContainerTest, AddInsertsAgainstTheListAsTheFormerParentsListenersLeftIt) {
    struct Case {
        const char* what;
        bool grow;
        const char* expected;
    };
    // The child is added at index 3 (the count before the listener ran).
    const Case cases[] = {{"listener adds x", true, "abcdx"}, {"listener removes a", false, "bcd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto container = abc();
        auto former = sprite();
        auto d = named("d");
        former->addChild(d);
        const bool grow = c.grow;
        former->addEventListener("removed", Function::of([&container, grow] {
                                     if (grow) {
                                         container->addChild(named("x"));
                                     } else {
                                         container->removeChildAt(0);
                                     }
                                 }));
        container->addChildAt(d, 3);
        EXPECT_EQ(order(*container), c.expected);
        EXPECT_EQ(d->parent(), container.get());
    }
}

TEST(DisplayObjectContainerTest, ChildMovedElsewhereDuringItsRemovalStaysThere) {
    struct Case {
        const char* moveOn;
        Log expected;  // the child's "removedFromStage" notifications
    };
    // Moved during "removed", it leaves the stage once, through the move; moved
    // during "removedFromStage", it hears that one and the move's own.
    const Case cases[] = {{"removed", {"removedFromStage"}},
                          {"removedFromStage", {"removedFromStage", "removedFromStage"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moveOn);
        auto stage = std::make_shared<Stage>(100, 100);
        auto container = sprite();
        auto elsewhere = sprite();
        stage->addChild(container);
        stage->addChild(elsewhere);
        auto child = named("c");
        container->addChild(child);
        Log log;
        child->addEventListener("removedFromStage", note(log, "removedFromStage"));
        int frames = 0;
        child->addEventListener("enterFrame", Function::of([&frames] { ++frames; }));
        bool moved = false;
        child->addEventListener(c.moveOn, Function::of([&] {
                                    if (moved) return;
                                    moved = true;
                                    elsewhere->addChild(child);
                                }));
        EXPECT_EQ(container->removeChildAt(0), child);
        EXPECT_EQ(child->parent(), elsewhere.get());
        EXPECT_EQ(elsewhere->getChildIndex(child), 0);
        EXPECT_EQ(container->numChildren(), 0);
        EXPECT_EQ(log, c.expected);
        // Still registered on the stage that it is on.
        stage->advanceTime(0.1);
        EXPECT_EQ(frames, 1);
    }
}

TEST(DisplayObjectContainerTest, ChildPlacedElsewhereByTheFormerParentsListenerIsTakenFromThere) {
    auto container = sprite();
    auto former = sprite();
    auto third = sprite();
    auto child = named("c");
    former->addChild(child);
    bool once = false;
    former->addEventListener("removed", Function::of([&] {
                                 if (once) return;
                                 once = true;
                                 third->addChild(child);
                             }));
    container->addChild(child);
    EXPECT_EQ(child->parent(), container.get());
    EXPECT_EQ(order(*container), "c");
    EXPECT_EQ(third->numChildren(), 0);
    EXPECT_EQ(former->numChildren(), 0);
}

TEST(DisplayObjectContainerTest, AddedListenerThatTakesTheChildAwayStopsAddedToStage) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto child = named("c");
    Log log;
    child->addEventListener("addedToStage", note(log, "addedToStage"));
    child->addEventListener("added", Function::of([&child] { child->removeFromParent(); }));
    stage->addChild(child);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_TRUE(log.empty());
}

// Handles: every call takes what every query answers.

TEST(DisplayObjectContainerTest, HitTestThenRemoveRoundTrip) {
    auto stage = std::make_shared<Stage>(200, 200);
    auto group = sprite(50, 0);
    auto other = sprite();
    stage->addChild(group);
    stage->addChild(other);
    group->addChild(named("back"));
    auto front = leaf(10, 10, 5, 5);
    front->setName("front");
    group->addChild(front);
    std::weak_ptr<DisplayObject> watched = front;
    front.reset();  // the tree holds the only reference

    DisplayObject* hit = stage->hitTest(Point(60, 10));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(*hit->name(), "front");
    DisplayObjectContainer* parent = hit->parent();
    EXPECT_EQ(parent->getChildIndex(hit), 1);
    EXPECT_TRUE(stage->contains(hit));
    EXPECT_TRUE(stage->contains(hit->root()));
    EXPECT_EQ(hit->root()->getTransformationMatrix(hit->base())->tx, 50);
    parent->setChildIndex(hit, 0);
    EXPECT_EQ(order(*group), "frontback");
    parent->swapChildren(hit, parent->getChildAt(1));
    EXPECT_EQ(order(*group), "backfront");

    // Removed by its raw pointer, it comes back as its owning handle.
    Child removed = parent->removeChild(hit);
    EXPECT_EQ(removed.get(), hit);
    EXPECT_EQ(hit->parent(), nullptr);
    EXPECT_EQ(order(*group), "back");
    other->addChild(hit);  // kept by its new parent through the raw pointer
    EXPECT_EQ(hit->parent(), other.get());
    EXPECT_EQ(other->getChildAt(0), removed);
    EXPECT_EQ(hit->sharedSelf(), removed);
    EXPECT_EQ(stage->hitTest(Point(10, 10)), hit);
    EXPECT_EQ(stage->hitTest(Point(55, 5)), group->getChildAt(0).get());

    // No reference was left behind on the way.
    other->removeChild(hit);
    removed.reset();
    EXPECT_TRUE(watched.expired());
}

TEST(DisplayObjectContainerTest, ObjectsThatNoSharedPtrOwnsAreRefusedWhereTheyMustBeHeld) {
    const std::string message = "is not owned by a shared_ptr";
    struct Case {
        const char* what;
        void (*call)(DisplayObjectContainer& owned, Sprite& unownedSprite, TestLeaf& unownedLeaf);
    };
    const Case cases[] = {
        {"addChild of an unowned child",
         [](DisplayObjectContainer& owned, Sprite&, TestLeaf& l) { owned.addChild(&l); }},
        {"addChildAt of an unowned child",
         [](DisplayObjectContainer& owned, Sprite&, TestLeaf& l) { owned.addChildAt(&l, 0); }},
        {"addChild to an unowned container", [](DisplayObjectContainer& owned, Sprite& s,
                                                TestLeaf&) { s.addChild(owned.getChildAt(0)); }},
        {"an unowned mask", [](DisplayObjectContainer& owned, Sprite&,
                               TestLeaf& l) { owned.getChildAt(0)->setMask(&l); }},
        {"a broadcast from an unowned container",
         [](DisplayObjectContainer&, Sprite& s, TestLeaf&) { s.broadcastEventWith("ping"); }},
        {"a bubbling event on an unowned object",
         [](DisplayObjectContainer&, Sprite&, TestLeaf& l) { l.dispatchEventWith("ping", true); }},
        {"its own handle", [](DisplayObjectContainer&, Sprite&, TestLeaf& l) { l.sharedSelf(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = abc();
        Sprite unownedSprite;
        TestLeaf unownedLeaf(10, 10);
        Log log;
        owned->addEventListener("removed", note(log, "removed"));
        try {
            c.call(*owned, unownedSprite, unownedLeaf);
            ADD_FAILURE();
        } catch (const velmora::native::IllegalOperationError& e) {
            EXPECT_NE(e.message().find(message), std::string::npos) << e.message();
        }
        EXPECT_EQ(order(*owned), "abc");
        EXPECT_EQ(owned->getChildAt(0)->mask(), nullptr);
        EXPECT_EQ(unownedSprite.numChildren(), 0);
        EXPECT_EQ(unownedLeaf.parent(), nullptr);
        EXPECT_TRUE(log.empty());
    }
    // Calls that only look at an object take an unowned one.
    auto owned = abc();
    TestLeaf unowned(10, 10);
    EXPECT_FALSE(owned->contains(&unowned));
    EXPECT_EQ(owned->getChildIndex(&unowned), -1);
    EXPECT_EQ(owned->removeChild(&unowned), nullptr);
    EXPECT_EQ(unowned.hitTest(Point(5, 5)), &unowned);
    unowned.removeFromParent(true);
}

// Masks: a mask is followed by hit tests, disposal and drawing, as children
// are; no change may let a masked object be reached from its own mask.

TEST(DisplayObjectContainerTest, MaskCyclesThroughChildrenAreRefusedBeforeAnythingChanges) {
    // object lies in holder, both under root; the mask candidates are built per case.
    struct Tree {
        std::shared_ptr<Sprite> root = sprite();
        std::shared_ptr<Sprite> holder = sprite();
        std::shared_ptr<TestLeaf> object = leaf(10, 10);
        std::shared_ptr<Sprite> mask = sprite();
        std::shared_ptr<Sprite> other = sprite();
        Tree() {
            root->addChild(holder);
            holder->addChild(object);
            mask->addChild(leaf(100, 100));
        }
    };
    struct Case {
        const char* what;
        void (*prepare)(Tree&);
        void (*change)(Tree&);
    };
    const Case cases[] = {
        {"mask setter: the mask holds the masked object", [](Tree& t) { t.mask->addChild(t.root); },
         [](Tree& t) { t.object->setMask(t.mask); }},
        {"mask setter: the mask holds an ancestor through a descendant's mask",
         [](Tree& t) {
             auto inner = leaf();
             t.mask->addChild(inner);
             inner->setMask(t.other);
             t.other->addChild(t.root);
         },
         [](Tree& t) { t.object->setMask(t.mask); }},
        {"addChild: the masked object into its mask", [](Tree& t) { t.object->setMask(t.mask); },
         [](Tree& t) { t.mask->addChild(t.object); }},
        {"addChildAt: an ancestor of the masked object into its mask",
         [](Tree& t) { t.object->setMask(t.mask); },
         [](Tree& t) { t.mask->addChildAt(t.holder, 0); }},
        {"addChild: into an object that a descendant's mask holds",
         [](Tree& t) {
             t.mask->addChild(t.other);
             t.object->setMask(t.mask);
         },
         // root holds object, whose mask holds other.
         [](Tree& t) { t.other->addChild(t.root); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        c.prepare(t);
        const auto maskBefore = t.object->mask();
        DisplayObjectContainer* parentBefore = t.object->parent();
        DisplayObjectContainer* holderParentBefore = t.holder->parent();
        DisplayObjectContainer* rootParentBefore = t.root->parent();
        const int maskChildrenBefore = t.mask->numChildren();
        const int otherChildrenBefore = t.other->numChildren();
        Log log;
        for (const auto& watched : {Child(t.object), Child(t.holder), Child(t.root)}) {
            watched->addEventListener("removed", note(log, "removed"));
            watched->addEventListener("added", note(log, "added"));
        }
        try {
            c.change(t);
            ADD_FAILURE();
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(),
                      "An object cannot be masked by itself or by an object that it masks");
        }
        // The part of the change that was refused left nothing behind.
        EXPECT_EQ(t.object->mask(), maskBefore);
        EXPECT_EQ(t.holder->parent(), holderParentBefore);
        EXPECT_EQ(t.mask->numChildren(), maskChildrenBefore);
        EXPECT_EQ(t.other->numChildren(), otherChildrenBefore);
        EXPECT_EQ(t.object->parent(), parentBefore);
        EXPECT_EQ(t.root->parent(), rootParentBefore);
        EXPECT_TRUE(log.empty());
        // The walks that would have recursed without end finish.
        t.root->hitTest(Point(5, 5));
        t.object->hitTest(Point(5, 5));
        t.root->dispose();
        t.object->dispose();
    }
}

TEST(DisplayObjectContainerTest, MasksThatCloseNoCycleStayAllowed) {
    auto root = sprite();
    auto object = sprite();
    auto sibling = leaf(10, 10);
    root->addChild(object);
    root->addChild(sibling);
    object->addChild(leaf(100, 100));
    // A mask among the masked object's own children.
    auto inside = leaf(20, 20);
    object->addChild(inside);
    object->setMask(inside);
    EXPECT_EQ(object->hitTest(Point(10, 10)), object->getChildAt(0).get());
    EXPECT_EQ(object->hitTest(Point(30, 10)), nullptr);
    // One mask shared by two objects, and a mask holding a sibling of the masked object.
    auto shared = sprite();
    shared->addChild(leaf(50, 50));
    object->setMask(shared);
    sibling->setMask(shared);
    auto holdsSibling = sprite();
    holdsSibling->addChild(sibling);
    object->setMask(holdsSibling);
    EXPECT_EQ(object->mask(), holdsSibling);
    EXPECT_EQ(sibling->parent(), holdsSibling.get());
    root->dispose();
}

TEST(DisplayObjectContainerTest, ThrowingRemovedFromStageListenerLetsTheListedReceiversGo) {
    // The removal stops at the throw, and the receivers it listed are let go.
    auto stage = std::make_shared<Stage>(100, 100);
    auto group = sprite();
    auto thrower = leaf();
    auto listener = leaf();
    stage->addChild(group);
    group->addChild(thrower);
    group->addChild(listener);
    thrower->addEventListener("removedFromStage",
                              Function::of([] { throw std::runtime_error("removed"); }));
    Log log;
    listener->addEventListener("removedFromStage", note(log, "listener"));
    EXPECT_THROW(stage->removeChild(group), std::runtime_error);
    EXPECT_EQ(group->parent(), stage.get());
    EXPECT_TRUE(log.empty());
    std::weak_ptr<DisplayObject> watched = listener;
    group->removeChild(listener);
    EXPECT_EQ(log, Log{"listener"});
    listener.reset();
    EXPECT_TRUE(watched.expired());
}

TEST(DisplayObjectContainerTest, RaisingListenersGiveTheirPooledEventBack) {
    using velmora::events::Event;
    struct Case {
        const char* label;
        const char* type;
        std::function<void(Stage&, const Child&)> act;
    };
    const Case cases[] = {
        {"broadcast", "custom",
         [](Stage& stage, const Child&) { stage.broadcastEventWith("custom"); }},
        {"removal from the stage", "removedFromStage",
         [](Stage& stage, const Child& child) { stage.removeChild(child); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto stage = std::make_shared<Stage>(100, 100);
        auto child = leaf();
        stage->addChild(child);
        std::shared_ptr<Event> seen;
        child->addEventListener(c.type, Function::of([&](std::shared_ptr<Event> e) {
                                    seen = e;
                                    throw std::runtime_error("listener");
                                }));
        EXPECT_THROW(c.act(*stage, child), std::runtime_error);
        ASSERT_TRUE(seen);
        // Back in the pool, cleared: the next pooled event is the same one.
        EXPECT_EQ(seen->target(), nullptr);
        auto next = Event::fromPool("probe");
        EXPECT_EQ(next, seen);
        Event::toPool(next);
    }
}

TEST(DisplayObjectContainerTest, ADisposeThatRaisesStopsNoneOfTheOthers) {
    Log log;
    auto container = sprite();
    std::shared_ptr<HookedLeaf> children[3];
    for (int i = 0; i < 3; ++i) {
        children[i] = std::make_shared<HookedLeaf>(log, std::string(1, static_cast<char>('a' + i)));
        container->addChild(children[i]);
    }
    children[1]->onDispose = [] { throw std::runtime_error("first"); };
    children[0]->onDispose = [] { throw std::runtime_error("second"); };
    container->addEventListener("x", Function::of([] {}));
    try {
        container->dispose();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(log, (Log{"dispose c", "dispose b", "dispose a"}));
    // The container's own part ran too.
    EXPECT_FALSE(container->hasEventListener("x"));
    EXPECT_EQ(container->numChildren(), 3);
}

TEST(DisplayObjectContainerTest, AContainerDroppedByUserCodeMidwayIsNotUsedAgain) {
    // The container is reached through a child's raw parent link, and its last
    // owner goes while the operation still walks its children.
    using Drop = std::function<void()>;
    struct Case {
        const char* label;
        // Arranges for drop() to run during act(), which it then calls.
        std::function<void(DisplayObjectContainer&, HookedLeaf& a, HookedLeaf& b, const Drop& drop)>
            act;
        Log expected;
    };
    const Case cases[] = {
        {"removeChildren, by a \"removed\" listener",
         [](DisplayObjectContainer& container, HookedLeaf& a, HookedLeaf&, const Drop& drop) {
             a.addEventListener("removed", Function::of([drop] { drop(); }));
             container.removeChildren(0, -1, true);
         },
         {"dispose a", "dispose b"}},
        {"dispose, by a child's dispose override",
         [](DisplayObjectContainer& container, HookedLeaf&, HookedLeaf& b, const Drop& drop) {
             b.onDispose = drop;
             container.dispose();
         },
         {"dispose b", "dispose a"}},
        {"sortChildren, by the compare function",
         [](DisplayObjectContainer& container, HookedLeaf&, HookedLeaf&, const Drop& drop) {
             container.sortChildren(Function::of([drop]() -> double {
                 drop();
                 return 1;
             }));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Log log;
        auto a = std::make_shared<HookedLeaf>(log, "a");
        auto b = std::make_shared<HookedLeaf>(log, "b");
        // Not made by make_shared: the watch below must not keep its memory.
        std::shared_ptr<DisplayObjectContainer> owner(new Sprite());
        owner->addChild(a);
        owner->addChild(b);
        const std::weak_ptr<DisplayObjectContainer> watched = owner;
        c.act(*a->parent(), *a, *b, [&owner] { owner.reset(); });
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(a->parent(), nullptr);
        EXPECT_EQ(b->parent(), nullptr);
        EXPECT_EQ(log, c.expected);
    }
}

// Calls work where the nesting guard can nest no further: nested through it
// until no stack segment can be had (with the address space limited).
void atTheNestingLimit(const std::function<void()>& work) {
    if (!velmora::native::system::NestingGuard::nest([&work] { atTheNestingLimit(work); })) work();
}

// Runs work in a forked child on a thread of its own with an 8 MiB stack
// (mapped before work limits the address space, and segments as large as it
// cannot be had with less to spare) and expects the child to exit with 0.
// The thread allocates from the main heap: one of its own would reserve
// address space ahead, which the limit would not count.
void expectInLimitedChild(const std::function<int()>& work) {
    const auto run = [&work] {
        mallopt(M_ARENA_MAX, 1);
        int result = 1;
        onThreadWithStack(std::size_t{8} << 20, [&] { result = work(); });
        return result;
    };
    EXPECT_EXIT(_exit(run()), ::testing::ExitedWithCode(0), "");
}

// A sprite that records its index when it goes, negated when its parent
// link still stood then.
class RecordingSprite : public Sprite {
public:
    RecordingSprite(int index, std::vector<int>& order) : mIndex(index), mOrder(order) {}
    ~RecordingSprite() override { mOrder.push_back(parent() == nullptr ? mIndex : -1 - mIndex); }

private:
    int mIndex;
    std::vector<int>& mOrder;
};

TEST(DisplayObjectContainerTest, AReleaseThatCannotNestPutsItsChildrenOffInOrderWithoutMemory) {
    // Released where no segment can be had, a container's children are put
    // off: they go after it, first to last, with their parent links null, and
    // putting them off takes no memory (400,000 of them would need over 6 MiB
    // listed beside them; 4 MiB are to spare).
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the address space cannot be limited under ASan";
    struct Case {
        const char* label;
        int width;
    };
    const Case cases[] = {{"three children", 3}, {"400,000 children", 400000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expectInLimitedChild([&c] {
            std::vector<int> order;
            order.reserve(static_cast<std::size_t>(c.width) + 1);
            auto container = std::make_shared<RecordingSprite>(c.width, order);
            for (int i = 0; i < c.width; ++i)
                container->addChild(std::make_shared<RecordingSprite>(i, order));
            // The container first, then its children in order.
            std::vector<int> expected{c.width};
            for (int i = 0; i < c.width; ++i)
                expected.push_back(i);
            limitAddressSpace(std::size_t{4} << 20);
            atTheNestingLimit([&container] { container.reset(); });
            return order == expected ? 0 : 1;
        });
    }
}

TEST(DisplayObjectContainerTest, AThreeDMarkTooDeepToWalkChangesNothing) {
    // Where the walk that marks a subtree 3D (or unmarks it) cannot nest, the
    // change that needs it is refused whole: the child keeps its parent, index,
    // stage and mark, and hears no event.
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the address space cannot be limited under ASan";
    struct Case {
        const char* label;
        bool homeIs3D;
        // Changes the subject's place; home is its parent, elsewhere another
        // container on the stage (a 3D sprite when home is not).
        std::function<void(DisplayObjectContainer& home, DisplayObjectContainer& elsewhere,
                           const std::shared_ptr<Sprite>& subject)>
            act;
    };
    const Case cases[] = {
        {"added to a 3D sprite", false,
         [](DisplayObjectContainer&, DisplayObjectContainer& elsewhere,
            const std::shared_ptr<Sprite>& subject) { elsewhere.addChild(subject); }},
        {"added at an index to a sprite in a 3D sprite", false,
         [](DisplayObjectContainer&, DisplayObjectContainer& elsewhere,
            const std::shared_ptr<Sprite>& subject) {
             std::dynamic_pointer_cast<Sprite>(elsewhere.getChildAt(0))->addChildAt(subject, 0);
         }},
        {"moved out of a 3D sprite", true,
         [](DisplayObjectContainer&, DisplayObjectContainer& elsewhere,
            const std::shared_ptr<Sprite>& subject) { elsewhere.addChild(subject); }},
        {"removed from a 3D sprite", true,
         [](DisplayObjectContainer& home, DisplayObjectContainer&,
            const std::shared_ptr<Sprite>& subject) { home.removeChild(subject); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expectInLimitedChild([&c] {
            auto stage = std::make_shared<Stage>(100, 100);
            std::shared_ptr<DisplayObjectContainer> home = std::make_shared<Sprite>();
            std::shared_ptr<DisplayObjectContainer> elsewhere = std::make_shared<Sprite>();
            (c.homeIs3D ? home : elsewhere) = std::make_shared<Sprite3D>();
            elsewhere->addChild(std::make_shared<Sprite>());
            stage->addChild(home);
            stage->addChild(elsewhere);
            const auto subject = std::make_shared<Sprite>();
            const auto inner = std::make_shared<Sprite>();
            subject->addChild(inner);
            inner->addChild(quadAt(0, 0, 1, 1, 0xFF0000));
            home->addChild(std::make_shared<Sprite>());
            home->addChild(subject);
            home->addChild(std::make_shared<Sprite>());
            Log log;
            for (const char* type :
                 {velmora::events::Event::ADDED, velmora::events::Event::ADDED_TO_STAGE,
                  velmora::events::Event::REMOVED, velmora::events::Event::REMOVED_FROM_STAGE})
                subject->addEventListener(type, note(log, type));
            log.reserve(8);
            limitAddressSpace(std::size_t{4} << 20);
            std::string message;
            atTheNestingLimit([&] {
                try {
                    c.act(*home, *elsewhere, subject);
                } catch (const velmora::native::Error& error) {
                    message = error.what();
                }
            });
            const bool refused = message.find("Cannot mark a display tree as 3D") == 0;
            const bool inPlace = subject->parent() == home.get() &&
                                 home->getChildIndex(subject) == 1 &&
                                 subject->stage() == stage.get();
            const bool marks = subject->is3D() == c.homeIs3D && inner->is3D() == c.homeIs3D;
            return refused && inPlace && marks && log.empty() ? 0 : 1;
        });
    }
}

}  // namespace
