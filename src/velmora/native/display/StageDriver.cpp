/*
 * Runs frames on a stage: each dispatches "enterFrame" and then the timers that are due, and run()
 * repeats this at the frame rate until a stop is requested or the driver is destroyed. What a
 * frame needs lives in a shared State, because a listener may destroy the driver in the middle of
 * one.
 */
#include "velmora/native/display/StageDriver.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/EventLoop.h"

namespace velmora::native::display {

namespace {

// Clears a flag when the scope ends, exception or not.
struct FlagScope {
    // A reference, so the flag must outlive the scope; the callers hold the State that contains
    // it.
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

}  // namespace

StageDriver::StageDriver(std::shared_ptr<Stage> stage, double frameRate)
    : mState(std::make_shared<State>()) {
    if (!stage) throw TypeError::nullReference();
    mState->stage = std::move(stage);
    // One event object serves all frames.
    mState->enterFrame = std::make_shared<events::Event>(events::Event::ENTER_FRAME);
    setFrameRate(frameRate);
}

StageDriver::~StageDriver() {
    mState->destroyed = true;
}

void StageDriver::setFrameRate(double frameRate) {
    // Written as a negated range so that NaN is refused too. The limits mean 100 seconds to 1 ms
    // per frame.
    if (!(frameRate >= 0.01 && frameRate <= 1000)) {
        throw ArgumentError("Invalid frame rate " + numberToString(frameRate) +
                            ": it must lie from 0.01 to 1000 frames per second");
    }
    mState->frameRate = frameRate;
}

void StageDriver::runFrame() {
    const std::shared_ptr<State> state = mState;
    runFrame(*state);
}

void StageDriver::runFrame(State& state) {
    // The flag stays set while the timers run, so neither a listener nor a timer can start a
    // nested frame.
    if (state.inFrame) throw IllegalOperationError("A frame cannot start while a frame is running");
    FlagScope inFrame(state.inFrame);
    // Our own references: a listener may destroy the driver.
    const std::shared_ptr<Stage> stage = state.stage;
    stage->dispatchEvent(state.enterFrame);
    utils::EventLoop::runDueTimers();
}

void StageDriver::run() {
    const std::shared_ptr<State> state = mState;
    if (state->inFrame || state->running) {
        throw IllegalOperationError("The stage driver is already running frames");
    }
    FlagScope running(state->running);
    // A stop requested before run() is dropped, and at least one frame runs.
    state->stopRequested = false;
    double due = utils::EventLoop::now();
    for (;;) {
        runFrame(*state);
        if (state->stopRequested || state->destroyed) break;
        // The rate may have changed during the frame.
        due += 1000.0 / state->frameRate;
        const double now = utils::EventLoop::now();
        // Deadlines add up, so a frame's own duration shortens the wait. After a late frame the
        // missed ones are not made up: at 50 frames per second, due 20 with the clock at 70
        // becomes 70, and the following deadline is 90.
        if (due < now) due = now;
        waitUntil(due);
    }
    state->stopRequested = false;
}

void StageDriver::waitUntil(double time) {
    const double now = utils::EventLoop::now();
    if (utils::EventLoop::isManualClock()) {
        // A manual clock is moved forward instead of sleeping, so the loop does not wait in real
        // time.
        utils::EventLoop::advance(time - now);
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(time - now));
    }
}

}  // namespace velmora::native::display
