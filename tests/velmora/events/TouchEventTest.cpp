/*
 * Checks how a touch event selects touches from the list it was given and how it walks bubble
 * chains. The fixture puts five touches on a small tree and shares one list with the event, so
 * tests can change the list or a touch's phase and see the event follow. The delivery tests attach
 * a recorder to the tree, dispatch along the chains of several touches and compare the passes, one
 * per event object. An entry such as "g<a 1:began" means that g was called while a was the target,
 * with touch 1 found on g.
 */
#include "velmora/events/TouchEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "velmora/events/Touch.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchTestSupport.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/ui/Mouse.h"

namespace {

using touchtest::Deliveries;
using touchtest::TouchTree;
using velmora::events::Touch;
using velmora::events::TouchEvent;
using velmora::events::TouchPhase;

using Passes = std::vector<std::vector<std::string>>;

// A null target is allowed and makes a touch that belongs to no object.
std::shared_ptr<Touch> touchOn(int id,
                               const std::shared_ptr<velmora::display::DisplayObject>& target,
                               const char* phase, double timestamp = 0) {
    auto touch = std::make_shared<Touch>(id);
    touch->setPhase(phase);
    touch->setTimestamp(timestamp);
    touch->setTarget(target);
    return touch;
}

// The list is returned by shared reference and the event keeps that same list, so entries added or
// cleared later are seen by the event.
velmora::native::Value::ArrayRef listOf(std::initializer_list<std::shared_ptr<Touch>> touches) {
    auto list = std::make_shared<velmora::native::Value::Array>();
    for (const auto& touch : touches)
        list->emplace_back(touch);
    return list;
}

// Keeps the order of the vector, so comparing ids checks the order of the touches too.
std::vector<int> ids(const TouchEvent::TouchVector& touches) {
    std::vector<int> result;
    for (const auto& touch : touches)
        result.push_back(touch->id());
    return result;
}

// Members are initialised in the order they are declared: the touches need the tree, the list
// needs the touches and the event needs the list. Each test gets its own fixture, so a phase
// changed in one does not reach another.
struct TouchEventTest : ::testing::Test {
    TouchTree tree;
    // 1 on a (began), 2 on b (moved), 3 on a (ended), 4 hovering on c, 5 without target.
    std::shared_ptr<Touch> t1 = touchOn(1, tree.a, TouchPhase::BEGAN, 0.5);
    // The latest timestamp sits on the second touch, neither first nor last, so reading 1.25 back
    // shows that the maximum is taken.
    std::shared_ptr<Touch> t2 = touchOn(2, tree.b, TouchPhase::MOVED, 1.25);
    std::shared_ptr<Touch> t3 = touchOn(3, tree.a, TouchPhase::ENDED, 1.0);
    std::shared_ptr<Touch> t4 = touchOn(4, tree.c, TouchPhase::HOVER);
    std::shared_ptr<Touch> t5 = touchOn(5, nullptr, TouchPhase::BEGAN);
    velmora::native::Value::ArrayRef list = listOf({t1, t2, t3, t4, t5});
    std::shared_ptr<TouchEvent> event =
        std::make_shared<TouchEvent>(TouchEvent::TOUCH, list, true, false);
};

TEST_F(TouchEventTest, ConstructionTakesTheLatestTimestampAndTheKeyFlags) {
    // With no touches there is no maximum, and the timestamp is -1.
    EXPECT_EQ(std::make_shared<TouchEvent>("touch", listOf({}))->timestamp(), -1);
    EXPECT_EQ(event->timestamp(), 1.25);
    EXPECT_TRUE(event->shiftKey());
    EXPECT_FALSE(event->ctrlKey());
    EXPECT_TRUE(event->bubbles());
    EXPECT_EQ(event->type(), "touch");
    EXPECT_EQ(event->data().asArray(), list);
    EXPECT_EQ(event->target(), nullptr);
    // The arguments after the list are shift, control and bubbles, in that order.
    auto ctrl = std::make_shared<TouchEvent>("touch", list, false, true, false);
    EXPECT_FALSE(ctrl->shiftKey());
    EXPECT_TRUE(ctrl->ctrlKey());
    EXPECT_FALSE(ctrl->bubbles());

    try {
        TouchEvent broken("touch", nullptr);
        FAIL() << "expected the null-reference error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }
}

TEST_F(TouchEventTest, SelectionsByTargetPhaseAndId) {
    struct Case {
        const velmora::display::DisplayObject* target;
        velmora::native::NullableString phase;
        std::vector<int> touches;
    };
    // A touch counts for its own target and for that target's ancestors: g gets 1, 2 and 3 from a
    // and b. Results keep the order of the list. A null target selects nothing, not even touch 5,
    // whose own target is null.
    const Case cases[] = {
        {tree.a.get(), std::nullopt, {1, 3}},
        {tree.a.get(), "ended", {3}},
        {tree.g.get(), std::nullopt, {1, 2, 3}},
        {tree.stage.get(), "moved", {2}},
        {tree.stage.get(), std::nullopt, {1, 2, 3, 4}},  // 5 touches nothing
        {tree.c.get(), "began", {}},
        {nullptr, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(touchtest::nameOf(c.target) + " " + c.phase.value_or("null"));
        EXPECT_EQ(ids(event->getTouches(c.target, c.phase)), c.touches);
    }

    // A given vector is appended to and returned.
    TouchEvent::TouchVector result{t5, t4};
    // The addresses are compared to show that the caller's own vector comes back. What it held
    // stays in front: 5 and 4, then the matches 1 and 3.
    EXPECT_EQ(&event->getTouches(tree.a.get(), std::nullopt, result), &result);
    EXPECT_EQ(ids(result), (std::vector<int>{5, 4, 1, 3}));

    // Without a phase or an id the first match in list order wins, so t1 comes before t3.
    EXPECT_EQ(event->getTouch(tree.a.get()), t1);
    EXPECT_EQ(event->getTouch(tree.a.get(), std::nullopt, 3), t3);
    // Target, phase and id must all match: touch 2 is in the list, but on b.
    EXPECT_EQ(event->getTouch(tree.a.get(), std::nullopt, 2), nullptr);
    EXPECT_EQ(event->getTouch(tree.g.get(), "moved"), t2);
    EXPECT_EQ(event->getTouch(tree.b.get(), "began"), nullptr);
    EXPECT_EQ(event->getTouch(tree.g.get(), "ended", 1), nullptr);

    // interactsWith: a touch in any phase but "ended", hovering included.
    EXPECT_TRUE(event->interactsWith(tree.a.get()));
    EXPECT_TRUE(event->interactsWith(tree.c.get()));
    // The event reads the phase when asked. With touch 1 ended as well as touch 3, nothing active
    // is left on a.
    t1->setPhase(TouchPhase::ENDED);
    EXPECT_FALSE(event->interactsWith(tree.a.get()));
    auto lone = std::make_shared<velmora::display::Quad>(5, 5);
    EXPECT_FALSE(event->interactsWith(lone.get()));
}

TEST_F(TouchEventTest, SelectionsSeeTheLiveListAndTouchesIsACopy) {
    auto copy = event->touches();
    EXPECT_EQ(ids(copy), (std::vector<int>{1, 2, 3, 4, 5}));
    copy.clear();
    EXPECT_EQ(event->touches().size(), 5u);

    // Entries added to the list later count; ones that are not touches are passed over.
    list->emplace_back(touchOn(6, tree.c, TouchPhase::BEGAN));
    list->emplace_back(42);
    list->emplace_back(nullptr);
    EXPECT_EQ(ids(event->getTouches(tree.c.get())), (std::vector<int>{4, 6}));
    EXPECT_EQ(ids(event->touches()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    list->clear();
    EXPECT_EQ(event->getTouch(tree.a.get()), nullptr);
}

TEST_F(TouchEventTest, DispatchVisitsEachObjectOncePerEvent) {
    Deliveries deliveries;
    deliveries.listenTo(tree.all());
    // One event walks four chains. The first reaches a, g and stage, the second adds only b and
    // the third only c. Each object hears about every touch on it, so a also reports touch 3,
    // whose own chain is not dispatched here.
    event->dispatch(t1->bubbleChain());
    event->dispatch(t2->bubbleChain());
    event->dispatch(t4->bubbleChain());
    event->dispatch(t5->bubbleChain());  // empty: nothing
    EXPECT_EQ(deliveries.take(),
              (Passes{{"a<a 1:began 3:ended", "g<a 1:began 2:moved 3:ended",
                       "stage<a 1:began 2:moved 3:ended 4:hover", "b<b 2:moved", "c<c 4:hover"}}));
    EXPECT_EQ(event->target(), nullptr);  // put back after each chain

    // A target set before a dispatch is put back too.
    auto other = std::make_shared<TouchEvent>(TouchEvent::TOUCH, list);
    other->setTarget(tree.c.get());
    other->dispatch(t2->bubbleChain());
    EXPECT_EQ(other->target(), tree.c.get());

    // Without bubbling only the first object hears it.
    auto flat = std::make_shared<TouchEvent>(TouchEvent::TOUCH, list, false, false, false);
    // The chain is a, g, stage, but the walk ends after a. The recorder returns two passes because
    // two event objects were dispatched.
    flat->dispatch(t1->bubbleChain());
    EXPECT_EQ(deliveries.take(), (Passes{{"b<b 2:moved", "g<b 1:began 2:moved 3:ended",
                                          "stage<b 1:began 2:moved 3:ended 4:hover"},
                                         {"a<a 1:began 3:ended"}}));
}

TEST_F(TouchEventTest, StopsEndTheWalkAndStayForLaterChains) {
    struct Case {
        bool immediate;
        Passes expected;
    };
    const Case cases[] = {
        // a's second listener still runs; g and stage do not; on b's chain,
        // b stops the walk at once (the flag stays set).
        {false, {{"a<a 1:began 3:ended", "a second", "b<b 2:moved"}}},
        {true, {{"a<a 1:began 3:ended", "b<b 2:moved"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.immediate);
        // Each case needs its own tree, or the stopping listener of the first case would still be
        // on a in the second.
        TouchTree fresh;
        auto a = touchOn(1, fresh.a, TouchPhase::BEGAN);
        auto b = touchOn(2, fresh.b, TouchPhase::MOVED);
        auto e3 = touchOn(3, fresh.a, TouchPhase::ENDED);
        auto e = std::make_shared<TouchEvent>(TouchEvent::TOUCH, listOf({a, b, e3}));
        Deliveries deliveries;
        // The recorder is attached before the stopping listener: after an immediate stop the later
        // listeners on a do not run, and a's delivery would go unrecorded.
        deliveries.listenTo(fresh.all());
        fresh.a->addEventListener(
            TouchEvent::TOUCH, velmora::native::Function::of(
                                   [&, immediate = c.immediate](std::shared_ptr<TouchEvent> event) {
                                       if (immediate) {
                                           event->stopImmediatePropagation();
                                       } else {
                                           event->stopPropagation();
                                       }
                                   }));
        fresh.a->addEventListener(TouchEvent::TOUCH, velmora::native::Function::of([&] {
                                      // Appends to the pass that the recorder has already opened;
                                      // with no pass there, back() would be undefined.
                                      deliveries.passes.back().push_back("a second");
                                  }));
        e->dispatch(a->bubbleChain());
        e->dispatch(b->bubbleChain());
        EXPECT_EQ(deliveries.take(), c.expected);
    }
}

TEST_F(TouchEventTest, HandCursorFollowsTheTouchesOfItsObject) {
    tree.g->setUseHandCursor(true);
    // The cursor is static state, so it starts from a known value.
    velmora::native::ui::Mouse::setCursor("auto");
    auto down = std::make_shared<TouchEvent>(TouchEvent::TOUCH, listOf({t1}));
    down->dispatch(t1->bubbleChain());  // bubbles up to g from a
    EXPECT_EQ(velmora::native::ui::Mouse::cursor(), "button");
    t1->setPhase(TouchPhase::ENDED);
    // A second event is needed because an event visits an object only once; dispatching the first
    // one again would not reach g.
    auto up = std::make_shared<TouchEvent>(TouchEvent::TOUCH, listOf({t1}));
    up->dispatch(t1->bubbleChain());
    EXPECT_EQ(velmora::native::ui::Mouse::cursor(), "auto");
}

}  // namespace
