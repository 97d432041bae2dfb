/*
 * Checks the event pool, the stop flags, the text form and the data that the keyboard, enter-frame
 * and resize events carry. The events are built directly and need no display tree or stage. The
 * pool is reached through static calls and so is shared between tests: a test that puts events in
 * takes as many out again, because a leftover would be handed to the next test in place of the one
 * it expects. The value checks lean on the getters reading the event's data at each call, so a
 * changed data value shows at once.
 */
#include "velmora/events/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "velmora/events/EnterFrameEvent.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/ResizeEvent.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/geom/Point.h"

namespace {

using velmora::events::EnterFrameEvent;
using velmora::events::Event;
using velmora::events::EventDispatcher;
using velmora::events::KeyboardEvent;
using velmora::events::ResizeEvent;

TEST(EventTest, PoolHandsOutTheLastEventBackFirstAsNew) {
    auto fresh = Event::fromPool("ready", true, 7);
    EXPECT_EQ(fresh->type(), "ready");
    EXPECT_TRUE(fresh->bubbles());
    EXPECT_EQ(fresh->data().toInt(), 7);

    auto d = std::make_shared<EventDispatcher>();
    auto a = std::make_shared<Event>("a", true, "data a");
    auto b = std::make_shared<Event>("b");
    // Both targets are set here so that the null checks after toPool show a real change.
    a->setTarget(d.get());
    a->setCurrentTarget(d.get());
    a->stopImmediatePropagation();
    Event::toPool(a);
    EXPECT_EQ(a->target(), nullptr);
    EXPECT_EQ(a->currentTarget(), nullptr);
    EXPECT_TRUE(a->data().isNull());
    EXPECT_TRUE(a->stopsPropagation());  // left for fromPool to clear
    Event::toPool(b);

    // b went in last and comes out first, then a. The test holds both, so no new event can have
    // their address and equal pointers mean the same object.
    EXPECT_EQ(Event::fromPool("added"), b);
    auto again = Event::fromPool("added");
    ASSERT_EQ(again, a);
    EXPECT_EQ(again->type(), "added");
    EXPECT_FALSE(again->bubbles());
    EXPECT_TRUE(again->data().isNull());
    EXPECT_EQ(again->target(), nullptr);
    EXPECT_FALSE(again->stopsPropagation());
    EXPECT_FALSE(again->stopsImmediatePropagation());
    EXPECT_NE(Event::fromPool("empty"), a);  // the pool is empty again
}

TEST(EventTest, ToPoolRefusesNullAndLeavesThePoolAsItWas) {
    auto a = std::make_shared<Event>("a");
    Event::toPool(a);
    // The refusal has to come before the pool changes: afterwards a is the next event out, and the
    // one after it is a different object.
    try {
        Event::toPool(nullptr);
        FAIL() << "expected the null-reference error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }
    EXPECT_EQ(Event::fromPool("x"), a);
    EXPECT_NE(Event::fromPool("x"), a);
}

TEST(EventTest, ImmediateStopImpliesStopButNotTheOtherWayRound) {
    Event plain("x");
    plain.stopPropagation();
    EXPECT_TRUE(plain.stopsPropagation());
    EXPECT_FALSE(plain.stopsImmediatePropagation());
    Event immediate("x");
    immediate.stopImmediatePropagation();
    EXPECT_TRUE(immediate.stopsPropagation());
    EXPECT_TRUE(immediate.stopsImmediatePropagation());
}

TEST(EventTest, ToStringNamesClassTypeAndBubbles) {
    struct Case {
        std::shared_ptr<Event> event;
        std::string text;
    };
    const Case cases[] = {
        {std::make_shared<Event>("added", true), "[Event type=\"added\" bubbles=true]"},
        {std::make_shared<EnterFrameEvent>("enterFrame", 0.5),
         "[EnterFrameEvent type=\"enterFrame\" bubbles=false]"},
        {std::make_shared<KeyboardEvent>("keyDown"),
         "[KeyboardEvent type=\"keyDown\" bubbles=false]"},
        {std::make_shared<ResizeEvent>("resize", 1, 2, true),
         "[ResizeEvent type=\"resize\" bubbles=true]"},
        // A type that looks like a placeholder is shown as it is.
        {std::make_shared<Event>("{2}"), "[Event type=\"{2}\" bubbles=false]"},
        {std::make_shared<Event>(""), "[Event type=\"\" bubbles=false]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.event->toString(), c.text);
    }
}

TEST(EventTest, KeyboardEventTakesControlBeforeAltAndCarriesTheKeyCode) {
    struct Case {
        bool ctrl, alt, shift;
    };
    // Control and alt differ in both cases, so swapping the two arguments would fail the checks
    // below.
    for (auto [ctrl, alt, shift] : {Case{true, false, false}, Case{false, true, true}}) {
        KeyboardEvent e(KeyboardEvent::KEY_DOWN, 97, 65, 3, ctrl, alt, shift);
        EXPECT_EQ(e.charCode(), 97u);
        EXPECT_EQ(e.keyCode(), 65u);
        EXPECT_EQ(e.keyLocation(), 3u);
        EXPECT_EQ(e.ctrlKey(), ctrl);
        EXPECT_EQ(e.altKey(), alt);
        EXPECT_EQ(e.shiftKey(), shift);
        // The data is the key code 65, not the character code 97.
        EXPECT_EQ(e.data().toNumber(), 65);
        EXPECT_FALSE(e.bubbles());
        EXPECT_FALSE(e.isDefaultPrevented());
        e.preventDefault();
        EXPECT_TRUE(e.isDefaultPrevented());
    }
    // The largest key codes stay unsigned.
    KeyboardEvent big(KeyboardEvent::KEY_UP, 0, 4294967295u);
    EXPECT_EQ(big.data().toNumber(), 4294967295.0);
}

TEST(EventTest, EnterFramePassedTimeIsTheDataReadAsANumber) {
    EnterFrameEvent e(EnterFrameEvent::ENTER_FRAME, 0.25);
    EXPECT_EQ(e.passedTime(), 0.25);
    struct Case {
        velmora::native::Value data;
        double passedTime;
    };
    // Only a number gives a time. The string "0.5" is not parsed, and null and true count as 0.
    for (const auto& c : {Case{2, 2.0}, Case{"0.5", 0.0}, Case{nullptr, 0.0}, Case{true, 0.0}}) {
        e.reset("enterFrame", false, c.data);
        EXPECT_EQ(e.passedTime(), c.passedTime) << c.data.toString();
    }
}

TEST(EventTest, ResizeEventCarriesItsSizeAsAPoint) {
    ResizeEvent e(ResizeEvent::RESIZE, 1024, 768);
    EXPECT_EQ(e.width(), 1024);
    EXPECT_EQ(e.height(), 768);
    auto point = e.data().as<velmora::native::geom::Point>();
    ASSERT_TRUE(point);
    EXPECT_EQ(point->x, 1024);
    EXPECT_EQ(point->y, 768);
    EXPECT_FALSE(e.bubbles());

    // 4294967297 is 2^32 + 1, so its low 32 bits leave 1, while -2.9 loses its fraction and
    // becomes -2.
    e.setData(std::make_shared<velmora::native::geom::Point>(-2.9, 4294967297.0));
    EXPECT_EQ(e.width(), -2);  // truncated toward zero
    EXPECT_EQ(e.height(), 1);  // wrapped as the host's int
    // A string is no Point, so the getters raise an error instead of reporting a size of 0.
    e.setData("1024x768");
    EXPECT_THROW(e.width(), velmora::native::TypeError);
    EXPECT_THROW(e.height(), velmora::native::TypeError);
}

}  // namespace
