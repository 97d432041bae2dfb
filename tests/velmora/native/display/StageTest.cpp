/*
 * Checks a Stage as a host and a framework use it: starting values, setters that take a fixed set
 * of names, resizing, and host events dispatched to listeners on the stage. The event tests share
 * the Receiver, which is registered weakly and logs each event together with the stage size it
 * finds at that moment. The log therefore shows which events were dispatched and also that the
 * stage was up to date when they were.
 */
#include "velmora/native/display/Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Value.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display/StageAlign.h"
#include "velmora/native/display/StageScaleMode.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/events/TouchEvent.h"

namespace {

using velmora::native::display::Stage;
using velmora::native::events::Event;

TEST(StageTest, StartsWithTheHostDefaults) {
    Stage stage(800, 600);
    EXPECT_EQ(stage.stageWidth(), 800);
    EXPECT_EQ(stage.stageHeight(), 600);
    EXPECT_EQ(stage.color(), 0xFFFFFFu);
    EXPECT_EQ(stage.scaleMode(), "showAll");
    EXPECT_EQ(stage.align(), "");
    EXPECT_EQ(stage.contentsScaleFactor(), 1.0);
    EXPECT_EQ(stage.numChildren(), 0);
    EXPECT_EQ(stage.qualifiedClassName(), "native.display::Stage");
    // The third constructor argument is the scale factor, and a stage of 0 x 0 is allowed.
    EXPECT_EQ(Stage(0, 0, 2).contentsScaleFactor(), 2.0);
    // Four distinct GPU layers, none holding a context yet.
    const auto& layers = stage.stage3Ds();
    ASSERT_EQ(layers.size(), 4u);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        ASSERT_TRUE(layers[i]);
        EXPECT_EQ(layers[i]->context3D(), nullptr);
        // Comparing each layer with those before it covers every pair once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(layers[i], layers[j]);
    }
}

TEST(StageTest, SettersTakeTheNamedValuesAndRefuseOthers) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    Stage stage(800, 600);
    stage.setScaleMode(velmora::native::display::StageScaleMode::NO_SCALE);
    stage.setAlign(velmora::native::display::StageAlign::TOP_LEFT);
    // The top byte is dropped: 0xFF123456 is kept as 0x123456.
    stage.setColor(0xFF123456);
    stage.setContentsScaleFactor(1.5);
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    // Each entry must throw. The names are matched with their case, a scale factor must be finite
    // and above 0, and the constructor applies the same checks as the setters.
    const Case refused[] = {
        {"scale mode in capitals", [&] { stage.setScaleMode("NOSCALE"); }},
        {"empty scale mode", [&] { stage.setScaleMode(""); }},
        {"unknown align", [&] { stage.setAlign("TLR"); }},
        {"lower-case align", [&] { stage.setAlign("tl"); }},
        {"scale factor 0", [&] { stage.setContentsScaleFactor(0); }},
        {"negative scale factor", [&] { stage.setContentsScaleFactor(-2); }},
        {"NaN scale factor", [&] { stage.setContentsScaleFactor(NaN); }},
        {"infinite scale factor", [&] { stage.setContentsScaleFactor(INFINITY); }},
        {"negative stage width", [] { Stage(-1, 10); }},
        {"NaN scale factor at construction", [] { Stage(10, 10, NaN); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.set(), velmora::native::ArgumentError);
    }
    // The values set at the start are still there, so a refused call changes nothing.
    EXPECT_EQ(stage.scaleMode(), "noScale");
    EXPECT_EQ(stage.align(), "TL");
    EXPECT_EQ(stage.color(), 0x123456u);
    EXPECT_EQ(stage.contentsScaleFactor(), 1.5);
    // The nine accepted values are empty, the four sides and the four corners, with the vertical
    // letter first in a corner.
    for (const char* align : {"", "T", "B", "L", "R", "TL", "TR", "BL", "BR"}) {
        EXPECT_NO_THROW(stage.setAlign(align)) << align;
    }
}

// A framework-side receiver: weak, bound listeners, as the framework registers them.
struct Receiver : velmora::native::Object {
    std::vector<std::string> log;
    void onEvent(const std::shared_ptr<Event>& e) {
        // The target may be another kind of object or none, so it is cast and the result tested.
        // The size is read now, during the dispatch, and not when the log is checked.
        auto* stage = dynamic_cast<Stage*>(e->target());
        log.push_back(e->type() + (stage ? " " + std::to_string(stage->stageWidth()) + "x" +
                                               std::to_string(stage->stageHeight())
                                         : " no target"));
    }
};

TEST(StageTest, ResizeDispatchesOnlyWhenTheSizeChanges) {
    auto stage = std::make_shared<Stage>(800, 600);
    auto receiver = std::make_shared<Receiver>();
    // Weak twice over: bindWeak() does not own the receiver, and the last argument asks for a weak
    // registration.
    stage->addEventListener("resize",
                            velmora::native::Function::bindWeak(receiver, &Receiver::onEvent),
                            false, 0, true);
    stage->resize(1024, 768);
    // The same size again dispatches nothing.
    stage->resize(1024, 768);
    // A side of 0 is a valid size and counts as a change.
    stage->resize(0, 768);
    // Refused before anything changes, so neither the log nor the stage shows it.
    EXPECT_THROW(stage->resize(-1, 768), velmora::native::ArgumentError);
    EXPECT_EQ(receiver->log, (std::vector<std::string>{"resize 1024x768", "resize 0x768"}));
    EXPECT_EQ(stage->stageWidth(), 0);
}

TEST(StageTest, DeliversHostInputToWeakListenersOnTheStage) {
    using namespace velmora::native::events;
    auto stage = std::make_shared<Stage>(320, 240);
    auto receiver = std::make_shared<Receiver>();
    // One event of each type, so each of the registrations below is called once in the first
    // round.
    const std::shared_ptr<Event> events[] = {
        std::make_shared<KeyboardEvent>(KeyboardEvent::KEY_DOWN, true, true, 'a', 65),
        std::make_shared<KeyboardEvent>(KeyboardEvent::KEY_UP, true, true, 'a', 65),
        std::make_shared<Event>(Event::MOUSE_LEAVE),
        std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN, true, false, 10.5, 20),
        std::make_shared<TouchEvent>(TouchEvent::TOUCH_BEGIN, true, false, 3, true, 5, 6),
    };
    for (const auto& e : events) {
        stage->addEventListener(e->type(),
                                velmora::native::Function::bindWeak(receiver, &Receiver::onEvent),
                                false, 0, true);
    }
    for (const auto& e : events)
        stage->dispatchEvent(e);
    EXPECT_EQ(receiver->log,
              (std::vector<std::string>{"keyDown 320x240", "keyUp 320x240", "mouseLeave 320x240",
                                        "mouseDown 320x240", "touchBegin 320x240"}));
    // The weak registrations do not keep the receiver.
    std::weak_ptr<Receiver> gone = receiver;
    // This was the one owning pointer, so the receiver goes here unless a registration holds on to
    // it.
    receiver.reset();
    EXPECT_TRUE(gone.expired());
    // The listeners are still registered but their receiver is gone, so these dispatches must pass
    // over them without touching it.
    for (const auto& e : events)
        stage->dispatchEvent(e);
}

TEST(StageTest, HoldsTheOverlayAsAChild) {
    auto stage = std::make_shared<Stage>(320, 240);
    auto overlay = std::make_shared<velmora::native::display::Sprite>();
    stage->addChild(overlay);
    // A child refers to its parent by plain pointer, so it does not keep the stage alive.
    EXPECT_EQ(overlay->parent(), stage.get());
    EXPECT_TRUE(stage->contains(overlay));
    stage->removeChild(overlay);
    EXPECT_EQ(stage->numChildren(), 0);
}

}  // namespace
