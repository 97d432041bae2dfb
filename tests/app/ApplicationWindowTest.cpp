#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/DisposeInstances.h"
#include "app/ExpectedFrame.h"
#include "app/Main.h"
#include "app/installApplicationDescriptor.h"
#include "velmora/core/Velmora.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/WindowDriver.h"
#include "velmora/native/runner/sdl/SdlWindow.h"
#include "velmora/native/runner/sdl/XvfbServer.h"
#include "velmora/native/utils/UncaughtErrors.h"

namespace {

using namespace app_test;
using velmora::core::Velmora;

// The application in a window of a private X server: the window's surface
// shows exactly the headless frame three seconds after the start, and a
// window-close request ends the run after that frame, with no error on the
// way. Under load the first frames may come late, so the test waits for a
// frame that shows the scene (up to PATIENCE) rather than for a time. The
// request comes from an "enterFrame" listener after the framework presented
// that frame: the frame under way is the last one, so no frame is presented
// after the request.
TEST(ApplicationWindowTest, TheWindowShowsTheSceneUntilClosed) {
    runner_test::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    constexpr auto SHOWN_FOR = std::chrono::seconds(3);
    constexpr auto PATIENCE = std::chrono::seconds(120);

    app::installApplicationDescriptor();
    velmora::native::runner::SdlWindow window("Main", STAGE_WIDTH, STAGE_HEIGHT);
    velmora::native::runner::Runner runner(STAGE_WIDTH, STAGE_HEIGHT);
    const auto cleanup = disposeInstancesAtEnd();
    runner.start(app::Main::classObject());

    const Frame expected = expectedFrame(*decodedPicture());
    const auto start = std::chrono::steady_clock::now();
    bool closing = false;
    std::uint64_t framesAtClose = 0;
    FrameDifference shown;
    runner.stage()->addEventListener(
        "enterFrame", velmora::native::Function::of([&] {
            const auto waited = std::chrono::steady_clock::now() - start;
            if (closing || waited < SHOWN_FOR) return;
            // The surface holds the picture of the frame before this one.
            shown = compareFrame(expected, [&](int x, int y) { return window.surfacePixel(x, y); });
            if (shown.count != 0 && waited < PATIENCE) return;
            closing = true;
            framesAtClose = runner.presentedFrames();
            window.injectClose();
        }));
    velmora::native::runner::WindowDriver driver(runner, window);
    driver.run();

    ASSERT_GT(framesAtClose, 0u) << "the window closed before the scene was read";
    EXPECT_EQ(shown.count, 0) << shown;
    // The close request ends the run before another frame.
    EXPECT_EQ(runner.presentedFrames(), framesAtClose);
    EXPECT_EQ(velmora::native::utils::UncaughtErrors::count(), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, SHOWN_FOR);
}

}  // namespace
