/*
 * Drives the main class through its whole life without a window: construction, the arrival of the
 * context, frames, loss of the context and disposal. Most tests create an instance, attach a
 * recorder that notes its events in a shared list, and then let pending work run, so that the
 * order of the set-up can be compared. The registry of instances, the current instance and two
 * switches are class-wide, so several tests check that these are left as expected. Many cases make
 * a listener, a child or a root constructor throw, dispose the instance or replace its touch
 * processor in mid-call, and check that the work still ends in a consistent state.
 */
#include "velmora/core/Velmora.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "velmora/animation/Juggler.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Stage.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/events/TouchMarker.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Log.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/ui/Multitouch.h"

namespace {

using coretest::EventLoop;
using velmora::core::Velmora;
using velmora::native::display::Stage3D;
using velmora::native::geom::Rectangle;

// Adds nothing to the base fixture, whose native stage, root class, event list and disposal
// counter the tests use directly. Loops over several cases must therefore reset the list and the
// counter themselves.
class VelmoraTest : public coretest::HeadlessStage {};

TEST_F(VelmoraTest, ConstructionRegistersTheNewestAsCurrent) {
    nativeStage->setColor(0x123456);
    auto a = make();
    EXPECT_EQ(Velmora::all(), std::vector<std::shared_ptr<Velmora>>{a});
    EXPECT_EQ(Velmora::current(), a);
    auto viewPort = std::make_shared<Rectangle>(10, 20, 99.7, 50.9);
    auto b = make("baseline", viewPort);
    EXPECT_EQ(Velmora::all(), (std::vector<std::shared_ptr<Velmora>>{a, b}));
    EXPECT_EQ(Velmora::current(), b);

    // The stage takes the viewport's size, truncated, and the native stage's colour.
    EXPECT_EQ(a->stage()->stageWidth(), 64);
    EXPECT_EQ(a->stage()->stageHeight(), 48);
    EXPECT_EQ(b->stage()->stageWidth(), 99);
    EXPECT_EQ(b->stage()->stageHeight(), 50);
    EXPECT_EQ(b->stage()->color(), 0x123456u);
    // The caller's rectangle itself is kept; the setter stores a copy.
    EXPECT_EQ(b->viewPort(), viewPort);
    b->setViewPort(viewPort);
    EXPECT_NE(b->viewPort(), viewPort);
    EXPECT_EQ(b->viewPort()->width, 99.7);

    EXPECT_EQ(a->stage3D(), layer());
    EXPECT_EQ(nativeStage->getChildAt(nativeStage->numChildren() - 1), b->nativeOverlay());
    EXPECT_EQ(nativeStage->scaleMode(), "noScale");
    EXPECT_EQ(nativeStage->align(), "TL");
    EXPECT_FALSE(a->contextValid());
    EXPECT_FALSE(a->profile().has_value());
    EXPECT_EQ(a->context(), nullptr);
    EXPECT_FALSE(a->shareContext());
    EXPECT_FALSE(a->isStarted());
    // The back buffer's size cannot be read while context() is null: the getter raises an error
    // and does not answer 0.
    EXPECT_THROW(a->backBufferWidth(), velmora::native::TypeError);

    // Disposing an instance that is not current removes it from the list and leaves the current
    // one alone.
    a->dispose();
    EXPECT_EQ(Velmora::all(), std::vector<std::shared_ptr<Velmora>>{b});
    EXPECT_EQ(Velmora::current(), b);
    // Disposing the current instance leaves no current one. The class-wide getters must then still
    // answer: null for the pointers and 1 for the scale factor.
    b->dispose();
    EXPECT_TRUE(Velmora::all().empty());
    EXPECT_EQ(Velmora::current(), nullptr);
    EXPECT_EQ(Velmora::currentContext(), nullptr);
    EXPECT_EQ(Velmora::currentJuggler(), nullptr);
    EXPECT_EQ(Velmora::currentContentScaleFactor(), 1.0);
}

TEST_F(VelmoraTest, ARefusedConstructionLeavesEverythingAsItWas) {
    auto first = make();
    // The first instance needs its live context before the cases run, both to register the program
    // and to make its layer one that can be shared.
    settle();
    first->registerProgramFromSource("kept", "mov op, va0", "mov oc, fc0");
    struct Case {
        const char* what;
        std::function<void()> construct;
        const char* message;
    };
    // Each case on a native stage of its own; the sharing cases on the first
    // instance's layer, whose context is live.
    std::shared_ptr<velmora::native::display::Stage> target;
    // The target is captured by reference, so each case uses the stage that the loop has just put
    // there. The case without a GPU layer replaces it once more, and the checks after the call
    // then look at that replacement.
    const auto onTarget = [&](const velmora::native::Value& profile,
                              std::shared_ptr<Stage3D> stage3D = nullptr) {
        Velmora::create(rootClass, target, nullptr, std::move(stage3D), "auto", profile);
    };
    const Case cases[] = {
        {"no stage", [&] { Velmora::create(rootClass, nullptr); }, "Stage must not be null"},
        {"no GPU layer",
         [&] {
             target = std::make_shared<velmora::native::display::Stage>(8, 8, 1, 0);
             onTarget("baseline");
         },
         "The native stage has no GPU layer"},
        {"null profile", [&] { onTarget(velmora::native::Value()); },
         "Profile must be of type 'String' or 'Array'"},
        {"number profile", [&] { onTarget(3); }, "Profile must be of type 'String' or 'Array'"},
        {"sharing with auto", [&] { onTarget("auto", layer()); },
         "When sharing the context3D, the actual profile has to be supplied"},
        {"sharing with a list",
         [&] { onTarget(velmora::native::Value::array({"baseline"}), layer()); },
         "When sharing the context3D, the actual profile has to be supplied"},
        // The layer refuses the name at once; the error passes out.
        {"refused request", [&] { onTarget("best"); }, "Invalid profile: \"best\""},
    };
    for (const Case& c : cases) {
        // A fresh stage for each case keeps its default settings, so any change left behind by a
        // refused construction shows up in the checks below.
        target = std::make_shared<velmora::native::display::Stage>(32, 32);
        try {
            c.construct();
            ADD_FAILURE() << c.what << ": constructed";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
        EXPECT_EQ(Velmora::all(), std::vector<std::shared_ptr<Velmora>>{first}) << c.what;
        EXPECT_EQ(Velmora::current(), first) << c.what;
        EXPECT_TRUE(first->hasProgram("kept")) << c.what;
        // The native stage as it was: no overlay, no listener, its own settings.
        EXPECT_EQ(target->numChildren(), 0) << c.what;
        EXPECT_EQ(target->scaleMode(), "showAll") << c.what;
        EXPECT_EQ(target->align(), "") << c.what;
        for (const char* type : {"enterFrame", "keyDown", "keyUp", "resize", "mouseLeave",
                                 "mouseDown", "mouseMove", "mouseUp"}) {
            EXPECT_FALSE(target->hasEventListener(type)) << c.what << " " << type;
        }
        // The stage made with no GPU layers has an empty list, on which front() would be undefined
        // behaviour.
        if (!target->stage3Ds().empty()) {
            EXPECT_FALSE(target->stage3Ds().front()->hasEventListener("context3DCreate")) << c.what;
            EXPECT_FALSE(target->stage3Ds().front()->hasEventListener("error")) << c.what;
        }
    }
    // The shared layer's context data is the first instance's still, and the
    // start-up of a refused sharing instance never runs.
    run(5);
    EXPECT_EQ(Velmora::current(), first);
    EXPECT_TRUE(first->hasProgram("kept"));
}

TEST_F(VelmoraTest, TheClassWideSwitchesChangeOnlyWhileNoInstanceIsCurrent) {
    struct Case {
        const char* what;
        void (*set)(bool);
        bool (*get)();
        const char* message;
    };
    const Case cases[] = {
        {"handleLostContext", Velmora::setHandleLostContext, Velmora::handleLostContext,
         "'handleLostContext' must be set before Velmora instance is created"},
        {"multitouchEnabled", Velmora::setMultitouchEnabled, Velmora::multitouchEnabled,
         "'multitouchEnabled' must be set before Velmora instance is created"},
    };
    for (const Case& c : cases) {
        auto a = make();
        auto b = make();
        // The value is read first so that the attempt below is a real change whatever the switch
        // was set to.
        const bool before = c.get();
        try {
            c.set(!before);
            ADD_FAILURE() << c.what << ": changed";
        } catch (const velmora::native::IllegalOperationError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(c.get(), before) << c.what;
        b->dispose();  // a stays, but is not current
        // Going through true, false and true makes the switch change in both directions whatever
        // it was before. It ends at true, which the set(false) further down and the input mode
        // after the loop rely on.
        for (bool value : {true, false, true}) {
            c.set(value);
            EXPECT_EQ(c.get(), value) << c.what;
        }
        a->makeCurrent();
        EXPECT_THROW(c.set(false), velmora::native::IllegalOperationError) << c.what;
        // With the current instance disposed the switches are open again, which the change after
        // the loop needs.
        a->dispose();
    }
    // The last case left the switch at true, and that already shows in the native input mode;
    // turning it off must change the mode at once.
    EXPECT_EQ(velmora::native::ui::Multitouch::inputMode(), "touchPoint");
    Velmora::setMultitouchEnabled(false);
    EXPECT_EQ(velmora::native::ui::Multitouch::inputMode(), "none");
}

TEST_F(VelmoraTest, ContentScaleFactorIsBackBufferPixelsPerStageUnit) {
    nativeStage = std::make_shared<velmora::native::display::Stage>(640, 960, 2.0);
    auto velmora = make();
    settle();
    // The viewport is 640 wide and the stage now 320 units, so the factor is 640 / 320 = 2.
    // High-resolution support brings in the native density of 2, and 640 * 2 / 320 gives 4.
    velmora->stage()->setStageWidth(320);
    EXPECT_EQ(velmora->contentScaleFactor(), 2.0);
    velmora->setSupportHighResolutions(true);
    EXPECT_EQ(velmora->contentScaleFactor(), 4.0);
    EXPECT_EQ(Velmora::currentContentScaleFactor(), 4.0);
}

TEST_F(VelmoraTest, SettingsBeforeTheContextAreStoredAndAppliedAtSetUp) {
    auto velmora = make();
    auto processor = velmora->touchProcessor();
    velmora->setSimulateMultitouch(true);
    velmora->setAntiAliasing(4);
    velmora->setEnableErrorChecking(true);
    // The instance holds the setting back until its set-up, so the processor does not have it yet.
    EXPECT_FALSE(processor->simulateMultitouch());
    settle();
    EXPECT_TRUE(processor->simulateMultitouch());
    EXPECT_TRUE(velmora->context()->enableErrorChecking());
    EXPECT_EQ(velmora->context()->backBufferCalls().back().antiAlias, 4);
    // From now on at once; an equal value does nothing.
    const std::size_t calls = velmora->context()->backBufferCalls().size();
    velmora->setAntiAliasing(4);
    velmora->setSupportHighResolutions(false);
    EXPECT_EQ(velmora->context()->backBufferCalls().size(), calls);
    velmora->setAntiAliasing(2);
    EXPECT_EQ(velmora->context()->backBufferCalls().size(), calls + 1);
    velmora->setSimulateMultitouch(false);
    EXPECT_FALSE(processor->simulateMultitouch());

    // Another processor replaces (and disposes) this one and is handed nothing.
    velmora->setTouchProcessor(processor);
    // Handing over the processor already in use must not dispose it; switching its marker on still
    // works.
    processor->setSimulateMultitouch(true);
    EXPECT_TRUE(processor->simulateMultitouch());
    auto replacement = std::make_shared<velmora::events::TouchProcessor>(velmora->stage());
    velmora->setTouchProcessor(replacement);
    EXPECT_FALSE(processor->simulateMultitouch());  // disposed: its marker is gone
    EXPECT_EQ(velmora->touchProcessor(), replacement);
    EXPECT_FALSE(replacement->simulateMultitouch());
}

TEST_F(VelmoraTest, TheContextArrivesAndIsSetUp) {
    velmora::native::LogCapture log;
    auto velmora = make("baselineExtended", std::make_shared<Rectangle>(-8, 4, 40.6, 100));
    // The recorder is attached before settle(), since the events of the set-up are sent only while
    // that runs.
    record(*velmora);
    EXPECT_FALSE(velmora->contextValid());
    settle();

    ASSERT_TRUE(velmora->contextValid());
    EXPECT_EQ(velmora->context(), layer()->context3D());
    EXPECT_EQ(Velmora::currentContext(), velmora->context());
    EXPECT_EQ(velmora->profile(), velmora::native::NullableString("baselineExtended"));
    EXPECT_EQ(events, (std::vector<std::string>{"context3DCreate", "rootCreated"}));
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0], "[Velmora] Initialization complete.");
    EXPECT_EQ(log.entries()[1], "[Velmora] Display Driver: " + velmora->context()->driverInfo());

    ASSERT_NE(velmora->root(), nullptr);
    EXPECT_EQ(velmora->stage()->getChildAt(0), velmora->root());
    // The viewport (-8, 4, 40.6, 100) clipped to the 64 × 48 native stage.
    EXPECT_EQ(velmora->backBufferWidth(), 32);
    // Horizontally the viewport runs from -8 to 32.6; cut at 0 it gives a width of 32. Vertically
    // it runs from 4 to 104; cut at 48 it leaves 44. The layer goes to the corner of the clipped
    // area, (0, 4), and not to -8.
    EXPECT_EQ(velmora->backBufferHeight(), 44);
    EXPECT_EQ(velmora->backBufferPixelsPerPoint(), 1);
    EXPECT_EQ(layer()->x(), 0);
    EXPECT_EQ(layer()->y(), 4);
}

TEST_F(VelmoraTest, FramesClearToTheStageColourAndPresent) {
    auto velmora = make();
    record(*velmora);
    settle();
    int presented = 0;
    velmora->context()->setPresenter([&](auto, int width, int height) {
        ++presented;
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
    });
    velmora->stage()->setColor(0x336699);
    // Drops the events of the set-up, so that the list holds only what the frame sends.
    events.clear();
    velmora->render();
    EXPECT_EQ(events, std::vector<std::string>{"render"});
    EXPECT_EQ(presented, 1);
    // The corner farthest from the origin shows that the clear reaches the whole 64 by 48 buffer.
    EXPECT_EQ(pixel(*velmora->context(), 63, 47), 0xFF336699u);

    velmora->stage()->setColor(0xFF0000);
    velmora->render();
    EXPECT_EQ(presented, 2);
    EXPECT_EQ(pixel(*velmora->context()), 0xFFFF0000u);
}

TEST_F(VelmoraTest, AViewportChangeIsAppliedAtTheNextFrame) {
    auto velmora = make();
    settle();
    velmora->render();
    EXPECT_EQ(velmora->backBufferWidth(), 64);

    // Changed in place: the next frame applies it.
    velmora->viewPort()->setTo(16, 8, 99.7, 20);
    velmora->render();
    // The viewport runs from 16 to 115.7 and is cut at the native stage's 64, which leaves 48. The
    // scale factor below still uses the full width of 99.7 over the stage's 64 units, so clipping
    // does not alter it.
    EXPECT_EQ(velmora->backBufferWidth(), 48);
    EXPECT_EQ(velmora->backBufferHeight(), 20);
    EXPECT_EQ(layer()->x(), 16);
    EXPECT_EQ(layer()->y(), 8);
    EXPECT_DOUBLE_EQ(velmora->contentScaleFactor(), 99.7 / 64);
    EXPECT_DOUBLE_EQ(Velmora::currentContentScaleFactor(), 99.7 / 64);

    // Equal values apply nothing; a new anti-aliasing level applies at once.
    layer()->setX(0);
    // The layer was moved to 0 by hand as a trace. It stays there after a frame with an equal
    // viewport, which shows that nothing was applied again; the anti-aliasing change then puts it
    // back at 16 without a frame.
    velmora->setViewPort(std::make_shared<Rectangle>(16, 8, 99.7, 20));
    velmora->render();
    EXPECT_EQ(layer()->x(), 0);
    velmora->setAntiAliasing(2);
    EXPECT_EQ(layer()->x(), 16);

    // The native pixel density counts only with high-resolution support.
    nativeStage->setContentsScaleFactor(2);
    // The density is now 2, yet the frame must still report 1 pixel per point. The setter below
    // changes that without waiting for another frame.
    velmora->render();
    EXPECT_EQ(velmora->backBufferPixelsPerPoint(), 1);
    velmora->setSupportHighResolutions(true);
    EXPECT_EQ(velmora->backBufferPixelsPerPoint(), 2);
    EXPECT_DOUBLE_EQ(velmora->contentScaleFactor(), 2 * 99.7 / 64);
}

TEST_F(VelmoraTest, DisposeReleasesWhatItOwnsOnce) {
    auto velmora = make();
    settle();
    // Context, juggler and overlay are fetched beforehand so that they can be compared and
    // examined after the disposal.
    auto context = velmora->context();
    auto juggler = velmora->juggler();
    auto overlay = velmora->nativeOverlay();

    velmora->setSimulateMultitouch(true);
    // Counted after the marker was switched on, so it covers the root and the marker. Disposal
    // removes the marker alone: the root is disposed but stays a child, hence one less below.
    const int stageChildren = velmora->stage()->numChildren();
    velmora->dispose();
    // The second call must have no effect, which the disposal count of exactly 1 proves.
    velmora->dispose();
    EXPECT_EQ(rootDisposals, 1);
    // The touch processor is disposed: its marker is off the stage.
    EXPECT_EQ(velmora->stage()->numChildren(), stageChildren - 1);
    EXPECT_FALSE(velmora->touchProcessor()->simulateMultitouch());
    for (const char* type : {"enterFrame", "keyDown", "keyUp", "resize", "mouseLeave", "mouseDown",
                             "mouseMove", "mouseUp"}) {
        EXPECT_FALSE(nativeStage->hasEventListener(type)) << type;
    }
    EXPECT_FALSE(layer()->hasEventListener("error"));
    EXPECT_EQ(context->driverInfo(), "Disposed");
    EXPECT_EQ(overlay->parent(), nullptr);
    EXPECT_TRUE(Velmora::all().empty());
    EXPECT_EQ(Velmora::current(), nullptr);
    EXPECT_EQ(velmora->juggler(), juggler);
    EXPECT_FALSE(velmora->contextValid());

    // Detached from the layer: a new context there is not taken up.
    record(*velmora);
    // The layer outlives the instance and can get another context. The disposed instance must send
    // no events for it and keep pointing to its old one.
    layer()->requestContext3D("auto", std::string("baseline"));
    settle();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(velmora->context(), context);
}

TEST_F(VelmoraTest, AStageChildWhoseDisposeRaisesStopsNoneOfTheDispose) {
    // Added after the root, so disposed before it (last first).
    struct Raising : velmora::display::Sprite {
        void dispose() override {
            // The base disposal runs first, so the child itself is fully released and only the
            // error it raises is left to deal with.
            Sprite::dispose();
            throw std::runtime_error("dispose");
        }
    };
    auto velmora = make();
    settle();
    auto context = velmora->context();
    velmora->stage()->addChild(std::make_shared<Raising>());
    // The error does reach the caller, but only after the rest of the disposal has run: the root,
    // the registry and the context checked below are all dealt with.
    EXPECT_THROW(velmora->dispose(), std::runtime_error);
    EXPECT_EQ(rootDisposals, 1);
    EXPECT_TRUE(Velmora::all().empty());
    EXPECT_EQ(Velmora::current(), nullptr);
    EXPECT_EQ(context->driverInfo(), "Disposed");
    // The touch processor no longer hears keys.
    EXPECT_FALSE(velmora->stage()->hasEventListener("keyDown"));
    // Nothing is left for a second call.
    EXPECT_NO_THROW(velmora->dispose());
    EXPECT_EQ(rootDisposals, 1);
}

TEST_F(VelmoraTest, AListenerThatRaisesDuringTheSetUpStopsNoneOfIt) {
    // A listener of the new context, or of the root joining the stage. The
    // raising context listener comes before the recording one, so that one
    // hears nothing.
    struct Case {
        const char* type;
        bool onStage;
        std::vector<std::string> heard;
    };
    // In the first case the error comes before the recorder's turn, so "context3DCreate" goes
    // unheard while "rootCreated" is still sent. In the second it comes from the stage as the root
    // joins, so the recorder hears both.
    const Case cases[] = {{"context3DCreate", false, {"rootCreated"}},
                          {"added", true, {"context3DCreate", "rootCreated"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto velmora = make();
        velmora::events::EventDispatcher& raiser =
            c.onStage ? static_cast<velmora::events::EventDispatcher&>(*velmora->stage())
                      : *velmora;
        const auto raising =
            velmora::native::Function::of([] { throw std::runtime_error("listener"); });
        raiser.addEventListener(c.type, raising);
        // The list is shared by the cases and must be emptied before the recorder is attached.
        events.clear();
        record(*velmora);
        EXPECT_THROW(settle(), std::runtime_error);
        // The root still comes, and is announced.
        EXPECT_TRUE(velmora->root());
        EXPECT_EQ(events, c.heard);
        // Taken off before the disposal, so that the raising listener plays no part in it.
        raiser.removeEventListener(c.type, raising);
        velmora->dispose();
    }
}

TEST_F(VelmoraTest, AProcessorWhoseDisposeRaisesIsReplacedAllTheSame) {
    auto velmora = make();
    settle();
    // Switching simulation on puts a marker on the stage. The old processor removes it when
    // disposed, and that is what sets off the raising "removed" listener.
    velmora->setSimulateMultitouch(true);
    const auto raising = velmora::native::Function::of([] { throw std::runtime_error("removed"); });
    velmora->stage()->addEventListener("removed", raising);
    auto next = std::make_shared<velmora::events::TouchProcessor>(velmora->stage());
    EXPECT_THROW(velmora->setTouchProcessor(next), std::runtime_error);
    // The new processor is in place although the call threw, so a caller that catches the error is
    // not left with the disposed one.
    EXPECT_EQ(velmora->touchProcessor(), next);
    velmora->stage()->removeEventListener("removed", raising);
    velmora->dispose();
}

// The instance forwards to its touch processor; a listener that the call
// reaches (or an override) may replace the processor, which frees the old
// one: it is held until its call ends.
TEST_F(VelmoraTest, AProcessorReplacedWhileTheInstanceForwardsToItLastsTheCall) {
    // Runs its hook as the mouse leaves, before queuing that; notes its end.
    // (A weak_ptr would keep its memory, and a late write into it unseen.)
    struct Hooked : velmora::events::TouchProcessor {
        Hooked(const std::shared_ptr<velmora::display::Stage>& stage, bool* gone)
            : TouchProcessor(stage), gone(gone) {}
        // The flag belongs to the test and not to this object, so it can still be read once the
        // processor has been destroyed.
        ~Hooked() override { *gone = true; }
        void enqueueMouseLeftStage() override {
            // The hook is moved into a local and cleared before it runs, so it runs once and its
            // callable does not go away with the member. The base call after it still uses this
            // object, which is why the instance must hold the processor until the method returns.
            if (const auto once = std::exchange(hook, nullptr)) once();
            TouchProcessor::enqueueMouseLeftStage();
        }
        std::function<void()> hook;
        bool* gone;
    };
    enum class Step { simulationOff, simulationOn, setUp, mouseLeave };
    struct Case {
        const char* name;
        Step step;
        const char* markerEvent;  // the marker's event on the stage that replaces it
    };
    const Case cases[] = {
        {"switching simulated multitouch off", Step::simulationOff, "removed"},
        {"switching simulated multitouch on", Step::simulationOn, "added"},
        {"the set-up handing the stored setting on", Step::setUp, "added"},
        {"the mouse leaving the native stage", Step::mouseLeave, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto velmora = make();
        const auto stage = velmora->stage();
        bool gone = false;
        auto hooked = std::make_shared<Hooked>(stage, &gone);
        // Used only to set the hook while the processor is still in place; after the replacement
        // the pointer dangles.
        Hooked* const first = hooked.get();
        // Moving the pointer in leaves the instance as the sole owner, so a replacement during the
        // call would destroy the processor at once if the call did not hold it.
        velmora->setTouchProcessor(std::move(hooked));  // held by the instance alone
        // For the set-up case the setting is stored before the context arrives, so that settle()
        // hands it on later. The other cases need the set-up behind them, so that their call
        // reaches the processor directly.
        if (c.step == Step::setUp) {
            velmora->setSimulateMultitouch(true);
        } else {
            settle();
        }
        // Switching off removes a marker, so one has to be there first.
        if (c.step == Step::simulationOff) velmora->setSimulateMultitouch(true);
        velmora->start();

        const auto next = std::make_shared<velmora::events::TouchProcessor>(stage);
        const auto replace = [&] { velmora->setTouchProcessor(next); };
        if (c.markerEvent) {
            stage->addEventListener(
                c.markerEvent,
                velmora::native::Function::of([&](std::shared_ptr<velmora::events::Event> e) {
                    // Other objects, such as the root joining during the set-up, can cause the
                    // same event. The check of the target lets only the marker trigger the
                    // replacement.
                    if (dynamic_cast<velmora::events::TouchMarker*>(e->target())) replace();
                }));
        } else {
            first->hook = replace;
        }
        switch (c.step) {
            case Step::simulationOff:
                velmora->setSimulateMultitouch(false);
                break;
            case Step::simulationOn:
                velmora->setSimulateMultitouch(true);
                break;
            case Step::setUp:
                settle();
                break;
            case Step::mouseLeave:
                nativeStage->dispatchEvent(
                    std::make_shared<velmora::native::events::Event>("mouseLeave"));
                break;
        }
        EXPECT_EQ(velmora->touchProcessor(), next);
        // Holding the old processor must end with the call; were it kept any longer, the flag
        // would still be false.
        EXPECT_TRUE(gone);
        // The old processor took its marker away; the new one got no setting.
        for (int i = 0; i < stage->numChildren(); ++i) {
            EXPECT_FALSE(
                std::dynamic_pointer_cast<velmora::events::TouchMarker>(stage->getChildAt(i)));
        }
        // The listener refers to locals of this pass by reference, so it is removed before they go
        // away and before the disposal takes any marker off.
        stage->removeEventListeners();
        velmora->dispose();
    }
}

// A listener of the set-up that disposes the instance ends the set-up there:
// no root joins the disposed stage and the disposed processor adds no marker.
TEST_F(VelmoraTest, AnInstanceDisposedByASetUpListenerIsSetUpNoFurther) {
    struct Case {
        const char* type;
        bool rootMade;
    };
    for (const Case c : {Case{"context3DCreate", false}, Case{"rootCreated", true}}) {
        SCOPED_TRACE(c.type);
        // The counter is shared by both cases, so it starts from zero in each.
        rootDisposals = 0;
        auto velmora = make();
        velmora->setSimulateMultitouch(true);
        velmora->addEventListener(c.type,
                                  velmora::native::Function::of([&] { velmora->dispose(); }));
        events.clear();
        record(*velmora);
        settle();
        // Disposal during "context3DCreate" comes before the root is made, so there is none.
        // During "rootCreated" the root already exists; it is disposed once and stays on the
        // stage.
        EXPECT_EQ(velmora->root() != nullptr, c.rootMade);
        EXPECT_EQ(velmora->stage()->numChildren(), c.rootMade ? 1 : 0);
        EXPECT_EQ(rootDisposals, c.rootMade ? 1 : 0);
        EXPECT_FALSE(velmora->touchProcessor()->simulateMultitouch());
        // The recorder was added after the disposing listener and still hears the event during
        // which the instance was disposed. Only later events are left out.
        const std::vector<std::string> heard =
            c.rootMade ? std::vector<std::string>{"context3DCreate", "rootCreated"}
                       : std::vector<std::string>{"context3DCreate"};
        EXPECT_EQ(events, heard);
    }
}

// A disposed instance makes no root: none is constructed, none joins its
// stage, none is announced, however the root class arrives.
TEST_F(VelmoraTest, ADisposedInstanceMakesNoRoot) {
    enum class Dispose { BEFORE_SETTING, IN_THE_ROOTS_CONSTRUCTOR, AS_THE_ROOT_JOINS };
    struct Case {
        const char* label;
        Dispose when;
        // Given at creation, or set once a context exists.
        bool classAtCreation;
        int constructed;
        int disposed;
        bool joined;
    };
    const Case cases[] = {
        {"class set on a disposed instance", Dispose::BEFORE_SETTING, false, 0, 0, false},
        {"constructor disposes, class at creation", Dispose::IN_THE_ROOTS_CONSTRUCTOR, true, 1, 1,
         false},
        {"constructor disposes, class set later", Dispose::IN_THE_ROOTS_CONSTRUCTOR, false, 1, 1,
         false},
        // It joined before the instance went, and went with its stage.
        {"an addedToStage listener disposes", Dispose::AS_THE_ROOT_JOINS, true, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rootDisposals = 0;
        int constructed = 0;
        std::shared_ptr<Velmora> velmora;
        auto quitting = std::make_shared<velmora::native::Class>("tests::QuittingRoot", [&] {
            ++constructed;
            auto root = std::make_shared<coretest::CountingRoot>(&rootDisposals);
            // The instance is captured by reference because it is assigned only after this factory
            // has been built. The factory must not run inside create(), when the pointer is still
            // null; it runs in settle() or in setRootClass().
            if (c.when == Dispose::IN_THE_ROOTS_CONSTRUCTOR) velmora->dispose();
            if (c.when == Dispose::AS_THE_ROOT_JOINS) {
                root->addEventListener("addedToStage", velmora::native::Function::of(
                                                           [&velmora] { velmora->dispose(); }));
            }
            return root;
        });
        velmora = Velmora::create(c.classAtCreation ? quitting : nullptr, nativeStage, nullptr,
                                  nullptr, "auto", "baseline");
        events.clear();
        record(*velmora);
        settle();
        if (c.when == Dispose::BEFORE_SETTING) velmora->dispose();
        if (!c.classAtCreation) velmora->setRootClass(quitting);
        EXPECT_EQ(constructed, c.constructed);
        // A root whose constructor disposes the instance never joins the stage, yet it must still
        // be disposed once, since nothing else would do so.
        EXPECT_EQ(rootDisposals, c.disposed);
        EXPECT_EQ(velmora->root() != nullptr, c.joined);
        EXPECT_EQ(velmora->stage()->numChildren(), c.joined ? 1 : 0);
        // Even in the last case, where the root did join, "rootCreated" is not sent, because the
        // instance was disposed while the root was joining.
        EXPECT_EQ(events, std::vector<std::string>{"context3DCreate"});
    }
}

TEST_F(VelmoraTest, AFrameWhoseListenerDisposesTheInstanceEndsCleanly) {
    auto velmora = make();
    settle();
    velmora->start();
    // The listener finds the instance through current() and captures no pointer. A captured owner
    // would keep the instance alive and defeat the test.
    velmora->stage()->addEventListener(
        "enterFrame", velmora::native::Function::of([] { Velmora::current()->dispose(); }));
    // The raw pointer stays valid only while the registry holds the instance. The listener drops
    // those references during the frame, so nextFrame() has to keep the instance alive until it
    // returns, and the pointer must not be used afterwards.
    Velmora* raw = velmora.get();
    velmora.reset();  // all() and current() hold it alone now
    raw->nextFrame();
    EXPECT_TRUE(Velmora::all().empty());
}

TEST_F(VelmoraTest, ALiveContextOnTheLayerIsSharedAndNeverClearedOrPresented) {
    // Stands in for other code that owns the context: it is requested, configured and cleared to
    // blue before any instance exists.
    layer()->requestContext3D("auto", std::string("standard"));
    settle();
    auto shared = layer()->context3D();
    shared->configureBackBuffer(64, 48, 0, true, false);
    shared->clear(0, 0, 1, 1);
    int presented = 0;
    shared->setPresenter([&](auto, int, int) { ++presented; });

    auto velmora = make("standard");
    record(*velmora);
    EXPECT_TRUE(velmora->shareContext());
    EXPECT_EQ(velmora->profile(), velmora::native::NullableString("standard"));
    EXPECT_FALSE(velmora->contextValid());
    // Sharing is known from the construction on, but the start-up is deferred, so the context
    // becomes valid only after the event loop has moved on.
    EventLoop::advance(1);
    EXPECT_EQ(events, (std::vector<std::string>{"context3DCreate", "rootCreated"}));
    EXPECT_EQ(velmora->context(), shared);

    velmora->stage()->setColor(0xFF0000);
    velmora->render();
    EXPECT_EQ(presented, 0);
    // The pixel is still the blue of the earlier clear although the stage is red, so the frame did
    // not clear the shared buffer.
    EXPECT_EQ(pixel(*shared), 0xFF0000FFu);

    // The instance did not create this context and must leave it running for its other users.
    velmora->dispose();
    EXPECT_NE(shared->driverInfo(), "Disposed");
}

TEST_F(VelmoraTest, DisposingASharingInstanceCancelsItsPendingStartUp) {
    layer()->requestContext3D("auto", std::string("baseline"));
    settle();
    auto velmora = make("baseline");
    record(*velmora);
    // Disposed before the event loop moves, while the deferred start-up is still waiting. If it
    // ran after all, it would send events.
    velmora->dispose();
    EventLoop::advance(5);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Velmora::current(), nullptr);
}

TEST_F(VelmoraTest, ALostContextIsSetUpAgainWithAFreshProgramCache) {
    auto velmora = make();
    record(*velmora);
    settle();
    auto root = velmora->root();
    velmora->registerProgramFromSource("quad", "mov op, va0", "mov oc, fc0");
    velmora->stage()->setColor(0x00FF00);
    // A red quad over the right half: its batch registers its program.
    auto quad = std::make_shared<velmora::display::Quad>(32, 48, 0xFF0000);
    // At x 32 the 32 wide quad covers 32 to 64, so the pixel at (40, 20) is red and the left half
    // keeps the green stage colour.
    quad->setX(32);
    velmora->stage()->addChild(quad);
    velmora->render();
    EXPECT_TRUE(velmora->hasProgram("QB_q"));
    events.clear();

    layer()->simulateDeviceLoss();
    EXPECT_FALSE(velmora->contextValid());
    // This construction takes over as the current instance. If the render() below did any work for
    // the lost context, it would make its own instance current again, and the check would notice.
    auto other = Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
    velmora->render();  // nothing while the context is lost
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Velmora::current(), other);
    other->dispose();

    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_EQ(velmora->context(), layer()->context3D());
    // The root survives the loss and is not made again, so "rootCreated" is not sent a second
    // time.
    EXPECT_EQ(events, std::vector<std::string>{"context3DCreate"});
    EXPECT_EQ(velmora->root(), root);
    EXPECT_FALSE(velmora->hasProgram("quad"));
    EXPECT_FALSE(velmora->hasProgram("QB_q"));
    velmora->render();
    // The batch's program is registered again on the new context and draws.
    EXPECT_TRUE(velmora->hasProgram("QB_q"));
    EXPECT_EQ(pixel(*velmora->context()), 0xFF00FF00u);
    EXPECT_EQ(pixel(*velmora->context(), 40, 20), 0xFFFF0000u);
}

TEST_F(VelmoraTest, WithoutLostContextHandlingANewContextIsAFatalError) {
    // Must come before make(), since the switch is locked while an instance is current.
    Velmora::setHandleLostContext(false);
    auto velmora = make();
    record(*velmora);
    settle();
    EXPECT_THROW(Velmora::setHandleLostContext(true), velmora::native::IllegalOperationError);
    auto lost = velmora->context();
    // A listener of lower priority does not hear of the new context.
    int heard = 0;
    layer()->addEventListener("context3DCreate", velmora::native::Function::of([&] { ++heard; }));
    events.clear();
    velmora::native::LogCapture log;

    layer()->simulateDeviceLoss();
    settle();
    EXPECT_EQ(events, std::vector<std::string>{"fatalError"});
    EXPECT_EQ(heard, 0);
    // The instance does not take up the new context; it keeps the lost one and reports the fatal
    // error.
    EXPECT_EQ(velmora->context(), lost);
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{
                  "[Velmora] The application lost the device context!",
                  "[Velmora] Enable 'Velmora.handleLostContext' to avoid this error."}));

    // The switch is class-wide and would carry over to later tests. The instance has to go first,
    // because the setter throws while one is current.
    velmora->dispose();
    Velmora::setHandleLostContext(true);
    EXPECT_TRUE(Velmora::handleLostContext());
}

TEST_F(VelmoraTest, TheRootClassIsUsedOnceAndGuarded) {
    auto velmora = Velmora::create(nullptr, nativeStage, nullptr, nullptr, "auto", "baseline");
    record(*velmora);
    settle();
    EXPECT_EQ(events, std::vector<std::string>{"context3DCreate"});
    EXPECT_EQ(velmora->root(), nullptr);

    // A factory that makes no display object, or nothing at all.
    auto point = std::make_shared<velmora::native::Class>(
        "native.geom::Point", [] { return std::make_shared<velmora::native::geom::Point>(); });
    auto empty = std::make_shared<velmora::native::Class>("app::Empty", nullptr);
    // The message names the class by the part after "::", so "native.geom::Point" appears as
    // "Point". The second class has no factory at all and must be refused in the same way.
    for (const auto& [cls, message] : {std::pair{point, "Invalid root class: [class Point]"},
                                       std::pair{empty, "Invalid root class: [class Empty]"}}) {
        auto instance =
            Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
        settle();
        try {
            instance->setRootClass(cls);
            ADD_FAILURE() << message << ": accepted";
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.message(), message);
        }
        // A refused class leaves no root behind.
        EXPECT_EQ(instance->root(), nullptr);
        instance->dispose();
    }

    // The first instance's context is still live on this layer, so a definite profile is needed
    // here; "auto" would be refused when sharing.
    auto velmora2 = Velmora::create(nullptr, nativeStage, nullptr, nullptr, "auto", "baseline");
    settle();
    events.clear();
    record(*velmora2);
    // The context is already there, so the root is made within this call and announced before it
    // returns.
    velmora2->setRootClass(rootClass);
    ASSERT_NE(velmora2->root(), nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"rootCreated"});
    try {
        // The timing is checked before the class: this one could not make a root either, but the
        // message complains about the late change.
        velmora2->setRootClass(point);
        ADD_FAILURE() << "accepted";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.message(), "Root class may not change after root has been instantiated");
    }
    EXPECT_EQ(velmora2->rootClass(), rootClass);
}

}  // namespace
