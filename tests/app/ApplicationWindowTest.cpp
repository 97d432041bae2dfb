#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/DisposeInstances.h"
#include "app/ExpectedFrame.h"
#include "app/Main.h"
#include "app/installApplicationDescriptor.h"
#include "native/Function.h"
#include "native/display/Stage.h"
#include "native/runner/Runner.h"
#include "native/runner/WindowDriver.h"
#include "native/runner/sdl/SdlWindow.h"
#include "native/runner/sdl/XvfbServer.h"
#include "native/utils/UncaughtErrors.h"
#include "velmora/core/Velmora.h"

namespace {

using namespace app_test;
using velmora::core::Velmora;

// The application in a window of a private X server for three seconds: the
// window's surface shows exactly the headless frame, and a window-close
// request ends the run after that frame, with no error on the way.
TEST(ApplicationWindowTest, TheWindowShowsTheSceneUntilClosed) {
    runner_test::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    constexpr auto SHOWN_FOR = std::chrono::seconds(3);

    app::installApplicationDescriptor();
    native::runner::SdlWindow window("Main", STAGE_WIDTH, STAGE_HEIGHT);
    native::runner::Runner runner(STAGE_WIDTH, STAGE_HEIGHT);
    const auto cleanup = disposeInstancesAtEnd();
    runner.start(app::Main::classObject());

    const Frame expected = expectedFrame(*decodedPicture());
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t framesAtClose = 0;
    FrameDifference shown;
    runner.stage()->addEventListener(
        "enterFrame", native::Function::of([&] {
            if (framesAtClose != 0 || std::chrono::steady_clock::now() - start < SHOWN_FOR) return;
            // The surface holds the picture of the frame before this one.
            shown = compareFrame(expected, [&](int x, int y) { return window.surfacePixel(x, y); });
            framesAtClose = runner.presentedFrames();
            window.injectClose();
        }));
    native::runner::WindowDriver driver(runner, window);
    driver.run();

    ASSERT_GT(framesAtClose, 0u) << "the window closed before the scene was read";
    EXPECT_EQ(shown.count, 0) << shown;
    // The close request ends the run before another frame.
    EXPECT_EQ(runner.presentedFrames(), framesAtClose);
    EXPECT_EQ(native::utils::UncaughtErrors::count(), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, SHOWN_FOR);
}

}  // namespace
