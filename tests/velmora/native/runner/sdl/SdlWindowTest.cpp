#include "velmora/native/runner/sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "velmora/core/Velmora.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/Touch.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/runner/InputRecorder.h"
#include "velmora/native/runner/RunEnd.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/TestScene.h"
#include "velmora/native/runner/WindowDriver.h"
#include "velmora/native/runner/sdl/XvfbServer.h"
#include "velmora/native/ui/Mouse.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace {

using velmora::native::runner::Runner;
using velmora::native::runner::SdlWindow;
using velmora::native::runner::WindowDriver;
using namespace runner_test;
using Finger = SdlWindow::FingerPhase;

constexpr int W = 160, H = 120;

// The application in a window of a private X server: input put into the
// window's queue reaches the stage once per event, a listener's error is
// logged while the frames go on, the surface shows the picture, and a close
// request ends the run. A key's character is the text that the window system
// sent with it, the layout's own ('é' on the '2' key, '/' from Shift+7); a
// key that typed nothing has its control character or 0, and a key-up the
// character that its key-down typed.
TEST(SdlWindowTest, RunsTheApplicationWithTheWindowsInput) {
    XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();

    auto record = std::make_shared<SceneRecord>();
    record->throwAtFrame = 4;
    velmora::native::LogCapture log;
    SdlWindow window("Runner test", W, H);
    Runner runner(W, H);
    InputRecorder input(*runner.stage());
    runner.start(TestScene::makeClass(record));

    struct Key {
        const char* name;
        bool shift;
        const char* text;
        const char* line;
    };
    const Key keys[] = {
        {"A", false, "a", "keyDown 65 char 97 at 0"},
        {"A", true, "A", "keyDown 65 char 65 at 0 shift"},
        {"2", true, "@", "keyDown 50 char 64 at 0 shift"},
        {"2", false, "\xC3\xA9", "keyDown 50 char 233 at 0"},
        {"7", true, "/", "keyDown 55 char 47 at 0 shift"},
        {"E", false, "\xE2\x82\xAC", "keyDown 69 char 8364 at 0"},
        {"Right", false, "", "keyDown 39 char 0 at 0"},
        {"Return", false, "", "keyDown 13 char 13 at 0"},
        {"Escape", false, "", "keyDown 27 char 27 at 0"},
        {"Keypad 5", false, "5", "keyDown 101 char 53 at 3"},
        {"Left Shift", false, "", "keyDown 16 char 0 at 1"},
        {"Right Ctrl", false, "", "keyDown 17 char 0 at 2"},
        {";", false, ";", "keyDown 186 char 59 at 0"},
        {"F5", false, "", "keyDown 116 char 0 at 0"},
    };
    int frame = 0;
    std::vector<std::uint32_t> surface;
    int expectedRed = -1;
    // Ahead of the scene's listener, which fails at frame 4.
    runner.stage()->addEventListener(
        "enterFrame", velmora::native::Function::of([&] {
            ++frame;
            if (frame == 8) {
                // Only what comes now counts: the window system has its own
                // notes when the window appears (the pointer over it, focus).
                input.lines.clear();
                window.injectMouseButton(true, 30, 40);
                window.injectMouseMotion(35, 45);
                window.injectMouseButton(false, 35, 45);
                window.injectFinger(Finger::DOWN, 7, 0.5, 0.25);
                window.injectFinger(Finger::MOVE, 7, 0.5, 0.5, 0.5);
                window.injectFinger(Finger::DOWN, 8, 0.25, 0.25);
                window.injectFinger(Finger::UP, 8, 0.25, 0.25);
                window.injectFinger(Finger::UP, 7, 0.5, 0.5);
                for (const Key& key : keys)
                    window.injectKey(true, key.name, key.shift, key.text);
                window.injectKey(false, "A");
            } else if (frame == 20) {
                // The window shows the picture of the frame before this one.
                expectedRed = record->drawn;
                for (const auto& [x, y] : {std::pair{2, 2}, {40, 60}, {BOX_X + 5, BOX_Y + 2}})
                    surface.push_back(window.surfacePixel(x, y));
                window.injectClose();
            }
        }),
        false, 1);
    WindowDriver driver(runner, window);
    driver.run();

    EXPECT_EQ(driver.frames(), 20u);
    // Nor are focus and the pointer leaving.
    std::erase_if(input.lines, [](const std::string& line) {
        return line == "activate" || line == "deactivate" || line == "mouseLeave";
    });
    std::vector<std::string> expected = {
        "mouseDown 30,40",
        "mouseMove 35,45",
        "mouseUp 35,45",
        "touchBegin 1 primary 80,30 pressure 1",
        "mouseDown 80,30",
        "touchMove 1 primary 80,60 pressure 0.5",
        "mouseMove 80,60",
        "touchBegin 2 40,30 pressure 1",
        "touchEnd 2 40,30 pressure 1",
        "touchEnd 1 primary 80,60 pressure 1",
        "mouseUp 80,60",
    };
    for (const Key& key : keys)
        expected.push_back(key.line);
    // The last key-down of A typed 'A'.
    expected.push_back("keyUp 65 char 65 at 0");
    EXPECT_EQ(input.lines, expected);

    EXPECT_EQ(log.entries(), std::vector<std::string>{"Uncaught Error: Scene failure"});
    // Frame 1 brought the context, frame 4 failed, the others drew.
    EXPECT_EQ(record->drawn, 18);
    EXPECT_EQ(expectedRed, 17);
    const std::vector<std::uint32_t> expectedSurface = {
        STAGE_COLOR, 0x0080FFu | std::uint32_t(expectedRed) << 16, BOX_COLOR};
    EXPECT_EQ(surface, expectedSurface);
}

// The framework in the window ------------------------------------------------------------

using velmora::core::Velmora;

constexpr std::uint32_t APP_STAGE_COLOR = 0x203040, A_COLOR = 0x00FF00, B_COLOR = 0x0000FF;

// What a framework application heard: the changed touches that reached its
// quads (per touch id), the keys, the native frames that the instance
// rendered in, and the frame in which its root's listener failed.
struct AppRecord {
    int frame = 0;  // the native frame, counted by the test
    int rootFrames = 0;
    int failedFrame = 0;
    std::vector<int> renderedFrames;
    std::map<int, std::vector<std::string>> touches;
    std::vector<std::string> keys;
    std::shared_ptr<Velmora> velmora;
};

// The root: quad "A" over (20, 30, 40, 30) and quad "B" over (90, 20, 50,
// 40). Its "enterFrame" listener fails in its third frame.
class InputRoot : public velmora::display::Sprite {
public:
    // Children need the root's shared_ptr, so they come after construction.
    static std::shared_ptr<InputRoot> make(const std::shared_ptr<AppRecord>& record) {
        auto root = std::make_shared<InputRoot>();
        auto a = root->addQuad(record, "A", A_COLOR, 20, 30, 40, 30);
        root->addQuad(record, "B", B_COLOR, 90, 20, 50, 40);
        // A key is broadcast through the tree, down to the quads.
        a->addEventListener(
            "keyDown", velmora::native::Function::of(
                           [record](std::shared_ptr<velmora::events::KeyboardEvent> e) {
                               record->keys.push_back("A keyDown " + std::to_string(e->keyCode()));
                           }));
        root->addEventListener("enterFrame", velmora::native::Function::of([record] {
                                   if (++record->rootFrames != 3) return;
                                   record->failedFrame = record->frame;
                                   throw velmora::native::Error("Root failure");
                               }));
        return root;
    }

private:
    std::shared_ptr<velmora::display::Quad> addQuad(const std::shared_ptr<AppRecord>& record,
                                                    const std::string& name, std::uint32_t color,
                                                    double x, double y, double width,
                                                    double height) {
        auto quad = std::make_shared<velmora::display::Quad>(width, height, color);
        quad->setX(x);
        quad->setY(y);
        quad->addEventListener(
            "touch",
            velmora::native::Function::of(
                [record, name, self = quad.get()](std::shared_ptr<velmora::events::TouchEvent> e) {
                    for (const auto& touch : e->getTouches(self)) {
                        if (touch->phase() == "stationary") continue;
                        record->touches[touch->id()].push_back(
                            name + " " + touch->phase() + " " +
                            point(touch->globalX(), touch->globalY()));
                    }
                }));
        addChild(quad);
        return quad;
    }
};

// The main object: once on the stage it starts the framework over the whole
// window with InputRoot as the root.
class FrameworkApp : public velmora::native::display::Sprite {
public:
    explicit FrameworkApp(std::shared_ptr<AppRecord> record) : mRecord(std::move(record)) {
        addEventListener("addedToStage",
                         velmora::native::Function::of([this] { onAddedToStage(); }));
    }

    static std::shared_ptr<velmora::native::Class> makeClass(std::shared_ptr<AppRecord> record) {
        return std::make_shared<velmora::native::Class>("runner_test::FrameworkApp", [record] {
            return std::make_shared<FrameworkApp>(record);
        });
    }

private:
    void onAddedToStage() {
        auto rootClass = std::make_shared<velmora::native::Class>(
            "runner_test::InputRoot", [record = mRecord] { return InputRoot::make(record); });
        auto velmora = Velmora::create(rootClass, stage(), nullptr, nullptr, "auto", "baseline");
        velmora->stage()->setColor(APP_STAGE_COLOR);
        for (const char* type : {"keyDown", "keyUp"}) {
            velmora->stage()->addEventListener(
                type, velmora::native::Function::of(
                          [record = mRecord](std::shared_ptr<velmora::events::KeyboardEvent> e) {
                              record->keys.push_back("stage " + e->type() + " " +
                                                     std::to_string(e->keyCode()));
                          }));
        }
        velmora->addEventListener("render", velmora::native::Function::of([record = mRecord] {
                                      record->renderedFrames.push_back(record->frame);
                                  }));
        velmora->start();
        mRecord->velmora = velmora;
    }

    std::shared_ptr<AppRecord> mRecord;
};

// The window's mouse, fingers and keys reach the framework as touches and
// key events, each once, in both input modes: by default the framework hears
// only mouse events (the first finger comes as those, other fingers not at
// all); in touch-point mode it drops the first finger's touch for its mouse
// events and hears the other fingers as touches. An error of a framework
// listener is logged and the next frame renders; the window shows the tree.
// Past its deadline a wait takes at most one event of no interest, so a
// stream of them cannot keep the driver from its frames; what follows them
// still arrives, and a close request among it is seen before it arrives.
TEST(SdlWindowTest, EventsOfNoInterestDoNotHoldAnExpiredWaitBack) {
    XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    SdlWindow window("events", W, H);
    velmora::native::runner::WindowEvent event;
    while (window.waitEvent(0, event)) {
    }  // what the window system sent on opening
    EXPECT_FALSE(window.closeRequested());
    window.injectIgnored(10);
    window.injectClose();
    // The request is seen behind them, and looking takes nothing.
    EXPECT_TRUE(window.closeRequested());
    EXPECT_TRUE(window.closeRequested());
    EXPECT_FALSE(window.waitEvent(0, event));
    // The rest, one at a time, then the close (the window system may slip
    // events of its own in between).
    bool closed = false;
    for (int waits = 0; waits < 40 && !closed; ++waits) {
        closed = window.waitEvent(0, event) &&
                 event.kind == velmora::native::runner::WindowEvent::Kind::CLOSE;
    }
    EXPECT_TRUE(closed);

    // Keys, Escape among them, are the program's: none ends the run.
    while (window.waitEvent(0, event)) {
    }
    window.injectIgnored(3);
    window.injectKey(true, "A");
    window.injectKey(true, "Escape");
    EXPECT_FALSE(window.closeRequested());
}

// Hidden, the window says so, and again once it shows.
TEST(SdlWindowTest, HidingAndShowingTheWindowAreTold) {
    XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    SdlWindow window("visibility", W, H);
    using Kind = velmora::native::runner::WindowEvent::Kind;
    velmora::native::runner::WindowEvent event;
    while (window.waitEvent(0, event)) {
    }  // what the window system sent on opening
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        window.setShown(shown);
        bool told = false;
        for (int waits = 0; waits < 40 && !told; ++waits) {
            told = window.waitEvent(0, event) && event.kind == (shown ? Kind::SHOWN : Kind::HIDDEN);
        }
        EXPECT_TRUE(told);
    }
}

// A window past the largest back buffer (2048) has a stage held at it, the
// sides in proportion: 3000 x 1000 pixels hold a stage of 2048 x 683. The
// mouse's positions are the stage's, and the stage's picture fills the
// window: its left half red, its right half blue.
TEST(SdlWindowTest, AWindowPastTheLargestStageShowsTheHeldStageScaledUp) {
    XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    SdlWindow window("large", 3000, 1000);
    constexpr int STAGE_W = 2048, STAGE_H = 683;
    std::vector<std::uint8_t> picture(std::size_t(STAGE_W) * STAGE_H * 4);
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        const bool left = (i / 4) % STAGE_W < STAGE_W / 2;
        picture[i] = left ? 0xFF : 0, picture[i + 2] = left ? 0 : 0xFF, picture[i + 3] = 0xFF;
    }
    window.present(picture, STAGE_W, STAGE_H);
    struct Probe {
        int x, y;
        std::uint32_t colour;
    };
    // The stage's column 1023 (red) ends at window column 1499.
    for (const Probe& probe : {Probe{0, 0, 0xFF0000}, Probe{1498, 500, 0xFF0000},
                               Probe{1502, 500, 0x0000FF}, Probe{2999, 999, 0x0000FF}}) {
        EXPECT_EQ(window.surfacePixel(probe.x, probe.y), probe.colour)
            << "at " << probe.x << ", " << probe.y;
    }
    velmora::native::runner::WindowEvent event;
    while (window.waitEvent(0, event)) {
    }
    window.injectMouseButton(true, 1500, 900);
    bool pressed = false;
    for (int waits = 0; waits < 40 && !pressed; ++waits) {
        pressed = window.waitEvent(0, event) &&
                  event.kind == velmora::native::runner::WindowEvent::Kind::MOUSE_DOWN;
    }
    ASSERT_TRUE(pressed);
    EXPECT_DOUBLE_EQ(event.x, 1024);
    EXPECT_DOUBLE_EQ(event.y, 900 * 2048.0 / 3000);
}

TEST(SdlWindowTest, TheFrameworkHearsTheWindowsInputOnce) {
    XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();

    // The mouse on A, then the first finger on B at (120, 30) moving to
    // (120, 45), a second finger touching B at (100, 30) meanwhile.
    const std::vector<std::string> mouseAndFirstFinger = {
        "A began 30,40",  "A moved 35,45",  "A ended 35,45",  "A hover 35,45",
        "B began 120,30", "B moved 120,45", "B ended 120,45", "B hover 120,45",
    };
    struct Case {
        const char* mode;
        bool touchPoints;
        std::map<int, std::vector<std::string>> touches;
    };
    const Case cases[] = {
        {"mouse events", false, {{0, mouseAndFirstFinger}}},
        {"touch points",
         true,
         {{0, mouseAndFirstFinger}, {2, {"B began 100,30", "B ended 100,30"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Velmora::setMultitouchEnabled(c.touchPoints);
        velmora::native::ui::Mouse::setSupportsCursor(true);
        auto record = std::make_shared<AppRecord>();
        velmora::native::LogCapture log;
        SdlWindow window("Framework test", W, H);
        Runner runner(W, H);
        runner.start(FrameworkApp::makeClass(record));
        ASSERT_TRUE(record->velmora);
        // The tree that the instance holds holds the record: the cycle ends here.
        auto release = velmora::native::utils::ScopeGuard([&] {
            record->velmora->dispose();
            record->velmora.reset();
        });

        bool rootAtInput = false;
        std::vector<std::uint32_t> surface;
        runner.stage()->addEventListener(
            "enterFrame", velmora::native::Function::of([&] {
                ++record->frame;
                if (record->frame == 8) {
                    rootAtInput = record->velmora->root() != nullptr;
                    // The pointer's own notes while the window appeared do not count.
                    record->touches.clear();
                    window.injectMouseButton(true, 30, 40);
                    window.injectMouseMotion(35, 45);
                    window.injectMouseButton(false, 35, 45);
                    window.injectFinger(Finger::DOWN, 7, 0.75, 0.25);
                    window.injectFinger(Finger::MOVE, 7, 0.75, 0.375);
                    window.injectFinger(Finger::DOWN, 8, 0.625, 0.25);
                    window.injectFinger(Finger::UP, 8, 0.625, 0.25);
                    window.injectFinger(Finger::UP, 7, 0.75, 0.375);
                    window.injectKey(true, "A");
                    window.injectKey(false, "A");
                } else if (record->frame == 16) {
                    for (const auto& [x, y] : {std::pair{5, 5}, {40, 45}, {115, 40}})
                        surface.push_back(window.surfacePixel(x, y));
                    // The program ends its own run after this frame.
                    velmora::native::runner::RunEnd::request();
                }
            }),
            false, 1);
        WindowDriver driver(runner, window);
        driver.run();

        EXPECT_EQ(driver.frames(), 16u);
        EXPECT_TRUE(rootAtInput);
        EXPECT_EQ(record->touches, c.touches);
        EXPECT_EQ(record->keys,
                  (std::vector<std::string>{"stage keyDown 65", "A keyDown 65", "stage keyUp 65"}));

        std::vector<std::string> uncaught;
        std::ranges::copy_if(log.entries(), std::back_inserter(uncaught),
                             [](const std::string& line) { return line.starts_with("Uncaught"); });
        EXPECT_EQ(uncaught, std::vector<std::string>{"Uncaught Error: Root failure"});
        // The failed frame drew nothing; the next one and each after it did, once.
        const auto& rendered = record->renderedFrames;
        const auto failed = std::ranges::find(rendered, record->failedFrame - 1);
        ASSERT_NE(failed, rendered.end());
        std::vector<int> afterFailure(16 - record->failedFrame);
        std::iota(afterFailure.begin(), afterFailure.end(), record->failedFrame + 1);
        EXPECT_EQ(std::vector<int>(failed + 1, rendered.end()), afterFailure);
        EXPECT_EQ(surface, (std::vector<std::uint32_t>{APP_STAGE_COLOR, A_COLOR, B_COLOR}));
    }
}

}  // namespace
