/*
 * Pins down the stage as the root of the display tree: which properties it refuses, how it answers
 * hit tests, where its camera sits and how it hands out "enterFrame". Most of the tests concern
 * the stage's list of frame receivers, which an object belongs to while it both listens for that
 * event and is on that stage; they add, move, remove and throw from inside listeners, then call
 * advanceTime() and compare the log or a counter. The last tests use a headless Velmora instance
 * and let drawings and hit tests dispose, release or nest what is running.
 */
#include "velmora/display/Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/TestLeaf.h"
#include "velmora/events/EnterFrameEvent.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"

namespace {

using displaytest::leaf;
using displaytest::Log;
using displaytest::note;
using displaytest::sprite;
using displaytest::TestLeaf;
using velmora::core::Velmora;
using velmora::display::DisplayObject;
using velmora::display::Stage;
using velmora::events::Event;
using velmora::native::Function;
using velmora::native::geom::Point;

TEST(StageTest, RefusesToBePlacedResizedOrFiltered) {
    struct Case {
        const char* what;
        // A plain function pointer suffices, since the lambdas in the table capture nothing.
        void (*call)(Stage&);
        const char* message;
    };
    // The current value is refused as well.
    const Case cases[] = {
        {"width", [](Stage& s) { s.setWidth(320); }, "Cannot set width of stage"},
        {"height", [](Stage& s) { s.setHeight(1); }, "Cannot set height of stage"},
        {"x", [](Stage& s) { s.setX(0); }, "Cannot set x-coordinate of stage"},
        {"y", [](Stage& s) { s.setY(5); }, "Cannot set y-coordinate of stage"},
        {"scaleX", [](Stage& s) { s.setScaleX(1); }, "Cannot scale stage"},
        {"scaleY", [](Stage& s) { s.setScaleY(2); }, "Cannot scale stage"},
        {"rotation", [](Stage& s) { s.setRotation(0.5); }, "Cannot rotate stage"},
        {"skewX", [](Stage& s) { s.setSkewX(0); }, "Cannot skew stage"},
        {"skewY", [](Stage& s) { s.setSkewY(0.1); }, "Cannot skew stage"},
        {"filter", [](Stage& s) { s.setFilter(nullptr); },
         "Cannot add filter to stage. Add it to 'root' instead!"},
    };
    for (const auto& c : cases) {
        // A new stage for each case, so that a change slipping through in one cannot disturb the
        // next.
        auto stage = std::make_shared<Stage>(320, 480);
        try {
            c.call(*stage);
            // Reached only when the setter returns normally; it records the failure and the state
            // checks below still run.
            ADD_FAILURE() << c.what;
        } catch (const velmora::native::IllegalOperationError& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.errorID(), 0);
        }
        // A refusal has to come before any change, so the values are still those of a new stage.
        EXPECT_EQ(stage->x(), 0);
        EXPECT_EQ(stage->y(), 0);
        EXPECT_EQ(stage->scaleX(), 1);
        EXPECT_EQ(stage->scaleY(), 1);
        EXPECT_EQ(stage->rotation(), 0);
        EXPECT_EQ(stage->skewY(), 0);
    }
}

TEST(StageTest, KeepsSizeColourAndReportsItsContentAsWidth) {
    auto stage = std::make_shared<Stage>(320, 480, 0x336699);
    EXPECT_EQ(stage->stageWidth(), 320);
    EXPECT_EQ(stage->stageHeight(), 480);
    EXPECT_EQ(stage->color(), 0x336699u);
    EXPECT_EQ(stage->qualifiedClassName(), "velmora.display::Stage");
    // The arguments are width, height, x and y. The width stays 50 with the leaf at x 10, because
    // it measures the content's extent and not its right edge or the stage's 320.
    stage->addChild(leaf(50, 20, 10, 0));
    EXPECT_EQ(stage->width(), 50);
    EXPECT_EQ(stage->height(), 20);
    // The stage's nominal size has its own setter, which is allowed although setWidth() is
    // refused.
    stage->setStageWidth(640);
    stage->setColor(0xffffff);
    EXPECT_EQ(stage->stageWidth(), 640);
    EXPECT_EQ(stage->color(), 0xffffffu);
}

TEST(StageTest, HitTestCoversTheStageEdgesIncluded) {
    auto stage = std::make_shared<Stage>(320, 480);
    auto child = leaf(10, 10, 100, 100);
    stage->addChild(child);
    struct Case {
        double x, y;
        DisplayObject* expected;
    };
    // Both ends of the range count as inside: (320, 480) hits the stage and (320.5, 0) does not. A
    // child under the point wins over the stage.
    const Case cases[] = {
        {0, 0, stage.get()}, {320, 480, stage.get()}, {-0.5, 10, nullptr},     {10, 480.5, nullptr},
        {320.5, 0, nullptr}, {10, -1, nullptr},       {105, 105, child.get()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stage->hitTest(Point(c.x, c.y), true), c.expected) << c.x << "," << c.y;
    }
    // Being untouchable matters only for touch hit tests. The same point without the touch flag
    // still finds the stage.
    stage->setTouchable(false);
    EXPECT_EQ(stage->hitTest(Point(10, 10), true), nullptr);
    EXPECT_EQ(stage->hitTest(Point(10, 10)), stage.get());
}

TEST(StageTest, CameraSitsInFrontOfTheCentreAtTheFocalLength) {
    auto stage = std::make_shared<Stage>(320, 480);
    // 320 / (2 · tan 0.5) = 160 / 0.54630248984379.
    const double f = 292.8780354739923;
    EXPECT_EQ(stage->fieldOfView(), 1.0);
    EXPECT_NEAR(stage->focalLength(), f, 1e-9);
    // Writing the focal length back must give the same angle, as the two are one setting seen from
    // two sides. The tolerance allows for rounding in the tangent and its inverse.
    stage->setFocalLength(stage->focalLength());
    EXPECT_NEAR(stage->fieldOfView(), 1.0, 1e-15);

    auto camera = stage->cameraPosition();
    // The camera is centred, 320 / 2 and 480 / 2, with a negative z, which lies in front of the
    // stage plane.
    EXPECT_EQ(camera->x, 160);
    EXPECT_EQ(camera->y, 240);
    EXPECT_NEAR(camera->z, -f, 1e-9);
    // Repeated calls return the same object, so a caller that needs the old values after another
    // call has to copy them.
    EXPECT_EQ(stage->cameraPosition(), camera);  // the stage's own vector

    // The offset point is the stage's own; the setter copies.
    auto offset = std::make_shared<Point>(10, -20);
    stage->setProjectionOffset(offset);
    // Changes the caller's point after the call; the stage keeps 10, so the camera is at 160 + 10
    // = 170 and 240 − 20 = 220.
    offset->x = 99;
    EXPECT_EQ(stage->projectionOffset()->x, 10);
    EXPECT_EQ(stage->cameraPosition()->x, 170);
    EXPECT_EQ(stage->cameraPosition()->y, 220);
    // The getter, unlike the setter, gives access to the live point: writing to it moves the
    // camera back to the centre.
    stage->projectionOffset()->setTo(0, 0);
    EXPECT_EQ(stage->cameraPosition()->x, 160);
    try {
        stage->setProjectionOffset(nullptr);
        FAIL();
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }

    // In a child's space: the child at (100, 0) scaled by 2 sees ((160 − 100) / 2, 240 / 1).
    auto child = sprite(100, 0);
    // Only x is scaled, so x and y show the division separately: 60 / 2 = 30 and 240 / 1 = 240.
    child->setScaleX(2);
    stage->addChild(child);
    auto inChild = stage->getCameraPosition(child.get());
    EXPECT_NEAR(inChild->x, 30, 1e-12);
    EXPECT_NEAR(inChild->y, 240, 1e-12);
    EXPECT_NEAR(inChild->z, -f, 1e-9);

    // 2 · atan(1) is π / 2, half of it has the tangent 1, and 320 / (2 · 1) = 160.
    stage->setFieldOfView(2 * std::atan(1.0));  // 90°: the focal length is half the width
    EXPECT_NEAR(stage->focalLength(), 160, 1e-12);
}

// A listener that notes the label and the frame's passed time.
Function listenerFor(Log& log, const std::string& label) {
    // The label is copied but the log is held by reference, so the log must outlive the listener.
    return Function::of([&log, label](std::shared_ptr<Event> event) {
        auto* frame = dynamic_cast<velmora::events::EnterFrameEvent*>(event.get());
        // An event of another type is noted with -1. std::to_string writes six decimals, hence
        // "0.500000" in the expected logs.
        log.push_back(label + " " + std::to_string(frame ? frame->passedTime() : -1));
    });
}

TEST(StageTest, DeliversEnterFrameInRegistrationOrderOncePerObject) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto first = leaf();
    auto second = leaf();
    auto offStage = leaf();
    // The second leaf joins the stage first, but the first one registers its listener first. The
    // expected log follows the registrations, not the child order.
    stage->addChild(second);
    stage->addChild(first);
    Log log;
    // Kept in variables because removing a listener later needs the same function that was added.
    const Function secondListener = listenerFor(log, "second");
    const Function secondAgain = note(log, "second again");
    first->addEventListener("enterFrame", listenerFor(log, "first"));
    second->addEventListener("enterFrame", secondListener);
    second->addEventListener("enterFrame", secondAgain);
    offStage->addEventListener("enterFrame", note(log, "off stage"));

    stage->advanceTime(0.5);
    EXPECT_EQ(log, (Log{"first 0.500000", "second 0.500000", "second again"}));

    // Joining the stage starts the delivery with the next frame; leaving it ends it.
    log.clear();
    // This leaf already had its listener and enters the list on joining the stage, behind the
    // receivers that were there before.
    stage->addChild(offStage);
    stage->removeChild(first);
    stage->advanceTime(0.25);
    EXPECT_EQ(log, (Log{"second 0.250000", "second again", "off stage"}));

    // Losing one of two listeners keeps the object listed; losing both ends it.
    log.clear();
    second->removeEventListener("enterFrame", secondAgain);
    stage->advanceTime(1);
    second->removeEventListener("enterFrame", secondListener);
    stage->advanceTime(1);
    // The log covers two frames: the first brings the second leaf's remaining listener and the
    // leaf that joined, the second just the latter.
    EXPECT_EQ(log, (Log{"second 1.000000", "off stage", "off stage"}));
}

TEST(StageTest, EveryReceiverOfAFrameSeesTheSameEventAndTheReceiversAreFixedFirst) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto a = leaf();
    auto b = leaf();
    auto late = leaf();
    stage->addChild(a);
    stage->addChild(b);
    stage->addChild(late);
    // The addresses are collected for comparison only; the events are never read through them.
    std::vector<Event*> seen;
    Log log;
    const Function lateListener = note(log, "late");
    a->addEventListener("enterFrame", Function::of([&](std::shared_ptr<Event> e) {
                            seen.push_back(e.get());
                            late->addEventListener("enterFrame",
                                                   lateListener);   // first heard next frame
                            b->removeEventListeners("enterFrame");  // b still gets this one
                        }));
    b->addEventListener("enterFrame", Function::of([&](std::shared_ptr<Event> e) {
                            seen.push_back(e.get());
                            log.push_back("b");
                        }));
    // In the first frame a's listener gives late a listener and strips b of its own. The receivers
    // were fixed beforehand, so late waits for the next frame, and b's function is not called
    // because its listener is gone by its turn.
    stage->advanceTime(0.1);
    EXPECT_EQ(log, Log{});  // b's listeners were removed before its turn
    ASSERT_EQ(seen.size(), 1u);
    stage->advanceTime(0.1);
    // The listener of a runs again and adds the same function to late a second time, yet late is
    // heard once: a repeated registration has no effect.
    EXPECT_EQ(log, Log{"late"});
    EXPECT_EQ(seen.size(), 2u);
    // Equal addresses across two frames mean that the stage keeps one event and reuses it, so a
    // listener should not hold on to it for its values.
    EXPECT_EQ(seen[0], seen[1]);
}

TEST(StageTest, StageListensToItsOwnFramesLikeAnyObject) {
    auto stage = std::make_shared<Stage>(100, 100);
    Log log;
    // The stage is nobody's child, so it has to count as being on itself to get into its own list.
    stage->addEventListener("enterFrame", note(log, "stage"));
    stage->advanceTime(0.1);
    EXPECT_EQ(log, Log{"stage"});
}

// Registration faults: a listener during the "addedToStage" broadcast, two
// stages, and every way of dropping all listeners.

TEST(StageTest, FirstEnterFrameListenerAddedDuringAddedToStageRegistersOnce) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto parent = sprite();
    auto child = leaf();
    parent->addChild(child);
    Log log;
    child->addEventListener("addedToStage", note(log, "child on stage"));
    // When this runs the child is already on the stage and its own "addedToStage" is part of the
    // same broadcast. Both the new listener and the arrival could register it, which would show as
    // two "child frame" entries.
    parent->addEventListener("addedToStage", Function::of([&] {
                                 child->addEventListener("enterFrame", note(log, "child frame"));
                             }));
    stage->addChild(parent);
    EXPECT_EQ(log, Log{"child on stage"});
    log.clear();
    stage->advanceTime(0.1);
    EXPECT_EQ(log, Log{"child frame"});
    // One entry: one removal leaves nothing behind.
    stage->removeChild(parent);
    log.clear();
    stage->advanceTime(0.1);
    EXPECT_TRUE(log.empty());
}

TEST(StageTest, ObjectHearsTheFramesOfItsOwnStageOnly) {
    auto one = std::make_shared<Stage>(100, 100);
    auto two = std::make_shared<Stage>(100, 100);
    auto object = leaf();
    Log log;
    object->addEventListener("enterFrame", note(log, "frame"));
    two->addChild(object);
    // The object sits on the other stage, so listening for the event does not make this one
    // deliver it.
    one->advanceTime(0.1);
    EXPECT_TRUE(log.empty());
    two->advanceTime(0.1);
    EXPECT_EQ(log, Log{"frame"});

    // Adding to a new parent takes the object out of the old one, so its entry has to move between
    // the lists without an explicit removal.
    one->addChild(object);  // leaves two
    log.clear();
    two->advanceTime(0.1);
    EXPECT_TRUE(log.empty());
    one->advanceTime(0.1);
    EXPECT_EQ(log, Log{"frame"});
}

TEST(StageTest, DroppingAllListenersEndsTheRegistration) {
    struct Case {
        const char* what;
        void (*drop)(DisplayObject&);
    };
    // Covers no argument, an empty type, the exact type and disposal. After each the object is
    // still on the stage, which is why a new listener is enough for it to hear frames again.
    const Case cases[] = {
        {"null", [](DisplayObject& o) { o.removeEventListeners(); }},
        {"empty type", [](DisplayObject& o) { o.removeEventListeners(std::string()); }},
        {"enterFrame", [](DisplayObject& o) { o.removeEventListeners(std::string("enterFrame")); }},
        {"dispose", [](DisplayObject& o) { o.dispose(); }},
    };
    for (const auto& c : cases) {
        auto stage = std::make_shared<Stage>(100, 100);
        auto object = leaf();
        stage->addChild(object);
        Log log;
        object->addEventListener("enterFrame", note(log, "frame"));
        c.drop(*object);
        stage->advanceTime(0.1);
        EXPECT_TRUE(log.empty()) << c.what;
        // A fresh listener registers it again, once.
        object->addEventListener("enterFrame", note(log, "frame"));
        stage->advanceTime(0.1);
        EXPECT_EQ(log, Log{"frame"}) << c.what;
    }
}

TEST(StageTest, ListenersOutliveTheStageWithoutDanglingLinks) {
    // Declared outside the block, so it outlives the stage. The other leaf goes with the stage
    // while still registered, which covers both orders of destruction.
    auto kept = leaf();
    {
        auto stage = std::make_shared<Stage>(100, 100);
        auto dropped = leaf();
        stage->addChild(kept);
        stage->addChild(dropped);
        kept->addEventListener("enterFrame", Function::of([] {}));
        dropped->addEventListener("enterFrame", Function::of([] {}));
        stage->addEventListener("enterFrame", Function::of([] {}));
    }
    // The destroyed stage must clear its children's parent link; a stale one would be followed by
    // the calls below.
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(kept->stage(), nullptr);
    kept->removeEventListeners();  // its former stage is gone: nothing to unregister from
    auto next = std::make_shared<Stage>(100, 100);
    Log log;
    kept->addEventListener("enterFrame", note(log, "frame"));
    next->addChild(kept);
    next->advanceTime(0.1);
    EXPECT_EQ(log, Log{"frame"});
}

// An object is in its own stage's enter-frame list exactly while it listens
// for "enterFrame" and is on that stage, whatever its "removedFromStage"
// listeners do. Each case's move listener is registered before the first
// "enterFrame" listener, so that it runs first.
TEST(StageTest, EnterFrameRegistrationFollowsMovesMadeWhileLeavingTheStage) {
    // Built anew for each case, since the listeners rearrange the tree.
    struct World {
        std::shared_ptr<Stage> stage = std::make_shared<Stage>(100, 100);
        std::shared_ptr<Stage> second = std::make_shared<Stage>(100, 100);
        std::shared_ptr<velmora::display::Sprite> from = sprite();
        std::shared_ptr<velmora::display::Sprite> group = sprite();  // inside from
        std::shared_ptr<velmora::display::Sprite> sibling = sprite();
        std::shared_ptr<velmora::display::Sprite> offStage = sprite();
        std::shared_ptr<velmora::display::Sprite> elsewhere = sprite();  // on second
        std::shared_ptr<TestLeaf> object = leaf();                       // inside group
        World() {
            stage->addChild(from);
            stage->addChild(sibling);
            second->addChild(elsewhere);
            from->addChild(group);
            group->addChild(object);
        }
    };
    struct Case {
        const char* what;
        // The container that the object's listener moves it into, once.
        std::shared_ptr<velmora::display::Sprite> World::*target;
        // What leaves the stage: the object's own container, or one above it.
        void (*remove)(World&);
        int framesOnStage, framesOnSecond;
    };
    // Two ways to leave: the object is taken from its own container, or the container two levels
    // up is taken off the stage with the object inside.
    const auto removeObject = [](World& w) { w.group->removeChild(w.object); };
    const auto removeAncestor = [](World& w) { w.stage->removeChild(w.from); };
    const Case cases[] = {
        {"itself moved to a container on the same stage", &World::sibling, removeObject, 1, 0},
        {"moved out while an ancestor leaves", &World::sibling, removeAncestor, 1, 0},
        {"moved onto another stage", &World::elsewhere, removeObject, 0, 1},
        {"moved onto another stage while an ancestor leaves", &World::elsewhere, removeAncestor, 0,
         1},
        {"moved off every stage", &World::offStage, removeObject, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const auto target = w.*c.target;
        bool moved = false;
        w.object->addEventListener("removedFromStage", Function::of([&] {
                                       // Moves the object once. The addChild() below can raise the
                                       // same event again, and so does the later
                                       // removeFromParent(), which must really take the object off
                                       // the stage.
                                       if (moved) return;
                                       moved = true;
                                       target->addChild(w.object);
                                   }));
        int frames = 0;
        w.object->addEventListener("enterFrame", Function::of([&frames] { ++frames; }));
        c.remove(w);
        // The move made inside the listener wins over the removal that triggered it.
        EXPECT_EQ(w.object->parent(), target.get());
        // Advancing the two stages separately tells a lost entry from one left in the wrong list:
        // moved to the second stage, the object must count 0 here and 1 there.
        w.stage->advanceTime(0.1);
        EXPECT_EQ(frames, c.framesOnStage);
        frames = 0;
        w.second->advanceTime(0.1);
        EXPECT_EQ(frames, c.framesOnSecond);
        // Listed once: leaving the stage ends every frame, coming back gives one per frame.
        w.object->removeFromParent();
        frames = 0;
        w.stage->advanceTime(0.1);
        w.second->advanceTime(0.1);
        EXPECT_EQ(frames, 0);
        w.sibling->addChild(w.object);
        w.stage->advanceTime(0.1);
        EXPECT_EQ(frames, 1);
    }
}

// A "removedFromStage" listener that throws stops the removal with the group
// still on the stage: every object in it keeps its frames, in its place, and
// what the listener changed before the throw stays.
TEST(StageTest, ThrowingRemovedFromStageListenerKeepsTheGroupsFrames) {
    struct World {
        std::shared_ptr<Stage> stage = std::make_shared<Stage>(100, 100);
        std::shared_ptr<Stage> second = std::make_shared<Stage>(100, 100);
        std::shared_ptr<velmora::display::Sprite> offStage = sprite();
        std::shared_ptr<velmora::display::Sprite> elsewhere = sprite();  // on second
        std::shared_ptr<velmora::display::Sprite> group = sprite();
        std::shared_ptr<TestLeaf> early = leaf();  // hears the event before the throw
        std::shared_ptr<TestLeaf> thrower = leaf();
        std::shared_ptr<TestLeaf> late = leaf();  // after it
        World() {
            second->addChild(elsewhere);
            stage->addChild(group);
            // The order of adding is the order in which the broadcast reaches them, so early has
            // heard the event when the exception flies and late has not.
            group->addChild(early);
            group->addChild(thrower);
            group->addChild(late);
        }
    };
    struct Case {
        const char* what;
        void (*beforeThrow)(World&);
        // The expected logs for both stages. When early moves to the second stage, its entry must
        // vanish from the first list and appear in the second.
        Log onStage, onSecond;
    };
    const Case cases[] = {
        {"nothing changed", [](World&) {}, {"group", "early", "thrower", "late"}, {}},
        {"an earlier receiver stopped listening",
         [](World& w) { w.early->removeEventListeners(std::string("enterFrame")); },
         {"group", "thrower", "late"},
         {}},
        {"an earlier receiver moved off every stage",
         [](World& w) { w.offStage->addChild(w.early); },
         {"group", "thrower", "late"},
         {}},
        {"an earlier receiver moved onto another stage",
         [](World& w) { w.elsewhere->addChild(w.early); },
         {"group", "thrower", "late"},
         {"early"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Log log;
        // Registers in the order group, early, thrower, late, the order expected in the logs; an
        // entry dropped and put back at the end would show.
        for (const auto& [object, label] :
             {std::pair<DisplayObject*, const char*>{w.group.get(), "group"},
              {w.early.get(), "early"},
              {w.thrower.get(), "thrower"},
              {w.late.get(), "late"}}) {
            // An empty listener makes each of the four a receiver of the broadcast, so that the
            // throw happens with receivers both before and behind it.
            object->addEventListener("removedFromStage", Function::of([] {}));
            object->addEventListener("enterFrame", note(log, label));
        }
        bool throwing = true;
        w.thrower->addEventListener("removedFromStage", Function::of([&] {
                                        // Throws on the first removal only, so that the second one
                                        // below can run to its end.
                                        if (!throwing) return;
                                        throwing = false;
                                        c.beforeThrow(w);
                                        throw std::runtime_error("removedFromStage");
                                    }));
        // The listener's exception passes through removeChild() to the caller, and the group is
        // still a child of the stage afterwards.
        EXPECT_THROW(w.stage->removeChild(w.group), std::runtime_error);
        EXPECT_EQ(w.group->parent(), w.stage.get());
        w.stage->advanceTime(0.1);
        EXPECT_EQ(log, c.onStage);
        log.clear();
        w.second->advanceTime(0.1);
        EXPECT_EQ(log, c.onSecond);
        // The removal done again leaves nothing of the group on the stage's list.
        w.stage->removeChild(w.group);
        log.clear();
        w.stage->advanceTime(0.1);
        EXPECT_TRUE(log.empty());
    }
}

// The registration does not hang on listeners or events that users reach:
// dropping a type's listeners, stopping or throwing out of "addedToStage"
// before the rest of its listeners, or sending the stage notifications by hand.
TEST(StageTest, EnterFrameRegistrationSurvivesWhatUsersDoWithStageNotifications) {
    struct Case {
        const char* what;
        bool startOnStage;
        // Run before the "enterFrame" listener is added, then after it.
        void (*prepare)(DisplayObject&);
        void (*act)(Stage&, DisplayObject&);
        int frames;
    };
    const auto nothing = [](DisplayObject&) {};
    // The raw pointer names an object that the loop below already holds in a shared_ptr.
    const auto add = [](Stage& stage, DisplayObject& object) { stage.addChild(&object); };
    const Case cases[] = {
        {"addedToStage listeners dropped, then added", false, nothing,
         [](Stage& stage, DisplayObject& object) {
             // Drops the listeners after "enterFrame" was added and before the object joins, so
             // registration through an ordinary "addedToStage" listener would be lost here.
             object.removeEventListeners(std::string("addedToStage"));
             stage.addChild(&object);
         },
         1},
        {"removedFromStage listeners dropped, then removed", true, nothing,
         [](Stage& stage, DisplayObject& object) {
             object.removeEventListeners(std::string("removedFromStage"));
             stage.removeChild(&object);
         },
         0},
        {"addedToStage stopped by an earlier listener", false,
         [](DisplayObject& object) {
             // Added before the "enterFrame" listener, so it cuts off listeners of this event that
             // are added later.
             object.addEventListener("addedToStage", Function::of([](std::shared_ptr<Event> e) {
                                         e->stopImmediatePropagation();
                                     }));
         },
         add, 1},
        {"addedToStage listener throws once", false,
         [](DisplayObject& object) {
             // The flag is shared rather than captured by value, so the lambda can change it
             // without being mutable and copies of the listener agree on it.
             object.addEventListener("addedToStage",
                                     Function::of([throwing = std::make_shared<bool>(true)] {
                                         // True the first time and false afterwards, so putting
                                         // the object back on the stage at the end of the loop
                                         // does not throw.
                                         if (std::exchange(*throwing, false))
                                             throw std::runtime_error("addedToStage");
                                     }));
         },
         [](Stage& stage, DisplayObject& object) {
             EXPECT_THROW(stage.addChild(&object), std::runtime_error);
             // The exception leaves the object in place as a child, so it is expected to receive
             // frames as well.
             EXPECT_EQ(object.parent(), &stage);
         },
         1},
        {"removedFromStage sent by hand while on the stage", true, nothing,
         [](Stage&, DisplayObject& object) { object.dispatchEventWith("removedFromStage"); }, 1},
        {"addedToStage sent by hand off the stage", false, nothing,
         [](Stage&, DisplayObject& object) { object.dispatchEventWith("addedToStage"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stage = std::make_shared<Stage>(100, 100);
        auto object = leaf();
        if (c.startOnStage) stage->addChild(object);
        c.prepare(*object);
        int frames = 0;
        object->addEventListener("enterFrame", Function::of([&frames] { ++frames; }));
        c.act(*stage, *object);
        stage->advanceTime(0.1);
        EXPECT_EQ(frames, c.frames);
        // Listed once at most: off the stage no frame, back on it one per frame.
        object->removeFromParent();
        frames = 0;
        stage->advanceTime(0.1);
        EXPECT_EQ(frames, 0);
        stage->addChild(object);
        stage->advanceTime(0.1);
        EXPECT_EQ(frames, 1);
    }
}

class StageDrawingTest : public coretest::HeadlessStage {};

// Runs its step when it is drawn or hit-tested.
struct Stepping : TestLeaf {
    // Covers 0..10 on both axes, so that the hit test at (5, 5) used below falls inside.
    Stepping() : TestLeaf(10, 10) {}
    void render(velmora::core::RenderSupport&, double) override {
        // Draws nothing itself, so the pixels checked later come from other children.
        if (step) step();
    }
    DisplayObject* hitTestAt(Point2D localPoint, bool forTouch) override {
        // Runs the step before the real hit test, so the rest of the call works with whatever the
        // step has released.
        if (step) step();
        return TestLeaf::hitTestAt(localPoint, forTouch);
    }
    std::function<void()> step;
};

TEST_F(StageDrawingTest, ARenderThatDisposesTheInstanceEndsWithAClearError) {
    struct Disposing : TestLeaf {
        Disposing() : TestLeaf(4, 4) {}
        void render(velmora::core::RenderSupport&, double) override {
            // Tears down the instance in the middle of its own drawing; the drawing has to notice
            // and end with an error instead of using what was disposed.
            Velmora::current()->dispose();
        }
    };
    auto instance = make();
    settle();
    // Held locally, so the stage survives the release of the instance and the call below has a
    // valid object.
    const auto stage = instance->stage();
    stage->addChild(std::make_shared<Disposing>());
    instance.reset();  // all() and current() hold it alone now
    EXPECT_THROW(stage->drawToBitmapData(), velmora::native::Error);
    EXPECT_TRUE(Velmora::all().empty());
}

// The stage's own calls that reach user code hold the stage: a listener, a
// drawing or a child's hit test may let go of its last owner, and the call
// goes on to the next child (two of them) on a stage that is still there.
TEST_F(StageDrawingTest, TheStagesOwnCallsHoldItWhileUserCodeLetsGoOfIt) {
    struct Case {
        const char* name;
        void (*call)(Stage&);
    };
    const Case cases[] = {
        {"advanceTime, from an enter-frame listener", [](Stage& s) { s.advanceTime(0.1); }},
        {"drawToBitmapData, from a drawing", [](Stage& s) { s.drawToBitmapData(); }},
        {"hitTest, from a child's hit test", [](Stage& s) { s.hitTest(Point(5, 5)); }},
    };
    auto instance = make();
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made apart from its count, so that its memory goes with it while
        // `watch` watches it.
        auto stage = std::shared_ptr<Stage>(new Stage(64, 48));
        const std::weak_ptr<Stage> watch = stage;
        // Empties the test's pointer, the last owner outside the running call. The second child
        // calls it on an already empty pointer, which does nothing.
        const auto letGo = [&stage] { stage.reset(); };
        std::vector<std::shared_ptr<Stepping>> children;
        for (int i = 0; i < 2; ++i) {
            auto child = std::make_shared<Stepping>();
            // The step serves drawing and hit testing and the listener serves advanceTime(), so
            // one setup fits the three cases.
            child->step = letGo;
            child->addEventListener("enterFrame", Function::of(letGo));
            stage->addChild(child);
            children.push_back(child);
        }
        // Taken beforehand, because the shared pointer becomes empty while the call is running.
        Stage* const held = stage.get();
        EXPECT_NO_THROW(c.call(*held));
        // Expired right after the call: the stage held itself only while it was needed and left no
        // reference behind, not even through the children that are still alive here.
        EXPECT_TRUE(watch.expired());
    }
}

// A stage drawn into a bitmap draws through the current instance, as a frame
// does: another instance advanced from a drawing there gives it back, and a
// frame begun there is refused, so the rest of the drawing (a green quad
// after the stepping leaf) lands in the bitmap.
TEST_F(StageDrawingTest, AnotherInstanceInsideADrawingIntoABitmapLeavesItsInstanceCurrent) {
    struct Case {
        const char* name;
        void (*nested)(Velmora&);
        // Tells whether the nested call must throw; otherwise it must return normally and leave
        // the first instance current.
        bool refused;
    };
    const Case cases[] = {
        {"an advance", [](Velmora& v) { v.advanceTime(0.1); }, false},
        {"a frame", [](Velmora& v) { v.render(); }, true},
    };
    const auto a = make();
    settle();
    // Replaces the fixture's native stage before the second make(), so that the two instances do
    // not share one.
    nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
    const auto b = make();
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set explicitly for each case, since the second instance was made later and the check at
        // the end relies on this one being current at the start.
        a->makeCurrent();
        const auto& stage = a->stage();
        stage->setColor(0x000000);
        auto stepping = std::make_shared<Stepping>();
        stepping->step = [&] {
            if (!c.refused) return c.nested(*b);
            // Caught inside the step, so the refusal does not end the drawing around it and the
            // green quad still gets its turn.
            EXPECT_THROW(c.nested(*b), velmora::native::IllegalOperationError);
        };
        stage->addChild(stepping);
        // Added after the stepping leaf and so drawn after the nested call. It covers x 16..24 and
        // y 0..8, which contains the pixel (20, 4); on the black stage that colour can only come
        // from this quad.
        stage->addChild(displaytest::quadAt(16, 0, 8, 8, 0x00FF00));
        std::shared_ptr<velmora::native::display::BitmapData> bitmap;
        ASSERT_NO_THROW(bitmap = stage->drawToBitmapData());
        // The mask drops the alpha byte and compares the colour alone.
        EXPECT_EQ(bitmap->getPixel32(20, 4) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(Velmora::current(), a);
        stage->removeChild(stepping);
        // Takes away the quad, which is last, so that the next case starts with the children the
        // stage had before.
        stage->removeChildAt(stage->numChildren() - 1);
    }
}

}  // namespace
