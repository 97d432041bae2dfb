/*
 * Drives a run on simulated time: run() prepares the clock and hands Runner::run a callback that
 * applies the hooks, runs the frames and writes the PNG, so an error in any of these steps becomes
 * status 1.
 */
#include "velmora/native/runner/HeadlessDriver.h"

#include "velmora/native/display/ImageEncoder.h"
#include "velmora/native/runner/OptionHooks.h"
#include "velmora/native/runner/RunEnd.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::native::runner {

using utils::EventLoop;

void HeadlessDriver::runFrames(Runner& runner, std::int32_t frames) {
    // The request that ends this run is this run's; the next starts afresh.
    const auto takeRequest = utils::ScopeGuard([] { RunEnd::clear(); });
    for (std::int32_t i = 0; i < frames && !RunEnd::requested(); ++i) {
        // At 60 frames per second the step is 1000 / 60, about 16.67 ms, so three frames run at 0,
        // 16.67 and 33.33.
        if (i > 0) EventLoop::setTime(EventLoop::now() + 1000.0 / runner.driver().frameRate());
        runner.runFrame();
    }
}

int HeadlessDriver::run(const RunnerOptions& options, const std::shared_ptr<Class>& mainClass,
                        std::ostream& errors,
                        const std::function<void(const RunnerOptions&)>& started) {
    EventLoop::useManualClock(0);
    // Cleared before the start, so a request made while the main object is being constructed still
    // counts.
    RunEnd::clear();
    return Runner::run(
        mainClass, options.width, options.height, errors,
        [&](Runner& runner) {
            OptionHooks::apply(options);
            if (started) started(options);
            runFrames(runner, options.frames);
            display::ImageEncoder::writePng(*runner.composeBitmap(), options.png);
        },
        "the frame in " + options.png);
}

}  // namespace velmora::native::runner
