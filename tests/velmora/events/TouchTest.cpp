/*
 * Checks a Touch by itself, fed through its setters instead of by real input. The position setters
 * keep the former value as the previous one, and the location and movement getters convert the
 * pair into the space of a given object. Setting a target records its chain of ancestors, which
 * then decides what the touch is touching and who receives its events. Each test builds its own
 * touch and tree, so they can run in any order.
 */
#include "velmora/events/Touch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchTestSupport.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/geom/Point.h"

namespace {

using touchtest::Deliveries;
using touchtest::DisplayObject;
using touchtest::TouchTree;
using velmora::events::Touch;
using velmora::events::TouchEvent;
using velmora::events::TouchPhase;
using velmora::native::geom::Point;

// Keeps the chain's order, from the target up to the root, so the expected lists also check the
// order in which events travel.
std::vector<std::string> names(const Touch::BubbleChain& chain) {
    std::vector<std::string> result;
    for (const auto& element : chain)
        result.push_back(touchtest::nameOf(element.get()));
    return result;
}

TEST(TouchTest, NewTouchAndItsFirstUpdates) {
    Touch touch(1);
    EXPECT_EQ(touch.toString(), "Touch 1: globalX=NaN, globalY=NaN, phase=hover");
    EXPECT_EQ(touch.phase(), TouchPhase::HOVER);
    EXPECT_EQ(touch.target(), nullptr);
    EXPECT_TRUE(touch.bubbleChain().empty());
    EXPECT_EQ(touch.pressure(), 1.0);
    EXPECT_EQ(touch.width(), 1.0);
    EXPECT_EQ(touch.height(), 1.0);
    EXPECT_EQ(touch.tapCount(), 0);
    EXPECT_FALSE(touch.cancelled());
    // NaN equals nothing, itself included, so the unset time can't be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(touch.timestamp()));

    TouchTree tree;
    touch.setGlobalX(10);
    touch.setGlobalY(20);
    EXPECT_EQ(touch.previousGlobalX(), 10);  // the first update is its own previous position
    EXPECT_EQ(touch.previousGlobalY(), 20);
    auto movement = touch.getMovement(tree.stage.get());
    EXPECT_EQ(movement->x, 0);
    EXPECT_EQ(movement->y, 0);
    touch.setGlobalX(15);
    touch.setGlobalY(20);
    EXPECT_EQ(touch.previousGlobalX(), 10);
    // The point passed in is overwritten and holds the new difference: 15 − 10 = 5 across, 20 − 20
    // = 0 down.
    touch.getMovement(tree.stage.get(), movement);
    EXPECT_EQ(movement->x, 5);
    EXPECT_EQ(movement->y, 0);

    touch.setGlobalX(100);
    touch.setGlobalY(50.5);
    touch.setPhase(TouchPhase::BEGAN);
    EXPECT_EQ(touch.toString(), "Touch 1: globalX=100, globalY=50.5, phase=began");
}

TEST(TouchTest, LocationAndMovementInAnotherObjectsSpace) {
    // g at (100, 100), scaled by 2 and turned a quarter: its x axis points down the stage.
    TouchTree tree;
    tree.g->setScaleX(2);
    tree.g->setScaleY(2);
    tree.g->setRotation(std::numbers::pi / 2);
    Touch touch(0);
    touch.setGlobalX(100);
    touch.setGlobalY(120);
    // The second pair of updates turns (100, 120) into the previous position. From g's origin the
    // touch is now at (10, 40) on the stage, before at (0, 20).
    touch.setGlobalX(110);
    touch.setGlobalY(140);

    auto result = std::make_shared<Point>();
    EXPECT_EQ(touch.getLocation(tree.g.get(), result), result);
    EXPECT_NEAR(result->x, 20, 1e-12);  // 40 down the stage is 20 along g's x
    EXPECT_NEAR(result->y, -5, 1e-12);  // 10 right on the stage is −5 along g's y
    touch.getPreviousLocation(tree.g.get(), result);
    EXPECT_NEAR(result->x, 10, 1e-12);
    EXPECT_NEAR(result->y, 0, 1e-12);
    // The difference of the two converted points, (20, −5) − (10, 0), so g's own position cancels
    // out and only its turn and scale count.
    auto movement = touch.getMovement(tree.g.get());
    EXPECT_NEAR(movement->x, 10, 1e-12);
    EXPECT_NEAR(movement->y, -5, 1e-12);
    EXPECT_NE(touch.getLocation(tree.g.get()), touch.getLocation(tree.g.get()));  // new points

    // Default arguments don't apply through a member pointer, so the result is passed as null too;
    // the null space is what raises the error.
    for (auto call : {&Touch::getLocation, &Touch::getPreviousLocation, &Touch::getMovement}) {
        try {
            (touch.*call)(nullptr, nullptr);
            ADD_FAILURE() << "expected the null-reference error";
        } catch (const velmora::native::TypeError& e) {
            EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
        }
    }
}

TEST(TouchTest, BubbleChainIsASnapshotTakenWhenTheTargetChanges) {
    TouchTree tree;
    auto touch = std::make_shared<Touch>(0);
    touch->setTarget(tree.a);
    EXPECT_EQ(names(touch->bubbleChain()), (std::vector<std::string>{"a", "g", "stage"}));
    Touch::BubbleChain copy = touch->bubbleChain();

    // Moving the target elsewhere leaves the chain; setting it again too.
    tree.stage->addChild(tree.a);
    touch->setTarget(tree.a);
    EXPECT_EQ(names(touch->bubbleChain()), (std::vector<std::string>{"a", "g", "stage"}));
    // Answered from the recorded chain, not from present parents: g still counts although a has
    // left it.
    EXPECT_TRUE(touch->isTouching(tree.g.get()));
    EXPECT_FALSE(touch->isTouching(tree.b.get()));

    // A clone builds its chain from the target's present ancestors.
    auto clone = touch->clone();
    EXPECT_EQ(names(clone->bubbleChain()), (std::vector<std::string>{"a", "stage"}));

    // The recorded chain still carries events, former parent included.
    Deliveries deliveries;
    // The listeners hold a plain pointer to the log, so it must outlive every dispatch to the
    // tree.
    deliveries.listenTo(tree.all());
    auto list = std::make_shared<velmora::native::Value::Array>(1, velmora::native::Value(touch));
    touch->dispatchEvent(std::make_shared<TouchEvent>(TouchEvent::TOUCH, list));
    EXPECT_EQ(
        deliveries.take(),
        (std::vector<std::vector<std::string>>{{"a<a 0:hover", "g<a 0:hover", "stage<a 0:hover"}}));

    touch->setTarget(tree.c);
    EXPECT_EQ(names(touch->bubbleChain()), (std::vector<std::string>{"c", "stage"}));
    EXPECT_EQ(names(copy), (std::vector<std::string>{"a", "g", "stage"}));
    // The copy is a separate vector; emptying it leaves the touch's own chain of c and stage.
    copy.clear();
    EXPECT_EQ(touch->bubbleChain().size(), 2u);

    touch->setTarget(nullptr);
    EXPECT_TRUE(touch->bubbleChain().empty());
    for (DisplayObject* object : tree.all())
        EXPECT_FALSE(touch->isTouching(object));
    touch->dispatchEvent(std::make_shared<TouchEvent>(TouchEvent::TOUCH, list));
    EXPECT_TRUE(deliveries.take().empty());
}

// Each value set here differs from that of a new touch, so a field the clone forgets shows up.
TEST(TouchTest, CloneCopiesEveryField) {
    TouchTree tree;
    Touch touch(7);
    touch.setGlobalX(1);
    touch.setGlobalY(2);
    touch.setGlobalX(3);
    touch.setGlobalY(4);
    touch.setPhase(TouchPhase::MOVED);
    touch.setTapCount(2);
    touch.setTimestamp(0.5);
    touch.setPressure(0.25);
    touch.setWidth(3);
    touch.setHeight(4);
    touch.setCancelled(true);
    touch.setTarget(tree.b);
    auto clone = touch.clone();
    EXPECT_EQ(clone->id(), 7);
    EXPECT_EQ(clone->globalX(), 3);
    EXPECT_EQ(clone->globalY(), 4);
    // Previous positions must be copied as such: passing 3 once through the setter of a new touch
    // would give 3 here, not 1.
    EXPECT_EQ(clone->previousGlobalX(), 1);
    EXPECT_EQ(clone->previousGlobalY(), 2);
    EXPECT_EQ(clone->phase(), TouchPhase::MOVED);
    EXPECT_EQ(clone->tapCount(), 2);
    EXPECT_EQ(clone->timestamp(), 0.5);
    EXPECT_EQ(clone->pressure(), 0.25);
    EXPECT_EQ(clone->width(), 3);
    EXPECT_EQ(clone->height(), 4);
    EXPECT_TRUE(clone->cancelled());
    EXPECT_EQ(clone->target(), tree.b);
}

}  // namespace
