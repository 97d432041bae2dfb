// Runs an application on a native stage, as the host runtime does: it makes
// the application's main object (a native display object) from its class and
// puts it on the stage, runs frames at the stage driver's rate, and keeps the
// picture of the window: the stage colour, each GPU layer's last presented
// frame at the layer's position, and the native display list over them.
// HeadlessDriver and WindowDriver drive it; errors that escape a listener or
// a timer go to UncaughtErrors and the frame goes on. A program's own tests
// drive it as well: they send input as the window does and end as a run
// ends.
//
//   native::runner::Runner runner(800, 600);
//   runner.start(mainClass);          // the main object is on the stage
//   runner.runFrame();                // "enterFrame", then the due timers
//   auto rgba = runner.composeFrame();
//   native::runner::WindowEvent key;
//   key.kind = native::runner::WindowEvent::Kind::KEY_DOWN, key.keyCode = 37;
//   runner.deliver(key);              // the listeners hear it at once
//   return runner.finish(std::cerr, "the test's frames");   // 0 when all went well
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "velmora/native/Function.h"
#include "velmora/native/display/OverlayCompositor.h"
#include "velmora/native/display/StageDriver.h"
#include "velmora/native/runner/WindowInput.h"

namespace velmora::native {
class Class;
}
namespace velmora::native::display {
class BitmapData;
class DisplayObject;
class Stage;
}  // namespace velmora::native::display

namespace velmora::native::runner {

class Runner {
public:
    // A native stage of that size (0 or more each, else ArgumentError) and a
    // stage driver at 60 frames per second. The runner takes every frame that
    // a context of the stage's GPU layers presents.
    Runner(std::int32_t width, std::int32_t height);
    ~Runner();

    // A whole run, as the drivers make it: a runner of that size starts the
    // main class, then `drive` runs it. Returns the exit status: 0; or 1 with
    // the error on `errors` when the start fails (drive is not called), when
    // an error leaves drive, or when the application reported a fatal error
    // (UncaughtErrors) by the end. A run that drove to its end after
    // listeners or timers raised errors that nothing caught (UncaughtErrors)
    // also answers 1, and its last line on `errors` counts them and says
    // that `picture` ("the frame in out.png") may not show the scene: a
    // script cannot tell a broken frame from a good one otherwise. So does
    // a run in which a check of the layers above (RunEndChecks) found
    // something: its line comes first.
    static int run(const std::shared_ptr<Class>& mainClass, std::int32_t width, std::int32_t height,
                   std::ostream& errors, const std::function<void(Runner&)>& drive,
                   std::string_view picture);
    // How run() ends a run that drove to its end, for a test that drives the
    // runner itself: the lines of the checks of the layers above
    // (RunEndChecks: an instance never started), the fatal error, and the
    // count of the errors that went uncaught since this runner was made, on
    // `errors`; answers 1 when there was any of them, else 0. An error of a
    // check passes out.
    int finish(std::ostream& errors, std::string_view picture) const;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    const std::shared_ptr<display::Stage>& stage() const { return mStage; }
    display::StageDriver& driver() { return mDriver; }
    // The main object once start() made it, else null.
    const std::shared_ptr<display::DisplayObject>& mainObject() const { return mMainObject; }

    // Makes the main object and adds it to the stage, where it hears
    // "addedToStage". A null class raises the null-reference error, a class
    // that makes no native display object ArgumentError "Invalid main class: "
    // and its name, a second start IllegalOperationError; errors of the class
    // and of the object's "addedToStage" listeners pass out, and the object is
    // taken off the stage again.
    void start(const std::shared_ptr<Class>& mainClass);

    // One frame: "enterFrame" on the stage, then the timers that are due.
    // Errors are handled (UncaughtErrors): the due timers run also after an
    // "enterFrame" listener or another timer failed (an error ends a
    // dispatch, so the listeners after a failed one wait for the next frame).
    void runFrame();

    // Input as the window hands it on (WindowInput: the mouse, fingers, keys,
    // a new size, focus), under the window's guard: an error of a listener
    // is logged and counted (UncaughtErrors), as in a window, and does not
    // pass out. Answers whether the listeners ran to their end. Keys reach
    // the listeners at once; the framework takes the mouse (its touch 0) and
    // fingers into its next frame.
    bool deliver(const WindowEvent& event);

    // Frames that the layers' contexts presented so far.
    std::uint64_t presentedFrames() const { return mPresented; }

    // The picture of the window, stage size: RGBA rows from the top, opaque
    // (alpha is not kept up). Empty while a side of the stage is 0. Valid
    // until the next call; the steady state allocates nothing.
    std::span<const std::uint8_t> composeFrame();
    // The same picture in a new opaque bitmap (a side of 0 is an ArgumentError).
    std::shared_ptr<display::BitmapData> composeBitmap();

private:
    static constexpr int MAX_TIMER_TURNS_AFTER_ERROR = 64;

    struct LayerFrame {
        std::vector<std::uint8_t> rgba;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    void onContextCreated(std::size_t layer);
    void blit(const LayerFrame& frame, double x, double y, std::int32_t width, std::int32_t height);

    std::shared_ptr<display::Stage> mStage;
    display::StageDriver mDriver;
    std::shared_ptr<display::DisplayObject> mMainObject;
    std::vector<LayerFrame> mLayerFrames;  // one per GPU layer of the stage
    std::vector<Function> mContextListeners;
    display::OverlayCompositor mCompositor;
    std::vector<std::uint8_t> mFrame;
    std::uint64_t mPresented = 0;
    WindowInput mInput;
    std::uint64_t mUncaughtBefore;  // UncaughtErrors' count when the runner was made
};

}  // namespace velmora::native::runner
