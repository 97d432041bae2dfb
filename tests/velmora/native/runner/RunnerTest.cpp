/*
 * These tests call a Runner directly, with no window, and check what it leaves on the stage, in
 * the log and in the composed picture. Except for the start test, they first put the event loop on
 * a manual clock at 0. A GPU context does not exist as soon as it is requested: it arrives when
 * the loop next runs, through EventLoop::advance(0) or through runFrame, which also runs the due
 * timers. Only then can a back buffer be configured, cleared and presented for the runner to count
 * and compose.
 */
#include "velmora/native/runner/Runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Log.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/runner/TestScene.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/UncaughtErrors.h"
#include "velmora/native/utils/setTimeout.h"

namespace {

using velmora::native::display::Stage3D;
using velmora::native::runner::Runner;
using velmora::native::utils::EventLoop;

std::shared_ptr<velmora::native::Class> classOf(const std::string& name,
                                                velmora::native::Class::Factory factory) {
    return std::make_shared<velmora::native::Class>(name, std::move(factory));
}

// Reads one pixel as 0xRRGGBB from tightly packed rows of four bytes per pixel, ignoring the
// fourth. With width 40, pixel (4, 3) starts at byte (3 * 40 + 4) * 4 = 496. Nothing checks the
// bounds, so x must stay below the width and the buffer must not be empty.
std::uint32_t rgbAt(std::span<const std::uint8_t> rgba, int width, int x, int y) {
    const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

TEST(RunnerTest, StartPutsTheMainObjectOnTheStageOrRefusesTheClass) {
    struct Case {
        const char* name;
        std::shared_ptr<velmora::native::Class> mainClass;
        const char* message;  // empty: the native null-reference error
    };
    const Case cases[] = {
        {"null class", nullptr, ""},
        {"makes nothing", classOf("app::Nothing", [] { return nullptr; }),
         "Invalid main class: app::Nothing"},
        {"makes no display object",
         classOf("app::Data", [] { return std::make_shared<velmora::native::Object>(); }),
         "Invalid main class: app::Data"},
        {"fails",
         classOf("app::Broken",
                 []() -> std::shared_ptr<velmora::native::Object> {
                     throw velmora::native::Error("Broken constructor");
                 }),
         "Broken constructor"},
        {"fails on the stage",
         classOf("app::Late",
                 [] {
                     auto s = std::make_shared<velmora::native::display::Sprite>();
                     // The factory succeeds here; the error comes only once the sprite is put on
                     // the stage. It must still reach the caller of start, unlike an enterFrame
                     // listener's error, which is logged.
                     s->addEventListener("addedToStage", velmora::native::Function::of([] {
                                             throw velmora::native::Error("No init");
                                         }));
                     return s;
                 }),
         "No init"},
    };
    for (const Case& c : cases) {
        // A new runner for each case, so that one refused start cannot influence the next.
        Runner runner(64, 48);
        try {
            runner.start(c.mainClass);
            ADD_FAILURE() << c.name << ": started";
        } catch (const velmora::native::Error& e) {
            if (*c.message) {
                EXPECT_EQ(e.message(), c.message) << c.name;
            } else {
                EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID) << c.name;
            }
        }
        // A refused start leaves no trace, even in the last case, where the sprite had already
        // reached the stage when its listener threw.
        EXPECT_EQ(runner.stage()->numChildren(), 0) << c.name;
        EXPECT_EQ(runner.mainObject(), nullptr) << c.name;
    }

    Runner runner(64, 48);
    // The factory hands out this same sprite, so the checks below can compare identity.
    auto sprite = std::make_shared<velmora::native::display::Sprite>();
    runner.start(classOf("app::Main", [sprite] { return sprite; }));
    EXPECT_EQ(runner.mainObject(), sprite);
    EXPECT_EQ(runner.stage()->getChildAt(0), sprite);
    // A runner starts once: a second start is refused even with a class that was good the first
    // time.
    EXPECT_THROW(runner.start(classOf("app::Main", [sprite] { return sprite; })),
                 velmora::native::IllegalOperationError);
}

TEST(RunnerTest, AFailedFrameIsLoggedAndItsDueTimersStillRun) {
    EventLoop::useManualClock(0);
    velmora::native::LogCapture log;
    Runner runner(16, 16);
    std::vector<std::string> ran;
    runner.stage()->addEventListener(
        "enterFrame", velmora::native::Function::of(
                          [] { throw velmora::native::ArgumentError("frame listener failed"); }));
    // Both timers have a delay of 0 and so are due in the one frame run below. The first throws,
    // which must not keep the second from running.
    velmora::native::utils::setTimeout(
        velmora::native::Function::of([] { throw velmora::native::Error("timer failed"); }), 0);
    velmora::native::utils::setTimeout(
        velmora::native::Function::of([&] { ran.push_back("second timer"); }), 0);
    runner.runFrame();
    EXPECT_EQ(ran, std::vector<std::string>{"second timer"});
    // The order matters: the frame's listeners run before its timers.
    const std::vector<std::string> expected = {"Uncaught ArgumentError: frame listener failed",
                                               "Uncaught Error: timer failed"};
    EXPECT_EQ(log.entries(), expected);
    EXPECT_EQ(velmora::native::utils::UncaughtErrors::count(), 2u);
}

// The picture: stage colour, each GPU layer's last presented frame at the
// layer's position (clipped to the stage), the native display list on top.
TEST(RunnerTest, ComposesTheLayersFramesAndTheOverlayIntoThePicture) {
    EventLoop::useManualClock(0);
    Runner runner(40, 30);
    const auto& stage = runner.stage();
    stage->setColor(0x102030);
    const auto& layers = stage->stage3Ds();
    // Layer 0 in the middle, layer 1 hanging over the bottom-right corner.
    layers[0]->setX(4.4);
    // One coordinate rounds down (4.4 to 4) and the other up (2.6 to 3). Plain truncation would
    // put the layer on rows 2..11 and fail the probe at (23, 12).
    layers[0]->setY(2.6);
    layers[1]->setX(30);
    layers[1]->setY(25);
    layers[0]->requestContext3D("auto", std::string("baseline"));
    layers[1]->requestContext3D("auto", std::string("baseline"));
    EventLoop::advance(0);
    const auto& bottom = layers[0]->context3D();
    const auto& top = layers[1]->context3D();
    ASSERT_TRUE(bottom && top);
    bottom->configureBackBuffer(20, 10, 0, false, false);
    // At (30, 25) this buffer would reach column 49 and row 34; the 40 x 30 stage cuts it to
    // columns 30..39 and rows 25..29.
    top->configureBackBuffer(20, 10, 0, false, false);
    bottom->clear(1, 0, 0);
    bottom->present();
    bottom->clear(0, 1, 0);  // not presented: the picture keeps the red frame
    top->clear(0, 0, 1);
    top->present();
    // The count covers both layers, one present each; the green clear adds nothing.
    EXPECT_EQ(runner.presentedFrames(), 2u);

    auto box = std::make_shared<velmora::native::display::Shape>();
    box->graphics().beginFill(0xFFFFFF, 1);
    // The box fills columns 6..7 and rows 4..5, so the probe at (8, 5) sees the red layer just
    // beside it.
    box->graphics().drawRect(6, 4, 2, 2);
    box->graphics().endFill();
    stage->addChild(box);

    const auto picture = runner.composeFrame();
    ASSERT_EQ(picture.size(), 40u * 30 * 4);
    struct Probe {
        int x, y;
        std::uint32_t rgb;
    };
    // Layer 0 covers columns 4..23 and rows 3..12 (its corner rounded).
    const Probe probes[] = {
        {0, 0, 0x102030},   {3, 3, 0x102030},   {4, 3, 0xFF0000},   {23, 12, 0xFF0000},
        {24, 12, 0x102030}, {23, 13, 0x102030}, {6, 4, 0xFFFFFF},   {7, 5, 0xFFFFFF},
        {8, 5, 0xFF0000},   {29, 24, 0x102030}, {30, 25, 0x0000FF}, {39, 29, 0x0000FF},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(rgbAt(picture, 40, p.x, p.y), p.rgb) << p.x << "," << p.y;
    }

    // The same picture as an opaque bitmap.
    const auto bitmap = runner.composeBitmap();
    EXPECT_EQ(bitmap->width(), 40);
    EXPECT_EQ(bitmap->height(), 30);
    for (const Probe& p : probes) {
        EXPECT_EQ(bitmap->getPixel32(p.x, p.y), 0xFF000000u | p.rgb) << p.x << "," << p.y;
    }

    // A layer far off the stage, or at a position that is no number, shows nothing.
    layers[0]->setX(-1e12);
    // Neither position can be converted to a pixel column as it stands: -1e12 exceeds a 32-bit
    // integer and NaN has no integer value. The two points probed below lay inside layer 0 and
    // layer 1 before the move.
    layers[1]->setX(std::nan(""));
    const auto bare = runner.composeFrame();
    EXPECT_EQ(rgbAt(bare, 40, 10, 8), 0x102030u);
    EXPECT_EQ(rgbAt(bare, 40, 35, 27), 0x102030u);

    // With no pixels composeFrame returns an empty buffer, while composeBitmap throws.
    stage->resize(0, 30);
    EXPECT_TRUE(runner.composeFrame().empty());
    EXPECT_THROW(runner.composeBitmap(), velmora::native::ArgumentError);
}

TEST(RunnerTest, ContextsOutliveTheRunnerSafely) {
    EventLoop::useManualClock(0);
    std::shared_ptr<velmora::native::display::Stage> stage;
    {
        Runner runner(16, 16);
        stage = runner.stage();
        stage->stage3Ds()[0]->requestContext3D("auto", std::string("baseline"));
        // The context has to arrive inside this block, while the runner still exists; the stage
        // pointer then keeps it alive afterwards.
        EventLoop::advance(0);
    }
    // The runner no longer takes the frames, nor new contexts.
    const auto& context = stage->stage3Ds()[0]->context3D();
    ASSERT_TRUE(context);
    context->configureBackBuffer(4, 4, 0, false, false);
    context->present();
    stage->stage3Ds()[0]->simulateDeviceLoss();
    // Lets the replacement context arrive, so the check below sees a live one.
    EventLoop::advance(0);
    EXPECT_NE(stage->stage3Ds()[0]->context3D()->driverInfo(), "Disposed");
}

TEST(RunnerTest, TakesTheFramesOfEachNewContextOfALayer) {
    EventLoop::useManualClock(0);
    auto record = std::make_shared<runner_test::SceneRecord>();
    Runner runner(48, 32);
    runner.start(runner_test::TestScene::makeClass(record));
    // The context arrives after the first frame's listener has run, so the scene draws in frames 2
    // and 3 only.
    for (int i = 0; i < 3; ++i)
        runner.runFrame();
    EXPECT_EQ(runner.presentedFrames(), 2u);
    runner.stage()->stage3Ds()[0]->simulateDeviceLoss();
    for (int i = 0; i < 3; ++i)
        runner.runFrame();
    // The lost context drew nothing; its successor arrived at the first of
    // these frames' timers and drew at the next two.
    EXPECT_EQ(record->drawn, 4);
    // The count carries on across contexts: two frames from the lost one and two from its
    // successor.
    EXPECT_EQ(runner.presentedFrames(), 4u);
    const auto picture = runner.composeFrame();
    // The fourth drawing clears to (4, 128, 255), which is 0x0480FF. The layer covers columns
    // 8..39 and rows 4..27, and the scene's red box ends at row 19, so (20, 20) shows the layer
    // alone.
    EXPECT_EQ(rgbAt(picture, 48, 20, 20), 0x0480FFu);
}

}  // namespace
