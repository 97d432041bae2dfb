#include "native/runner/sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "native/Log.h"
#include "native/display/Stage.h"
#include "native/runner/InputRecorder.h"
#include "native/runner/Runner.h"
#include "native/runner/TestScene.h"
#include "native/runner/WindowDriver.h"
#include "native/runner/sdl/XvfbServer.h"

namespace {

using native::runner::Runner;
using native::runner::SdlWindow;
using native::runner::WindowDriver;
using namespace runner_test;
using Finger = SdlWindow::FingerPhase;

constexpr int W = 160, H = 120;

// The application in a window of a private X server: input put into the
// window's queue reaches the stage once per event, a listener's error is
// logged while the frames go on, the surface shows the picture, and Escape
// closes the window.
TEST(SdlWindowTest, RunsTheApplicationWithTheWindowsInput) {
    XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();

    auto record = std::make_shared<SceneRecord>();
    record->throwAtFrame = 4;
    native::LogCapture log;
    SdlWindow window("Runner test", W, H);
    Runner runner(W, H);
    InputRecorder input(*runner.stage());
    runner.start(TestScene::makeClass(record));

    struct Key {
        const char* name;
        bool shift;
        const char* line;
    };
    const Key keys[] = {
        {"A", false, "keyDown 65 char 97 at 0"},
        {"A", true, "keyDown 65 char 65 at 0 shift"},
        {"2", true, "keyDown 50 char 64 at 0 shift"},
        {"Right", false, "keyDown 39 char 0 at 0"},
        {"Return", false, "keyDown 13 char 13 at 0"},
        {"Keypad 5", false, "keyDown 101 char 53 at 3"},
        {"Left Shift", false, "keyDown 16 char 0 at 1"},
        {"Right Ctrl", false, "keyDown 17 char 0 at 2"},
        {";", false, "keyDown 186 char 59 at 0"},
        {"F5", false, "keyDown 116 char 0 at 0"},
    };
    int frame = 0;
    std::vector<std::uint32_t> surface;
    int expectedRed = -1;
    // Ahead of the scene's listener, which fails at frame 4.
    runner.stage()->addEventListener(
        "enterFrame", native::Function::of([&] {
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
                    window.injectKey(true, key.name, key.shift);
                window.injectKey(false, "A");
            } else if (frame == 20) {
                // The window shows the picture of the frame before this one.
                expectedRed = record->drawn;
                for (const auto& [x, y] : {std::pair{2, 2}, {40, 60}, {BOX_X + 5, BOX_Y + 2}})
                    surface.push_back(window.surfacePixel(x, y));
                window.injectKey(true, "Escape");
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
    expected.push_back("keyUp 65 char 97 at 0");
    EXPECT_EQ(input.lines, expected);

    EXPECT_EQ(log.entries(), std::vector<std::string>{"Uncaught Error: Scene failure"});
    // Frame 1 brought the context, frame 4 failed, the others drew.
    EXPECT_EQ(record->drawn, 18);
    EXPECT_EQ(expectedRed, 17);
    const std::vector<std::uint32_t> expectedSurface = {
        STAGE_COLOR, 0x0080FFu | std::uint32_t(expectedRed) << 16, BOX_COLOR};
    EXPECT_EQ(surface, expectedSurface);
}

}  // namespace
