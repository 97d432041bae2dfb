// The runner without a window: N frames on the event loop's manual clock,
// then the picture of the window (the overlay over the last presented frame)
// written as PNG. Nothing here touches a window system.
//
//   auto options = native::runner::RunnerOptions::parse(arguments);
//   int status = native::runner::HeadlessDriver::run(options, mainClass, std::cerr);
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

#include "velmora/native/runner/RunnerOptions.h"

namespace velmora::native {
class Class;
}

namespace velmora::native::runner {

class Runner;

class HeadlessDriver {
public:
    HeadlessDriver() = delete;

    // Frames on the manual clock: a frame at the current time, then the clock
    // moves one frame interval (the stage driver's rate) to the next; the
    // timers that fell due in between run with the next frame, as they do in
    // a window. Errors of listeners and timers are handled (UncaughtErrors).
    // The program's request to end (RunEnd) ends them after the frame under
    // way; the run takes the request.
    static void runFrames(Runner& runner, std::int32_t frames);

    // The whole headless mode: switches to a manual clock at 0, starts the
    // main class on a stage of the options' size, runs the frames (fewer when
    // the program asks to end) and writes the PNG. Returns 0; or 1 after writing the error to
    // `errors`: when the start fails (no PNG), when the PNG cannot be written, when the application
    // reported a fatal error (the PNG, which shows it, is written), or when listeners or timers
    // raised uncaught errors (the PNG is written; the last line counts them and says the frame may
    // not show the scene), or when a check of the layers above found something (RunEndChecks). Once
    // the main object stands on the stage, before the first frame, the option hooks (OptionHooks)
    // get the options, then `started` when given.
    static int run(const RunnerOptions& options, const std::shared_ptr<Class>& mainClass,
                   std::ostream& errors,
                   const std::function<void(const RunnerOptions&)>& started = nullptr);
};

}  // namespace velmora::native::runner
