// The main class's frame loop on the manual clock: native frames advance and
// render by the passed time; the viewport sets the back buffer, the GPU
// layer's place, the projection and the native overlay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/animation/Juggler.h"
#include "velmora/animation/Tween.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/display/TestLeaf.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/Touch.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Log.h"
#include "velmora/native/desktop/NativeApplication.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/runner/HeadlessDriver.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/RunnerOptions.h"
#include "velmora/native/runner/WindowEvent.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/setTimeout.h"
#include "velmora/textures/Texture.h"

namespace {

using coretest::EventLoop;
using velmora::native::display3D::Context3D;
using velmora::native::geom::Rectangle;
using BackBufferCall = Context3D::BackBufferCall;
using velmora::core::Velmora;

// Notes the projection that it is drawn with.
class ProjectionProbe : public displaytest::TestLeaf {
public:
    ProjectionProbe() : TestLeaf(10, 10) {}
    void render(velmora::core::RenderSupport& support, double) override {
        projection = support.projectionMatrix();
        ++renders;
    }
    velmora::native::geom::Matrix projection;
    int renders = 0;
};

class VelmoraFrameLoopTest : public coretest::HeadlessStage {
protected:
    // The native stage's frame event.
    void frame() {
        nativeStage->dispatchEvent(std::make_shared<velmora::native::events::Event>("enterFrame"));
    }
    // An instance whose juggler logs its advances, its context arrived.
    std::shared_ptr<Velmora> ready(const velmora::native::Value& profile = "baseline",
                                   std::shared_ptr<Rectangle> viewPort = nullptr) {
        auto velmora = make(profile, std::move(viewPort));
        record(*velmora);
        velmora->juggler()->add(times);
        settle();
        events.clear();
        return velmora;
    }
    int renders() const {
        return static_cast<int>(std::count(events.begin(), events.end(), "render"));
    }

    std::shared_ptr<coretest::TimeLog> times = std::make_shared<coretest::TimeLog>();
};

TEST_F(VelmoraFrameLoopTest, AFramePassesTheTimeSinceTheLastOneAtMostOneSecond) {
    auto velmora = ready();
    EventLoop::setTime(100);
    velmora->start();
    EventLoop::setTime(116);
    frame();
    EventLoop::setTime(3116);  // a gap of 3 s
    frame();
    velmora->stop();
    EventLoop::setTime(13116);  // stopped for 10 s: rendered, not advanced
    frame();
    velmora->start();
    EventLoop::setTime(13141);
    frame();
    ASSERT_EQ(times->times.size(), 3u);
    EXPECT_EQ(times->times[0], 116 / 1000.0 - 100 / 1000.0);
    EXPECT_EQ(times->times[1], 1.0);
    EXPECT_EQ(times->times[2], 13141 / 1000.0 - 13116 / 1000.0);  // as the clock gives it
    EXPECT_EQ(renders(), 4);
    EXPECT_TRUE(velmora->isStarted());
}

TEST_F(VelmoraFrameLoopTest, WhatANativeFrameDoesInEachState) {
    struct Case {
        const char* what;
        void (*set)(Velmora&);
        int renders;
        std::size_t advances;
    };
    const Case cases[] = {
        {"constructed", [](Velmora&) {}, 0, 0},
        {"started", [](Velmora& v) { v.start(); }, 1, 1},
        {"stopped", [](Velmora& v) { v.start(), v.stop(); }, 1, 0},
        {"suspended",
         [](Velmora& v) {
             v.start();
             v.stop(true);
         },
         0, 0},
        {"shared", [](Velmora& v) { v.start(), v.setShareContext(true); }, 0, 0},
        {"context lost",
         [](Velmora& v) {
             v.start();
             v.stage3D()->simulateDeviceLoss();
         },
         0, 0},
    };
    for (const Case& c : cases) {
        nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
        times->times.clear();
        auto velmora = ready();
        auto other =
            Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
        c.set(*velmora);
        // In every state the overlay follows the viewport.
        velmora->viewPort()->setTo(10, 20, 128, 96);
        frame();
        EXPECT_EQ(renders(), c.renders) << c.what;
        EXPECT_EQ(times->times.size(), c.advances) << c.what;
        // Only a frame that does its work makes the instance current.
        EXPECT_EQ(Velmora::current(), c.renders ? velmora : other) << c.what;
        const auto& overlay = velmora->nativeOverlay();
        EXPECT_EQ(overlay->x(), 10) << c.what;
        EXPECT_EQ(overlay->y(), 20) << c.what;
        EXPECT_EQ(overlay->scaleX(), 2) << c.what;
        EXPECT_EQ(overlay->scaleY(), 2) << c.what;
        other->dispose();
        velmora->dispose();
    }
}

TEST_F(VelmoraFrameLoopTest, AViewportBeyondTheNativeStageIsClippedAndProjected) {
    // Native stage 800 × 600, stage 500 × 350, viewport (-100, -50, 1000, 700).
    nativeStage = std::make_shared<velmora::native::display::Stage>(800, 600);
    auto velmora = ready("baselineConstrained", std::make_shared<Rectangle>(0, 0, 500, 350));
    auto probe = std::make_shared<ProjectionProbe>();
    velmora->stage()->addChild(probe);
    auto corner = std::make_shared<velmora::display::Quad>(10, 10, 0xFF0000);
    corner->setX(50);
    corner->setY(25);
    auto far = std::make_shared<velmora::display::Quad>(10, 10, 0x00FF00);
    far->setX(440);
    far->setY(315);
    auto hidden = std::make_shared<velmora::display::Quad>(50, 25, 0x0000FF);
    velmora->stage()->addChild(hidden);
    velmora->stage()->addChild(corner);
    velmora->stage()->addChild(far);
    velmora->stage()->setColor(0x808080);
    layer()->setX(7);
    layer()->setY(9);
    velmora->setViewPort(std::make_shared<Rectangle>(-100, -50, 1000, 700));
    velmora->start();
    EventLoop::setTime(20);
    frame();

    // Each applied change: 32 × 32 first (depth and stencil, no best
    // resolution), then the clipped size; the set-up made the first pair.
    const std::vector<BackBufferCall> calls = {{32, 32, 0, true, false, 5},
                                               {500, 350, 0, true, false, 5},
                                               {32, 32, 0, true, false, 5},
                                               {800, 600, 0, true, false, 5}};
    EXPECT_EQ(velmora->context()->backBufferCalls(), calls);
    EXPECT_EQ(velmora->backBufferWidth(), 800);
    EXPECT_EQ(velmora->backBufferHeight(), 600);
    EXPECT_EQ(layer()->x(), 0);
    EXPECT_EQ(layer()->y(), 0);
    // Projection of the stage rectangle (50, 25, 400, 300): a = 2 / 400,
    // d = -2 / 300, tx = -(100 + 400) / 400, ty = (50 + 300) / 300.
    ASSERT_EQ(probe->renders, 1);
    EXPECT_DOUBLE_EQ(probe->projection.a, 2.0 / 400);
    EXPECT_EQ(probe->projection.b, 0);
    EXPECT_EQ(probe->projection.c, 0);
    EXPECT_DOUBLE_EQ(probe->projection.d, -2.0 / 300);
    EXPECT_DOUBLE_EQ(probe->projection.tx, -500.0 / 400);
    EXPECT_DOUBLE_EQ(probe->projection.ty, 350.0 / 300);
    const auto& overlay = velmora->nativeOverlay();
    EXPECT_EQ(overlay->x(), -100);
    EXPECT_EQ(overlay->y(), -50);
    EXPECT_EQ(overlay->scaleX(), 2);
    EXPECT_EQ(overlay->scaleY(), 2);

    // In pixels: stage point (u, v) lies at native pixel (2u - 100, 2v - 50).
    auto bitmap =
        std::make_shared<velmora::native::display::BitmapData>(801, 601, false, 0xFF123456);
    velmora->context()->drawToBitmapData(bitmap);
    const auto rgb = [&](int x, int y) { return bitmap->getPixel32(x, y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(0, 0), 0xFF0000u);  // the corner quad, not the hidden one
    EXPECT_EQ(rgb(19, 19), 0xFF0000u);
    EXPECT_EQ(rgb(21, 21), 0x808080u);
    EXPECT_EQ(rgb(780, 580), 0x00FF00u);  // the far quad, to the buffer's edge
    EXPECT_EQ(rgb(799, 599), 0x00FF00u);
    EXPECT_EQ(rgb(778, 578), 0x808080u);
    EXPECT_EQ(rgb(800, 600), 0x123456u);  // beyond the 800 × 600 back buffer
}

TEST_F(VelmoraFrameLoopTest, TheBackBufferFollowsTheHostsFeaturesAndDensity) {
    struct Case {
        const char* what;
        bool bestResolutionParameter;
        bool scaleFactorProperty;
        bool highResolutions;
        BackBufferCall call;
        std::int32_t pixelsPerPoint;
    };
    const Case cases[] = {
        {"all there", true, true, true, {64, 48, 0, true, true, 5}, 2},
        {"not asked for", true, true, false, {64, 48, 0, true, false, 5}, 1},
        {"four parameters", false, true, true, {64, 48, 0, true, false, 4}, 2},
        {"no scale factor", true, false, true, {64, 48, 0, true, true, 5}, 1},
    };
    for (const Case& c : cases) {
        velmora::native::system::HostFeatures::current().backBufferBestResolution =
            c.bestResolutionParameter;
        velmora::native::system::HostFeatures::current().stageContentsScaleFactor =
            c.scaleFactorProperty;
        nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48, 2.0);
        auto velmora = ready();
        velmora->setSupportHighResolutions(c.highResolutions);
        EXPECT_EQ(velmora->context()->backBufferCalls().back(), c.call) << c.what;
        EXPECT_EQ(velmora->backBufferPixelsPerPoint(), c.pixelsPerPoint) << c.what;
        EXPECT_EQ(velmora->contentScaleFactor(), c.pixelsPerPoint) << c.what;
        velmora->dispose();
    }
}

TEST_F(VelmoraFrameLoopTest, ASideOfZeroDrawsNothingUntilTheSizeReturns) {
    auto velmora = ready("baselineConstrained");
    int presented = 0;
    velmora->context()->setPresenter([&](auto, int, int) { ++presented; });
    const std::size_t setUpCalls = velmora->context()->backBufferCalls().size();
    velmora->start();
    // Each step's change, whether its frame is drawn, and how many back-buffer
    // calls it makes: none for a side of 0 (not even the 32 × 32 one), and the
    // pair again once a viewport change can be applied. A stage that regains
    // its size finds its back buffer as it was.
    struct Step {
        const char* what;
        void (*change)(Velmora&, velmora::native::display::Stage&);
        bool drawn;
        std::size_t calls;
    };
    const Step steps[] = {
        {"viewport 0 wide", [](Velmora& v, auto&) { v.viewPort()->width = 0; }, false, 0},
        {"viewport back", [](Velmora& v, auto&) { v.viewPort()->width = 64; }, true, 2},
        {"stage 0 high", [](Velmora& v, auto&) { v.stage()->setStageHeight(0); }, false, 0},
        {"stage back", [](Velmora& v, auto&) { v.stage()->setStageHeight(48); }, true, 0},
        {"native stage 0 × 0, viewport moved",
         [](Velmora& v, velmora::native::display::Stage& s) {
             s.resize(0, 0);
             v.viewPort()->x = 1;
         },
         false, 0},
        {"native stage back",
         [](Velmora&, velmora::native::display::Stage& s) { s.resize(64, 48); }, true, 2},
        {"viewport NaN high", [](Velmora& v, auto&) { v.viewPort()->height = NAN; }, false, 0},
        {"viewport back", [](Velmora& v, auto&) { v.viewPort()->height = 48; }, true, 2},
    };
    std::size_t configured = setUpCalls;
    for (const Step& step : steps) {
        step.change(*velmora, *nativeStage);
        presented = 0;
        frame();
        const auto& calls = velmora->context()->backBufferCalls();
        EXPECT_EQ(presented, step.drawn ? 1 : 0) << step.what;
        EXPECT_EQ(calls.size(), configured + step.calls) << step.what;
        configured = calls.size();
        EXPECT_EQ(renders(), 1) << step.what;  // the "render" event comes all the same
        events.clear();
    }
    EXPECT_EQ(velmora->context()->backBufferCalls().back(),
              (BackBufferCall{63, 48, 0, true, false, 5}));
}

TEST_F(VelmoraFrameLoopTest, ARenderListenerMayDisposeTheInstance) {
    auto velmora = ready();
    auto context = velmora->context();
    velmora->addEventListener("render", velmora::native::Function::of([&] { velmora->dispose(); }));
    velmora->start();
    EXPECT_NO_THROW(frame());
    EXPECT_EQ(context->driverInfo(), "Disposed");
    EXPECT_TRUE(Velmora::all().empty());
    EXPECT_NO_THROW(frame());  // no longer listening
}

// A quad that runs a step of the test's once it has batched itself.
class SteppingQuad : public velmora::display::Quad {
public:
    SteppingQuad() : Quad(8, 8, 0xFF0000) {}
    void render(velmora::core::RenderSupport& support, double alpha) override {
        Quad::render(support, alpha);
        if (step) step();
    }
    std::function<void()> step;
};

TEST_F(VelmoraFrameLoopTest, ADrawingOrListenerMayDisposeTheInstanceAndLetGoOfIt) {
    enum class Via { render, nativeFrame, advanceTime };
    struct Case {
        const char* name;
        Via via;
    };
    const Case cases[] = {
        {"a drawing, in render", Via::render},
        {"a drawing, in a native frame", Via::nativeFrame},
        {"an enter-frame listener, in advanceTime", Via::advanceTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto velmora = ready();
        Velmora* const instance = velmora.get();
        const std::weak_ptr<Velmora> watch = velmora;
        // After the quad has batched itself, or from the stage's enter-frame
        // event: the only owner goes.
        const auto letGo = [&] {
            if (!velmora) return;
            velmora->dispose();
            velmora.reset();
        };
        auto quad = std::make_shared<SteppingQuad>();
        instance->stage()->addChild(quad);
        if (c.via == Via::advanceTime) {
            instance->stage()->addEventListener("enterFrame", velmora::native::Function::of(letGo));
        } else {
            quad->step = letGo;
        }
        switch (c.via) {
            case Via::render:
                EXPECT_NO_THROW(instance->render());
                break;
            case Via::nativeFrame:
                instance->start();
                EXPECT_NO_THROW(frame());
                break;
            case Via::advanceTime:
                EXPECT_NO_THROW(instance->advanceTime(0.1));
                break;
        }
        EXPECT_TRUE(watch.expired());
        EXPECT_TRUE(Velmora::all().empty());
    }
}

// A frame begun while one of the same instance's frames is drawn would reset
// the render support under it (its masks, matrices and batches): it is
// refused, whichever way it comes, and the outer frame's scopes put the
// support and the context back, so the next frame draws as it should.
TEST_F(VelmoraFrameLoopTest, AFrameBegunWhileOneIsRenderedIsRefused) {
    enum class Via { maskDrawing, drawing, renderListener };
    struct Case {
        const char* name;
        Via via;
        std::function<void(Velmora&)> nested;
    };
    const auto nativeFrame = [this](Velmora&) { frame(); };
    const Case cases[] = {
        {"render, from a mask's drawing inside a masked sprite", Via::maskDrawing,
         [](Velmora& v) { v.render(); }},
        {"nextFrame, from a drawing", Via::drawing, [](Velmora& v) { v.nextFrame(); }},
        {"a native frame, from a drawing", Via::drawing, nativeFrame},
        {"a timer that renders, run by the event loop from a drawing", Via::drawing,
         [](Velmora& v) {
             velmora::native::utils::setTimeout(velmora::native::Function::of([&v] { v.render(); }),
                                                0);
             EventLoop::advance(1);
         }},
        {"render, from a render listener", Via::renderListener, [](Velmora& v) { v.render(); }},
    };
    // Red shows only inside both masks: the outer one the left half, the
    // inner one the top half.
    class NestingMask : public velmora::display::Quad {
    public:
        NestingMask() : Quad(64, 24, 0x0000FF) {}
        void render(velmora::core::RenderSupport& support, double alpha) override {
            Quad::render(support, alpha);
            if (!step) return;
            step();
            throw velmora::native::ArgumentError("the mask's own failure");
        }
        std::function<void()> step;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto velmora = ready();
        velmora->start();
        auto& stage = *velmora->stage();
        stage.setColor(0x000000);
        auto outer = std::make_shared<velmora::display::Sprite>();
        outer->setMask(displaytest::quadAt(0, 0, 32, 48, 0x00FF00));
        auto inner = std::make_shared<velmora::display::Sprite>();
        auto mask = std::make_shared<NestingMask>();
        inner->setMask(mask);
        auto content = std::make_shared<SteppingQuad>();
        content->setWidth(64);
        content->setHeight(48);
        inner->addChild(content);
        outer->addChild(inner);
        stage.addChild(outer);
        bool armed = true;
        const auto nest = [&] {
            if (armed) c.nested(*velmora);
        };
        switch (c.via) {
            case Via::maskDrawing:
                mask->step = nest;
                break;
            case Via::drawing:
                content->step = nest;
                break;
            case Via::renderListener:
                velmora->addEventListener("render", velmora::native::Function::of(nest));
                break;
        }
        int presents = 0;
        velmora->context()->setPresenter(
            [&](std::span<const std::uint8_t>, std::int32_t, std::int32_t) { ++presents; });
        EXPECT_THROW(velmora->render(), velmora::native::IllegalOperationError);
        EXPECT_TRUE(times->times.empty());  // a refused nextFrame advances nothing
        EXPECT_EQ(presents, 0);
        EXPECT_EQ(velmora::core::RenderSupport::contextClipState().stencilReference, 0u);

        armed = false;
        mask->step = nullptr;
        ASSERT_NO_THROW(velmora->render());
        EXPECT_EQ(pixel(*velmora->context(), 4, 4) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pixel(*velmora->context(), 40, 4) & 0xFFFFFF, 0u);
        EXPECT_EQ(pixel(*velmora->context(), 4, 40) & 0xFFFFFF, 0u);
        velmora->dispose();
        times->times.clear();
    }
}

// advanceTime touches none of the frame's drawing state: a drawing may call it.
TEST_F(VelmoraFrameLoopTest, ADrawingMayAdvanceTheInstance) {
    auto velmora = ready();
    auto quad = std::make_shared<SteppingQuad>();
    quad->step = [&] { velmora->advanceTime(0.25); };
    velmora->stage()->addChild(quad);
    EXPECT_NO_THROW(velmora->render());
    EXPECT_EQ(times->times, std::vector<double>{0.25});
    EXPECT_EQ(pixel(*velmora->context(), 2, 2) & 0xFFFFFF, 0xFF0000u);
}

// Two instances on native stages of their own. Everything a frame draws
// reaches its context through current(): a frame of B begun inside one of A
// is refused, whether A's frame lets the error out or goes on, and the rest of
// B's code that runs there (an advance, a key, a resize, a new context, or a
// new instance made) leaves A current. Code of a third instance C nested in
// B's gives B back, not A, to the rest of B's code. A's frame draws A's scene
// into A's back buffer then and after; B, and frames of the two one after the
// other, work.
TEST_F(VelmoraFrameLoopTest, AFrameOfAnotherInstanceInsideAFrameLeavesBothDrawingRight) {
    enum class Via { drawing, renderListener };
    struct Case {
        const char* name;
        Via via;
        std::function<void(Velmora&)> nested;
        bool refused;
        bool caught;
        bool advances;
        // B's delayed calls ran: the current instance each of them found.
        bool recordsCurrents;
    };
    std::shared_ptr<Velmora> made;
    const auto render = [](Velmora& v) { v.render(); };
    const auto nextFrame = [](Velmora& v) { v.nextFrame(); };
    const auto advance = [](Velmora& v) { v.advanceTime(0.25); };
    const auto key = [](Velmora& v) {
        v.start();
        v.nativeStage()->dispatchEvent(
            std::make_shared<velmora::native::events::KeyboardEvent>("keyDown"));
    };
    const auto resize = [](Velmora& v) {
        v.nativeStage()->dispatchEvent(std::make_shared<velmora::native::events::Event>("resize"));
    };
    const auto newContext = [](Velmora& v) {
        v.stage3D()->simulateDeviceLoss();
        EventLoop::advance(1);
    };
    const auto newInstance = [&made](Velmora&) {
        made = Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
    };
    // B's first delayed call runs C's code, which ends by an error; its
    // second, B's own, makes an image for B's stage, whose texture goes to
    // the current context.
    std::shared_ptr<Velmora> third;
    std::vector<Velmora*> currents;
    const auto advanceNesting = [&](Velmora& v) {
        third->juggler()->delayCall(
            velmora::native::Function::of([] { throw velmora::native::Error("C's code failed"); }),
            0.1);
        v.juggler()->delayCall(velmora::native::Function::of([&] {
                                   EXPECT_THROW(third->advanceTime(0.25), velmora::native::Error);
                                   currents.push_back(Velmora::current().get());
                               }),
                               0.1);
        v.juggler()->delayCall(velmora::native::Function::of([&] {
                                   currents.push_back(Velmora::current().get());
                                   auto image = std::make_shared<velmora::display::Image>(
                                       velmora::textures::Texture::fromColor(8, 8, 0xFFFFFFFF));
                                   image->setX(16);
                                   image->setY(16);
                                   v.stage()->addChild(image);
                               }),
                               0.2);
        v.advanceTime(0.25);
    };
    const Case cases[] = {
        {"nextFrame, from a render listener", Via::renderListener, nextFrame, true, false, false,
         false},
        {"nextFrame, from a render listener that catches", Via::renderListener, nextFrame, true,
         true, false, false},
        {"render, from a drawing", Via::drawing, render, true, false, false, false},
        {"render, from a drawing that catches", Via::drawing, render, true, true, false, false},
        {"nextFrame, from a drawing that catches", Via::drawing, nextFrame, true, true, false,
         false},
        {"advanceTime, from a drawing", Via::drawing, advance, false, false, true, false},
        {"advanceTime, from a render listener", Via::renderListener, advance, false, false, true,
         false},
        {"advanceTime, from a drawing, whose delayed calls advance C and then make B an image",
         Via::drawing, advanceNesting, false, false, true, true},
        {"a key on B's stage, from a drawing", Via::drawing, key, false, false, false, false},
        {"a resize of B's stage, from a drawing", Via::drawing, resize, false, false, false, false},
        {"a new context of B, from a drawing", Via::drawing, newContext, false, false, false,
         false},
        {"a new instance, from a drawing", Via::drawing, newInstance, false, false, false, false},
        {"a new instance, from a render listener", Via::renderListener, newInstance, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = ready();
        a->stage()->setColor(0x000000);
        auto quad = std::make_shared<SteppingQuad>();  // red at (0, 0)
        a->stage()->addChild(quad);
        a->stage()->addChild(displaytest::quadAt(8, 0, 8, 8, 0x00FF00));
        nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
        auto b = ready();
        b->stage()->setColor(0x0000FF);
        b->stage()->addChild(displaytest::quadAt(0, 0, 8, 8, 0xFFFF00));
        nativeStage = std::make_shared<velmora::native::display::Stage>(16, 16);
        third = make();
        settle();
        currents.clear();
        const auto expectScenes = [&] {
            EXPECT_EQ(pixel(*a->context(), 4, 4) & 0xFFFFFF, 0xFF0000u);
            EXPECT_EQ(pixel(*a->context(), 12, 4) & 0xFFFFFF, 0x00FF00u);
            EXPECT_EQ(pixel(*a->context(), 40, 40) & 0xFFFFFF, 0u);
            EXPECT_EQ(pixel(*b->context(), 4, 4) & 0xFFFFFF, 0xFFFF00u);
            EXPECT_EQ(pixel(*b->context(), 40, 40) & 0xFFFFFF, 0x0000FFu);
            // B's image, where B's code made one: white at (16, 16) to (24, 24).
            const std::uint32_t imageArea = c.recordsCurrents ? 0xFFFFFFu : 0x0000FFu;
            EXPECT_EQ(pixel(*b->context(), 20, 20) & 0xFFFFFF, imageArea);
        };
        b->render();
        times->times.clear();

        bool armed = true;
        const auto nest = [&] {
            if (!armed) return;
            armed = false;
            if (!c.caught) return c.nested(*b);
            EXPECT_THROW(c.nested(*b), velmora::native::IllegalOperationError);
        };
        if (c.via == Via::drawing) {
            quad->step = nest;
        } else {
            a->addEventListener("render", velmora::native::Function::of(nest));
        }
        if (c.refused && !c.caught) {
            EXPECT_THROW(a->render(), velmora::native::IllegalOperationError);
        } else {
            ASSERT_NO_THROW(a->render());
            EXPECT_EQ(pixel(*a->context(), 12, 4) & 0xFFFFFF, 0x00FF00u);
        }
        // A refused frame of B advanced nothing.
        EXPECT_EQ(times->times, c.advances ? std::vector<double>{0.25} : std::vector<double>{});
        EXPECT_EQ(Velmora::current(), a);
        // Code of B that runs after C's gets B back, not A.
        ASSERT_EQ(currents.size(), c.recordsCurrents ? 2u : 0u);
        if (c.recordsCurrents) {
            EXPECT_EQ(currents, (std::vector<Velmora*>{b.get(), b.get()}));
        }

        ASSERT_NO_THROW(a->render());
        ASSERT_NO_THROW(b->render());
        EXPECT_EQ(Velmora::current(), b);
        expectScenes();
        // Frames of the two one after the other, as the owner of a shared
        // context draws them.
        b->stage()->setColor(0x00FFFF);
        ASSERT_NO_THROW(b->nextFrame());
        ASSERT_NO_THROW(a->nextFrame());
        EXPECT_EQ(Velmora::current(), a);
        EXPECT_EQ(pixel(*b->context(), 40, 40) & 0xFFFFFF, 0x00FFFFu);
        EXPECT_EQ(pixel(*a->context(), 4, 4) & 0xFFFFFF, 0xFF0000u);
        if (made) made->dispose();
        third->dispose();
        b->dispose();
        a->dispose();
        times->times.clear();
    }
}

// Code of A that runs B's advance, frame or input finds A current again
// afterwards, also when B's code raised, whichever route of A runs it: A's
// code after it (a second delayed call, the next listener, the rest of the
// same one) makes its texture in A's context, and A's later frames show the
// image. A route at the top level leaves A current, as an advance does.
TEST_F(VelmoraFrameLoopTest, AnotherInstancesCodeRunFromAnInstancesCodeGivesThatInstanceBack) {
    using Code = std::function<void()>;
    struct Route {
        const char* name;
        // Runs `first` and then `then` as A's code, once.
        std::function<void(Velmora&, Code, Code)> run;
    };
    const auto once = [](Code code) {
        return velmora::native::Function::of([code, armed = std::make_shared<bool>(true)] {
            if (!std::exchange(*armed, false)) return;
            code();
        });
    };
    const auto both = [](Code first, Code then) {
        return [first, then] {
            first();
            then();
        };
    };
    const Route outers[] = {
        {"two delayed calls of A's advance",
         [](Velmora& a, Code first, Code then) {
             a.juggler()->delayCall(velmora::native::Function::of(first), 0.1);
             a.juggler()->delayCall(velmora::native::Function::of(then), 0.2);
             a.advanceTime(0.25);
         }},
        {"two delayed calls, through A's native frame",
         [this](Velmora& a, Code first, Code then) {
             a.juggler()->delayCall(velmora::native::Function::of(first), 0.001);
             a.juggler()->delayCall(velmora::native::Function::of(then), 0.002);
             a.start();
             run(16);
             frame();
         }},
        {"two enter-frame listeners of A's stage",
         [&](Velmora& a, Code first, Code then) {
             a.stage()->addEventListener("enterFrame", once(first));
             a.stage()->addEventListener("enterFrame", once(then));
             a.advanceTime(0.25);
         }},
        {"a tween of A",
         [&](Velmora& a, Code first, Code then) {
             auto tween = std::make_shared<velmora::animation::Tween>(a.stage(), 1.0);
             tween->setOnUpdate(once(both(first, then)));
             a.juggler()->add(tween);
             a.advanceTime(0.25);
         }},
        {"a touch on A's stage",
         [&](Velmora& a, Code first, Code then) {
             a.stage()->addEventListener(velmora::events::TouchEvent::TOUCH,
                                         once(both(first, then)));
             a.touchProcessor()->enqueue(0, velmora::events::TouchPhase::BEGAN, 40, 40);
             a.advanceTime(0.25);
         }},
        {"a key on A's stage",
         [&](Velmora& a, Code first, Code then) {
             a.start();
             a.stage()->addEventListener("keyDown", once(both(first, then)));
             a.nativeStage()->dispatchEvent(
                 std::make_shared<velmora::native::events::KeyboardEvent>("keyDown"));
         }},
        {"a resize of A's stage",
         [&](Velmora& a, Code first, Code then) {
             a.stage()->addEventListener("resize", once(both(first, then)));
             a.nativeStage()->dispatchEvent(
                 std::make_shared<velmora::native::events::Event>("resize"));
         }},
        {"A's new context",
         [&](Velmora& a, Code first, Code then) {
             a.addEventListener("context3DCreate", once(both(first, then)));
             a.stage3D()->simulateDeviceLoss();
             settle();
         }},
    };
    std::shared_ptr<Velmora> made;
    const Route nesteds[] = {
        {"B's advance", [](Velmora& b, Code, Code) { b.advanceTime(0.25); }},
        {"B's advance, whose delayed call raises",
         [](Velmora& b, Code, Code) {
             b.juggler()->delayCall(velmora::native::Function::of(
                                        [] { throw velmora::native::Error("B's code failed"); }),
                                    0.1);
             EXPECT_THROW(b.advanceTime(0.25), velmora::native::Error);
         }},
        {"B's frame", [](Velmora& b, Code, Code) { b.nextFrame(); }},
        {"B's drawing", [](Velmora& b, Code, Code) { b.render(); }},
        {"a key on B's stage",
         [](Velmora& b, Code, Code) {
             b.start();
             b.nativeStage()->dispatchEvent(
                 std::make_shared<velmora::native::events::KeyboardEvent>("keyDown"));
         }},
        {"a resize of B's stage",
         [](Velmora& b, Code, Code) {
             b.nativeStage()->dispatchEvent(
                 std::make_shared<velmora::native::events::Event>("resize"));
         }},
        {"B's new context",
         [](Velmora& b, Code, Code) {
             b.stage3D()->simulateDeviceLoss();
             settle();
         }},
        {"a new instance",
         [&made](Velmora&, Code, Code) {
             made =
                 Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
         }},
    };
    // One cell of the table, checked on its own: a cell that fails stops
    // none of the others, and its instances go whatever it found.
    const auto cell = [&](const Route& outer, const Route& nested) {
        SCOPED_TRACE(std::string(nested.name) + ", run by " + outer.name);
        auto aStage = nativeStage;
        auto a = ready();
        a->stage()->setColor(0x000000);
        nativeStage = std::make_shared<velmora::native::display::Stage>(32, 32);
        auto b = ready();
        b->stage()->setColor(0x0000FF);
        nativeStage = aStage;
        const auto cleanUp = velmora::native::utils::ScopeGuard([&] {
            if (made) made->dispose();
            made.reset();
            b->dispose();
            a->dispose();
            nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
        });
        std::shared_ptr<Velmora> seen;
        const Code first = [&] { nested.run(*b, nullptr, nullptr); };
        // A's own code: an image for A's stage, white at (16, 16) to (24, 24).
        const Code then = [&] {
            seen = Velmora::current();
            auto image = std::make_shared<velmora::display::Image>(
                velmora::textures::Texture::fromColor(8, 8, 0xFFFFFFFF));
            image->setX(16);
            image->setY(16);
            a->stage()->addChild(image);
        };
        EXPECT_NO_THROW(outer.run(*a, first, then));
        EXPECT_EQ(seen, a);
        // A's new context comes with a turn of the event loop, which then
        // sets up an instance made meanwhile, at the top level.
        const bool setsUpMade = made && std::string_view(outer.name) == "A's new context";
        EXPECT_EQ(Velmora::current(), setsUpMade ? made : a);

        ASSERT_NO_THROW(a->render());
        EXPECT_EQ(pixel(*a->context(), 20, 20) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(pixel(*a->context(), 40, 40) & 0xFFFFFF, 0u);
        ASSERT_NO_THROW(b->render());
        EXPECT_EQ(pixel(*b->context(), 20, 20) & 0xFFFFFF, 0x0000FFu);
    };
    for (const Route& outer : outers) {
        for (const Route& nested : nesteds)
            cell(outer, nested);
    }
}

// Code whose instance nested code disposed gets the instance of the nearest
// enclosing route that is still there: A's delayed call advances B, B's
// advances C, and C's disposes B; the rest of B's delayed call finds A
// current, not C, whether C's code ended or raised.
TEST_F(VelmoraFrameLoopTest, CodeWhoseInstanceNestedCodeDisposedGetsTheEnclosingInstanceBack) {
    for (const bool raises : {false, true}) {
        SCOPED_TRACE(raises ? "C's code raises" : "C's code ends");
        auto a = ready();
        nativeStage = std::make_shared<velmora::native::display::Stage>(32, 32);
        auto b = ready();
        nativeStage = std::make_shared<velmora::native::display::Stage>(16, 16);
        auto c = ready();
        std::shared_ptr<Velmora> seenByB;
        c->juggler()->delayCall(velmora::native::Function::of([&] {
                                    b->dispose();
                                    if (raises) throw velmora::native::Error("C's code failed");
                                }),
                                0.1);
        b->juggler()->delayCall(velmora::native::Function::of([&] {
                                    if (raises) {
                                        EXPECT_THROW(c->advanceTime(0.25), velmora::native::Error);
                                    } else {
                                        c->advanceTime(0.25);
                                    }
                                    seenByB = Velmora::current();
                                }),
                                0.1);
        a->juggler()->delayCall(velmora::native::Function::of([&] { b->advanceTime(0.25); }), 0.1);
        EXPECT_NO_THROW(a->advanceTime(0.25));
        EXPECT_EQ(seenByB.get(), a.get()) << (seenByB == c ? "C is current" : "");
        EXPECT_EQ(Velmora::current(), a);
        c->dispose();
        a->dispose();
        nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
    }
}

// A frame of A at the top level leaves A current when it ends, also by an
// error, whatever its code made current: here code that sets B up makes B
// current and raises before it gives A back. The caller goes on through
// current().
TEST_F(VelmoraFrameLoopTest, AFrameThatRaisedAfterItsCodeMadeAnotherInstanceCurrentLeavesItsOwn) {
    enum class Via { drawing, enterFrame };
    struct Case {
        const char* name;
        Via via;
        std::function<void(Velmora&)> frame;
    };
    const Case cases[] = {
        {"render, from a drawing", Via::drawing, [](Velmora& a) { a.render(); }},
        {"nextFrame, from a drawing", Via::drawing, [](Velmora& a) { a.nextFrame(); }},
        {"nextFrame, from its advance", Via::enterFrame, [](Velmora& a) { a.nextFrame(); }},
        {"its stage drawn into a bitmap, from a drawing", Via::drawing,
         [](Velmora& a) { a.stage()->drawToBitmapData(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = ready();
        nativeStage = std::make_shared<velmora::native::display::Stage>(32, 32);
        auto b = ready();
        a->makeCurrent();
        bool armed = true;
        const auto setUpB = [&] {
            if (!std::exchange(armed, false)) return;
            b->makeCurrent();
            throw velmora::native::Error("B's set-up failed");
        };
        auto quad = std::make_shared<SteppingQuad>();
        a->stage()->addChild(quad);
        if (c.via == Via::drawing) {
            quad->step = setUpB;
        } else {
            a->stage()->addEventListener("enterFrame", velmora::native::Function::of(setUpB));
        }
        EXPECT_THROW(c.frame(*a), velmora::native::Error);
        EXPECT_EQ(Velmora::current().get(), a.get())
            << (Velmora::current() == b ? "B is current" : "");
        b->dispose();
        a->dispose();
        nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
    }
}

TEST_F(VelmoraFrameLoopTest, AnInstanceDisposedAfterAFailedFrameKeepsNoTextureOfIt) {
    auto velmora = ready();
    // An image that raises once it has queued its quad: the frame's batch
    // still holds the quad, never drawn, and its texture.
    class RaisingImage : public velmora::display::Image {
    public:
        using Image::Image;
        void render(velmora::core::RenderSupport& support, double alpha) override {
            Image::render(support, alpha);
            throw velmora::native::Error("drawing failed");
        }
    };
    auto texture = velmora::textures::Texture::fromColor(4, 4, 0xFFFFFFFF, false, 1);
    const std::weak_ptr<velmora::textures::Texture> watch = texture;
    velmora->stage()->addChild(std::make_shared<RaisingImage>(texture));
    EXPECT_THROW(velmora->render(), velmora::native::Error);

    velmora->stage()->removeChildren();
    velmora->dispose();
    texture.reset();
    // The disposed instance, still held, keeps nothing of that frame.
    EXPECT_TRUE(watch.expired());
}

TEST_F(VelmoraFrameLoopTest, ADepthlessDescriptorTakesDepthAndStencilFromEveryBackBuffer) {
    auto application = velmora::native::desktop::NativeApplication::nativeApplication();
    application->setApplicationDescriptor(
        "<application xmlns='urn:app'><initialWindow><depthAndStencil>false</depthAndStencil>"
        "</initialWindow></application>");
    velmora::native::LogCapture log;
    auto velmora = ready("baselineConstrained");
    EXPECT_EQ(log.entries().front(),
              "[Velmora] Mask support requires 'depthAndStencil' to be enabled in the "
              "application descriptor.");
    for (const auto& call : velmora->context()->backBufferCalls()) {
        EXPECT_FALSE(call.enableDepthAndStencil);
    }
    EXPECT_EQ(velmora->context()->backBufferCalls().size(), 2u);
}

// The render support is made before the context decides the profile; from
// the first frame on its batches follow it: an untinted image on a baseline
// profile draws with the untinted program, the only one the frame makes.
TEST_F(VelmoraFrameLoopTest, TheFirstBatchOfABaselineConstrainedFrameUsesTheUntintedProgram) {
    auto velmora = make("baselineConstrained");
    settle();
    ASSERT_TRUE(velmora->contextValid());
    ASSERT_EQ(velmora->profile(), "baselineConstrained");
    const auto texture = velmora::textures::Texture::fromColor(4, 4, 0xFFFFFFFF, false, 1);
    const auto image = std::make_shared<velmora::display::Image>(texture);
    velmora->stage()->addChild(image);
    const auto programName = [&](bool tinted) {
        return velmora::display::QuadBatch::getImageProgramName(
            tinted, texture->mipMapping(), texture->repeat(), texture->format(),
            image->smoothing());
    };
    const std::uint64_t before = velmora->context()->counters().programChanges;
    velmora->render();
    EXPECT_TRUE(velmora->hasProgram(programName(false)));
    EXPECT_FALSE(velmora->hasProgram(programName(true)));
    EXPECT_EQ(velmora->context()->counters().programChanges - before, 1u);
}

// A program that makes an instance and never starts it shows only the stage
// colour, a run that looks good otherwise: the run ends with status 1 and
// says so, as when errors went uncaught. An instance that was started, that
// drew its frames all the same, or that was disposed, is no mistake.
TEST_F(VelmoraFrameLoopTest, ARunWhoseInstanceWasNeverStartedSaysSoAndFails) {
    struct Case {
        const char* what;
        int instances;
        std::function<void(Velmora&)> then;
        int status;
        std::string errors;
    };
    const std::string png =
        ::testing::TempDir() + "never_started_" + std::to_string(::getpid()) + ".png";
    const Case cases[] = {
        {"never started", 1, [](Velmora&) {}, 1,
         "A Velmora instance was created but never started, so nothing of its stage shows "
         "in the frame in " +
             png + ": call start() on it after Velmora::create\n"},
        {"two never started", 2, [](Velmora&) {}, 1,
         "2 Velmora instances were created but never started, so nothing of their stages "
         "shows in the frame in " +
             png + ": call start() on each after Velmora::create\n"},
        {"started", 1, [](Velmora& v) { v.start(); }, 0, ""},
        {"started and stopped", 1,
         [](Velmora& v) {
             v.start();
             v.stop(true);
         },
         0, ""},
        {"rendering without advancing", 1, [](Velmora& v) { v.stop(false); }, 0, ""},
        // An instance that shares another's context runs no frames of its
        // own: its owner draws it.
        {"started, with one sharing its context that is never started", 1,
         [](Velmora& v) {
             v.start();
             v.addEventListener(
                 "context3DCreate",
                 velmora::native::Function::of([&v, armed = std::make_shared<bool>(true)] {
                     if (!std::exchange(*armed, false)) return;
                     const auto sharing = Velmora::create(nullptr, v.nativeStage(), nullptr,
                                                          v.stage3D(), "auto", v.profile());
                     EXPECT_TRUE(sharing->shareContext());
                 }));
         },
         0, ""},
        {"disposed", 1, [](Velmora& v) { v.dispose(); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto mainClass = std::make_shared<velmora::native::Class>("Main", [&] {
            auto main = std::make_shared<velmora::native::display::Sprite>();
            main->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                                   velmora::native::Function::of([&, main = main.get()] {
                                       for (int i = 0; i < c.instances; ++i)
                                           c.then(*Velmora::create(rootClass, main->stage()));
                                   }));
            return main;
        });
        velmora::native::runner::RunnerOptions options;
        options.headless = true;
        options.frames = 2;
        options.png = png;
        options.width = 32;
        options.height = 24;
        std::ostringstream errors;
        EXPECT_EQ(velmora::native::runner::HeadlessDriver::run(options, mainClass, errors),
                  c.status);
        EXPECT_EQ(errors.str(), c.errors);
        std::remove(png.c_str());
        for (const auto& instance : std::vector(Velmora::all()))
            instance->dispose();
    }
}

// A program's own test drives the runner as the window does: keys and the
// mouse (the framework's touch 0) go through the window's guard, so that a
// listener's error is logged and counted as in a window instead of reaching
// the test, and the test's end tells what a run's end would: the errors
// counted, an instance never started.
TEST_F(VelmoraFrameLoopTest, ARunnerBasedTestSendsInputAsTheWindowDoesAndEndsAsARun) {
    using velmora::native::runner::WindowEvent;
    struct Case {
        const char* what;
        bool start;
        WindowEvent::Kind input;
        std::string heard;  // what the scene's listeners heard
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {"a key heard", true, WindowEvent::Kind::KEY_DOWN, "key 37", 0, ""},
        {"a key listener that takes the host's event", true, WindowEvent::Kind::KEY_UP, "", 1,
         "The run reported 1 uncaught error: the test's frames may not show the scene\n"},
        {"the mouse, touch 0, to a listener that raises", true, WindowEvent::Kind::MOUSE_DOWN,
         "touch 0 began at 10,12", 1,
         "The run reported 1 uncaught error: the test's frames may not show the scene\n"},
        {"never started", false, WindowEvent::Kind::MOUSE_LEAVE, "", 1,
         "A Velmora instance was created but never started, so nothing of its stage shows in "
         "the test's frames: call start() on it after Velmora::create\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string heard;
        const auto root = std::make_shared<velmora::native::Class>("Root", [&] {
            auto scene = std::make_shared<velmora::display::Sprite>();
            scene->addChild(std::make_shared<velmora::display::Quad>(50, 50, 0xFF0000));
            scene->addEventListener(velmora::events::KeyboardEvent::KEY_DOWN,
                                    velmora::native::Function::of(
                                        [&](std::shared_ptr<velmora::events::KeyboardEvent> event) {
                                            heard += "key " + std::to_string(event->keyCode());
                                        }));
            // A type that the framework's key event is not: a type coercion error.
            scene->addEventListener(
                velmora::events::KeyboardEvent::KEY_UP,
                velmora::native::Function::of(
                    [&](std::shared_ptr<velmora::native::events::KeyboardEvent>) {}));
            scene->addEventListener(
                velmora::events::TouchEvent::TOUCH,
                velmora::native::Function::of(
                    [&](std::shared_ptr<velmora::events::TouchEvent> event) {
                        const auto touch = event->touches().at(0);
                        heard += "touch " + std::to_string(touch->id()) + " " + touch->phase() +
                                 " at " + std::to_string(static_cast<int>(touch->globalX())) + "," +
                                 std::to_string(static_cast<int>(touch->globalY()));
                        throw velmora::native::Error("a touch listener failed");
                    }));
            return scene;
        });
        const auto mainClass = std::make_shared<velmora::native::Class>("Main", [&] {
            auto main = std::make_shared<velmora::native::display::Sprite>();
            main->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                                   velmora::native::Function::of([&, main = main.get()] {
                                       auto velmora = Velmora::create(root, main->stage());
                                       if (c.start) velmora->start();
                                   }));
            return main;
        });
        {
            velmora::native::runner::Runner runner(64, 48);
            runner.start(mainClass);
            runner.runFrame();  // the context comes, the scene is made
            WindowEvent input;
            input.kind = c.input;
            input.keyCode = 37;
            input.x = 10;
            input.y = 12;
            EXPECT_NO_THROW(runner.deliver(input));
            EventLoop::setTime(EventLoop::now() + 1000.0 / 60);
            runner.runFrame();  // touches go in with the frame
            EXPECT_EQ(heard, c.heard);
            std::ostringstream errors;
            EXPECT_EQ(runner.finish(errors, "the test's frames"), c.status);
            EXPECT_EQ(errors.str(), c.errors);
        }
        for (const auto& instance : std::vector(Velmora::all()))
            instance->dispose();
    }
}

}  // namespace
