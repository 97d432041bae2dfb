// The native input bridge: touches and mouse actions on the native stage are
// queued in stage units, keys are broadcast over the stage, resizes reach the
// stage once a context is usable.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/ResizeEvent.h"
#include "velmora/events/TouchMarker.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/events/TouchEvent.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/ui/Mouse.h"

namespace {

using coretest::LoggingTouchProcessor;
using coretest::Queued;
using velmora::core::Velmora;
using velmora::events::TouchProcessor;
using velmora::native::events::MouseEvent;
using velmora::native::events::TouchEvent;

class VelmoraInputTest : public coretest::HeadlessStage {
protected:
    // A started instance whose touch processor logs its input.
    std::shared_ptr<Velmora> ready(
        std::shared_ptr<velmora::native::geom::Rectangle> viewPort = nullptr) {
        auto velmora = make("baseline", std::move(viewPort));
        settle();
        processor = std::make_shared<LoggingTouchProcessor>(velmora->stage());
        velmora->setTouchProcessor(processor);
        velmora->start();
        return velmora;
    }
    void mouse(const char* type, double x, double y) {
        nativeStage->dispatchEvent(std::make_shared<MouseEvent>(type, true, false, x, y));
    }
    void touch(const char* type, int id, bool primary, double x, double y) {
        nativeStage->dispatchEvent(
            std::make_shared<TouchEvent>(type, true, false, id, primary, x, y, 3, 4, 0.5));
    }
    // The native key event after the stage's dispatch: whether its default may run.
    bool key(const char* type, std::uint32_t keyCode) {
        return nativeStage->dispatchEvent(std::make_shared<velmora::native::events::KeyboardEvent>(
            type, true, true, 'a', keyCode, 1, true, false, true));
    }

    std::shared_ptr<LoggingTouchProcessor> processor;
};

TEST_F(VelmoraInputTest, NativePositionsAreMappedThroughTheViewportOntoTheStage) {
    // Stage 320 × 480 shown in the viewport (0, 0, 640, 960).
    nativeStage = std::make_shared<velmora::native::display::Stage>(640, 960);
    auto velmora = ready(std::make_shared<velmora::native::geom::Rectangle>(0, 0, 640, 960));
    velmora->stage()->setStageWidth(320);
    velmora->stage()->setStageHeight(480);
    mouse("mouseDown", 100, 200);
    velmora->viewPort()->x = 10;
    mouse("mouseUp", 100, 200);
    EXPECT_EQ(processor->queued, (std::vector<Queued>{{0, "began", 50, 100, 1, 1, 1},
                                                      {0, "ended", 45, 100, 1, 1, 1},
                                                      {0, "hover", 45, 100, 1, 1, 1}}));
}

TEST_F(VelmoraInputTest, TheMouseButtonDecidesBetweenMovedAndHover) {
    auto velmora = ready();
    mouse("mouseMove", 1, 2);
    mouse("mouseDown", 3, 4);
    mouse("mouseMove", 5, 6);
    nativeStage->dispatchEvent(std::make_shared<velmora::native::events::Event>("mouseLeave"));
    // Leaving does not lift the button: the next move is still a drag.
    mouse("mouseMove", 7, 8);
    mouse("mouseUp", 9, 10);
    mouse("mouseMove", 11, 12);
    EXPECT_EQ(processor->queued, (std::vector<Queued>{{0, "hover", 1, 2, 1, 1, 1},
                                                      {0, "began", 3, 4, 1, 1, 1},
                                                      {0, "moved", 5, 6, 1, 1, 1},
                                                      {0, "left", 0, 0, 0, 0, 0},
                                                      {0, "moved", 7, 8, 1, 1, 1},
                                                      {0, "ended", 9, 10, 1, 1, 1},
                                                      {0, "hover", 9, 10, 1, 1, 1},
                                                      {0, "hover", 11, 12, 1, 1, 1}}));
}

// The first finger (primary) arrives as touch events and, on a device with
// a cursor, as mouse events too: it is queued once in every input mode.
TEST_F(VelmoraInputTest, TheFirstFingerIsQueuedOnceInEveryInputMode) {
    struct Case {
        const char* what;
        bool touchPoints;
        bool cursor;
        std::vector<Queued> queued;
    };
    const Case cases[] = {
        {"mouse events only", false, true, {{0, "began", 10, 20, 1, 1, 1}}},
        {"touch points and a cursor",
         true,
         true,
         {{2, "began", 30, 40, 0.5, 3, 4}, {0, "began", 10, 20, 1, 1, 1}}},
        {"touch points without a cursor",
         true,
         false,
         {{1, "began", 10, 20, 0.5, 3, 4}, {2, "began", 30, 40, 0.5, 3, 4}}},
    };
    for (const Case& c : cases) {
        Velmora::setMultitouchEnabled(c.touchPoints);
        velmora::native::ui::Mouse::setSupportsCursor(c.cursor);
        nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
        auto velmora = ready();
        // What the device sends for a primary finger and a second one.
        touch("touchBegin", 1, true, 10, 20);
        touch("touchBegin", 2, false, 30, 40);
        if (c.cursor) mouse("mouseDown", 10, 20);
        EXPECT_EQ(processor->queued, c.queued) << c.what;
        // The framework sees exactly one touch for the first finger.
        velmora->advanceTime(0.01);
        EXPECT_EQ(processor->numCurrentTouches(), c.touchPoints ? 2 : 1) << c.what;
        velmora->dispose();
        EXPECT_FALSE(nativeStage->hasEventListener("touchBegin")) << c.what;
        EXPECT_FALSE(nativeStage->hasEventListener("mouseDown")) << c.what;
    }
}

TEST_F(VelmoraInputTest, KeysAreBroadcastOverTheStageAndAPreventedDefaultReachesTheHost) {
    auto velmora = ready();
    auto inner = std::make_shared<velmora::display::Sprite>();
    auto outer = std::make_shared<velmora::display::Sprite>();
    outer->addChild(inner);
    velmora->stage()->addChild(outer);
    std::vector<std::string> heard;
    bool prevent = false;
    inner->addEventListener(
        "keyDown",
        velmora::native::Function::of([&](std::shared_ptr<velmora::events::KeyboardEvent> e) {
            heard.push_back("inner " + std::to_string(e->keyCode()) + " " +
                            std::to_string(e->charCode()) + " " + std::to_string(e->keyLocation()) +
                            (e->ctrlKey() ? " ctrl" : "") + (e->altKey() ? " alt" : "") +
                            (e->shiftKey() ? " shift" : "") + " data " + e->data().toString());
            EXPECT_EQ(Velmora::current(), velmora);
            if (prevent) e->preventDefault();
        }));
    velmora->stage()->addEventListener(
        "keyDown", velmora::native::Function::of([&] { heard.push_back("stage"); }));
    auto other = Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));

    EXPECT_TRUE(key("keyDown", 65));
    prevent = true;
    EXPECT_FALSE(key("keyDown", 66));
    EXPECT_TRUE(key("keyUp", 66));  // no listener for key-up
    EXPECT_EQ(heard, (std::vector<std::string>{"stage", "inner 65 97 1 ctrl shift data 65", "stage",
                                               "inner 66 97 1 ctrl shift data 66"}));
    other->dispose();
}

TEST_F(VelmoraInputTest, AProcessorReplacedByAKeyListenerThatRunsBeforeItsOwnIsNotCalled) {
    auto velmora = make();
    settle();
    velmora->start();
    bool replace = true;
    velmora->stage()->addEventListener(
        "keyDown", velmora::native::Function::of([&] {
            if (!std::exchange(replace, false)) return;
            velmora->setTouchProcessor(std::make_shared<TouchProcessor>(velmora->stage()));
        }));
    // Registered after that listener, and held by the instance alone.
    velmora->setTouchProcessor(std::make_shared<TouchProcessor>(velmora->stage()));
    const std::weak_ptr<TouchProcessor> old = velmora->touchProcessor();
    key("keyDown", 17);
    EXPECT_TRUE(old.expired());

    // The new processor hears the next key: the control key shows its marker.
    velmora->touchProcessor()->setSimulateMultitouch(true);
    key("keyDown", 17);
    const auto marker = velmora->stage()->getChildAt(-1);
    ASSERT_TRUE(std::dynamic_pointer_cast<velmora::events::TouchMarker>(marker));
    EXPECT_TRUE(marker->visible());
}

// Taking the marker off the stage dispatches "removed": a listener that
// replaces the processor there frees it (the instance was its only owner)
// while the call still has to forget the marker.
TEST_F(VelmoraInputTest, AProcessorReplacedWhileItTakesItsMarkerOffIsHeldForTheCall) {
    struct Case {
        const char* name;
        void (*call)(TouchProcessor&);
    };
    const Case cases[] = {
        {"simulated multitouch switched off",
         [](TouchProcessor& p) { p.setSimulateMultitouch(false); }},
        {"dispose", [](TouchProcessor& p) { p.dispose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto velmora = make();
        settle();
        // Made apart from its count, so that its memory goes with it while
        // `old` watches it.
        velmora->setTouchProcessor(
            std::shared_ptr<TouchProcessor>(new TouchProcessor(velmora->stage())));
        velmora->touchProcessor()->setSimulateMultitouch(true);
        const std::weak_ptr<TouchProcessor> old = velmora->touchProcessor();
        bool replace = true;
        velmora->stage()->addEventListener(
            "removed", velmora::native::Function::of([&] {
                if (!std::exchange(replace, false)) return;
                velmora->setTouchProcessor(std::make_shared<TouchProcessor>(velmora->stage()));
            }));
        TouchProcessor* const processor = velmora->touchProcessor().get();
        EXPECT_NO_THROW(c.call(*processor));
        EXPECT_TRUE(old.expired());
        for (int i = 0; i < velmora->stage()->numChildren(); ++i) {
            EXPECT_FALSE(std::dynamic_pointer_cast<velmora::events::TouchMarker>(
                velmora->stage()->getChildAt(i)));
        }
        velmora->dispose();
    }
}

TEST_F(VelmoraInputTest, AProcessorReplacedFromItsOwnEnqueueIsNotUsedAgain) {
    // Replaces itself at its first input.
    struct Replacing : LoggingTouchProcessor {
        using LoggingTouchProcessor::LoggingTouchProcessor;
        void enqueue(int touchID, std::string_view phase, double globalX, double globalY,
                     double pressure, double width, double height) override {
            LoggingTouchProcessor::enqueue(touchID, phase, globalX, globalY, pressure, width,
                                           height);
            if (onEnqueue) std::exchange(onEnqueue, nullptr)();
        }
        std::function<void()> onEnqueue;
    };
    auto velmora = make();
    settle();
    velmora->start();
    auto replacing = std::make_shared<Replacing>(velmora->stage());
    auto next = std::make_shared<LoggingTouchProcessor>(velmora->stage());
    replacing->onEnqueue = [&] { velmora->setTouchProcessor(next); };
    velmora->setTouchProcessor(replacing);
    const std::weak_ptr<Replacing> old = replacing;
    replacing.reset();
    // A release queues two inputs, both for the processor it started with.
    mouse("mouseUp", 3, 4);
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(next->queued.empty());
    EXPECT_EQ(velmora->touchProcessor(), next);
}

TEST_F(VelmoraInputTest, WhileStoppedTouchesAndKeysAreDroppedButLeavesAndResizesArrive) {
    auto velmora = ready();
    std::vector<std::string> heard;
    velmora->stage()->addEventListener(
        "keyDown", velmora::native::Function::of([&] { heard.push_back("key"); }));
    velmora->stage()->addEventListener(
        "resize",
        velmora::native::Function::of([&](std::shared_ptr<velmora::events::ResizeEvent> e) {
            heard.push_back("resize " + std::to_string(e->width()) + "x" +
                            std::to_string(e->height()));
        }));
    velmora->stop();
    mouse("mouseDown", 3, 4);
    touch("touchBegin", 5, false, 1, 1);
    key("keyDown", 65);
    nativeStage->dispatchEvent(std::make_shared<velmora::native::events::Event>("mouseLeave"));
    nativeStage->resize(80, 60);
    EXPECT_EQ(processor->queued, (std::vector<Queued>{{0, "left", 0, 0, 0, 0, 0}}));
    EXPECT_EQ(heard, std::vector<std::string>{"resize 80x60"});
    // Dropped, not kept: starting again brings none of it back.
    velmora->start();
    velmora->advanceTime(0.01);
    EXPECT_EQ(processor->numCurrentTouches(), 0);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(VelmoraInputTest, ResizesBeforeAContextArriveWithItInTheirOrder) {
    auto velmora = make("baseline");
    std::vector<std::string> heard;
    velmora->stage()->addEventListener(
        "resize",
        velmora::native::Function::of([&](std::shared_ptr<velmora::events::ResizeEvent> e) {
            heard.push_back(std::to_string(e->width()) + "x" + std::to_string(e->height()));
            EXPECT_EQ(Velmora::current(), velmora);
        }));
    nativeStage->resize(100, 100);
    nativeStage->resize(120, 90);
    auto other = Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
    EXPECT_TRUE(heard.empty());
    settle();  // the context arrives
    EXPECT_EQ(heard, (std::vector<std::string>{"100x100", "120x90"}));
    // Each ran once and is gone; a later one is dispatched at once.
    velmora->dispatchEventWith("context3DCreate");
    nativeStage->resize(70, 50);
    EXPECT_EQ(heard, (std::vector<std::string>{"100x100", "120x90", "70x50"}));
    // The bridge changes neither the viewport nor the stage.
    EXPECT_EQ(velmora->viewPort()->width, 64);
    EXPECT_EQ(velmora->stage()->stageWidth(), 64);
    other->dispose();
}

}  // namespace
