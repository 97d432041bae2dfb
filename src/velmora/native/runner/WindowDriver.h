// The runner in a window: the loop waits for the window's events until the
// next frame is due (the stage driver's rate), hands them to the stage as the
// host's events (WindowInput), then runs the frame and shows the picture.
// It draws every frame while the window can be seen: the framework renders
// every frame, so there is no unchanged picture to skip. While the window is
// hidden or minimised no frame runs and the loop only waits for the window's
// events. Every key reaches the stage, Escape too. Closing the window, the
// program's own request (RunEnd), SIGTERM, SIGINT or SIGHUP ends the loop
// (the signals while its StopSignals stands). A frame under way when the
// request comes finishes and is shown; none begins after it, even when the
// close request waits in the window's queue behind events not read yet
// (WindowPlatform::closeRequested). Errors of listeners and timers are
// handled (UncaughtErrors) and the loop goes on.
//
//   native::runner::Runner runner(800, 600);
//   native::runner::SdlWindow window("Velmora", 800, 600);
//   runner.start(mainClass);
//   native::runner::WindowDriver(runner, window).run();
#pragma once

#include <cstdint>

#include "velmora/native/runner/WindowInput.h"

namespace velmora::native::runner {

class Runner;
class StopSignals;
class WindowPlatform;

class WindowDriver {
public:
    // Both must outlive the driver.
    WindowDriver(Runner& runner, WindowPlatform& window);

    // Runs until the window closes, the program asks to end (RunEnd, whose
    // request the run takes) or a stop signal comes; an error of the
    // window itself (it cannot show a picture) passes out. The first form
    // listens to the signals while it runs; the second to those of
    // `signals`, which a program sets up before its slow start (the window's
    // connection, the application's start), so that a signal that comes then
    // ends the run before its first frame.
    void run();
    void run(const StopSignals& signals);
    // Frames run so far.
    std::uint64_t frames() const { return mFrames; }

private:
    // Delivers one event; false when it ends the loop.
    bool handle(const WindowEvent& event);

    Runner& mRunner;
    WindowPlatform& mWindow;
    WindowInput mInput;
    std::uint64_t mFrames = 0;
    bool mHidden = false;
};

}  // namespace velmora::native::runner
