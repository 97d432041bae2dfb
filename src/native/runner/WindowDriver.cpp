#include "native/runner/WindowDriver.h"

#include <algorithm>

#include "native/display/Stage.h"
#include "native/runner/Runner.h"
#include "native/runner/StopSignals.h"
#include "native/runner/WindowPlatform.h"
#include "native/utils/EventLoop.h"
#include "native/utils/UncaughtErrors.h"

namespace native::runner {

using utils::EventLoop;

namespace {

// Events taken in one wait once the frame is due: a flood of input cannot
// hold the frames back.
constexpr int LATE_EVENTS_PER_FRAME = 256;

}  // namespace

WindowDriver::WindowDriver(Runner& runner, WindowPlatform& window)
    : mRunner(runner), mWindow(window), mInput(runner.stage()) {}

bool WindowDriver::endsTheRun(const WindowEvent& event) {
    return event.kind == WindowEvent::Kind::CLOSE ||
           (event.kind == WindowEvent::Kind::KEY_DOWN && event.keyCode == ESCAPE_KEY_CODE);
}

bool WindowDriver::handle(const WindowEvent& event) {
    if (endsTheRun(event)) return false;
    utils::UncaughtErrors::guard([&] { mInput.deliver(event); });
    return true;
}

void WindowDriver::run() {
    const StopSignals signals;
    run(signals);
}

void WindowDriver::run(const StopSignals& signals) {
    WindowEvent event;
    double due = EventLoop::now();
    while (!signals.received()) {
        int late = 0;
        while (mWindow.waitEvent(std::max(0.0, due - EventLoop::now()), event)) {
            if (!handle(event) || signals.received()) return;
            if (EventLoop::now() >= due && ++late >= LATE_EVENTS_PER_FRAME) break;
        }
        // A request to end behind an event of no interest ends the run too:
        // the frame under way when it came was the last one.
        if (signals.received() || mWindow.closeRequested()) return;
        mRunner.runFrame();
        ++mFrames;
        const std::span<const std::uint8_t> picture = mRunner.composeFrame();
        if (!picture.empty()) {
            mWindow.present(picture, mRunner.stage()->stageWidth(), mRunner.stage()->stageHeight());
        }
        // The rate may have changed during the frame; a late frame moves the
        // schedule on rather than running extra frames to catch up.
        due = std::max(due + 1000.0 / mRunner.driver().frameRate(), EventLoop::now());
    }
}

}  // namespace native::runner
