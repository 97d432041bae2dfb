/*
 * Drives a stage frame by frame: each frame dispatches the enter-frame event and then runs the
 * timers that are due. run() repeats this at the frame rate until a stop is requested. Two flags
 * reject nested use, and scope objects clear them even when a listener throws.
 */
#include "native/display/StageDriver.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "native/ArgumentError.h"
#include "native/IllegalOperationError.h"
#include "native/Number.h"
#include "native/TypeError.h"
#include "native/utils/EventLoop.h"

namespace native::display {

namespace {

// Clears a flag when the scope ends, exception or not.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

}  // namespace

StageDriver::StageDriver(std::shared_ptr<Stage> stage, double frameRate)
    : mStage(std::move(stage)),
      mEnterFrame(std::make_shared<events::Event>(events::Event::ENTER_FRAME)) {
    if (!mStage) throw TypeError::nullReference();
    setFrameRate(frameRate);
}

void StageDriver::setFrameRate(double frameRate) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(frameRate >= 0.01 && frameRate <= 1000)) {
        throw ArgumentError("Invalid frame rate " + numberToString(frameRate) +
                            ": it must lie from 0.01 to 1000 frames per second");
    }
    mFrameRate = frameRate;
}

void StageDriver::runFrame() {
    if (mInFrame) throw IllegalOperationError("A frame cannot start while a frame is running");
    FlagScope inFrame(mInFrame);
    mStage->dispatchEvent(mEnterFrame);
    utils::EventLoop::runDueTimers();
}

void StageDriver::run() {
    // Checked before the flag scope exists, whose destructor would otherwise clear the flag of the
    // run already going on.
    if (mInFrame || mRunning) {
        throw IllegalOperationError("The stage driver is already running frames");
    }
    FlagScope running(mRunning);
    // Drops a stop requested earlier, so at least one frame starts.
    mStopRequested = false;
    double due = utils::EventLoop::now();
    for (;;) {
        runFrame();
        if (mStopRequested) break;
        // The rate may have changed during the frame.
        due += 1000.0 / mFrameRate;
        const double now = utils::EventLoop::now();
        // A late frame is not caught up: at 50 frames per second, with due at 1020 and now at
        // 1035, the next frame is due at 1055.
        if (due < now) due = now;
        waitUntil(due);
    }
    mStopRequested = false;
}

void StageDriver::waitUntil(double time) {
    const double now = utils::EventLoop::now();
    // A manual clock is moved forward instead of sleeping, so such runs take no real waiting time.
    if (utils::EventLoop::isManualClock()) {
        utils::EventLoop::advance(time - now);
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(time - now));
    }
}

}  // namespace native::display
