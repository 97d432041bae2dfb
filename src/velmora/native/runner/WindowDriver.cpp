#include "velmora/native/runner/WindowDriver.h"

#include <algorithm>

#include "velmora/native/display/Stage.h"
#include "velmora/native/runner/RunEnd.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/StopSignals.h"
#include "velmora/native/runner/WindowPlatform.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/UncaughtErrors.h"

namespace velmora::native::runner {

using utils::EventLoop;

namespace {

// Events taken in one wait once the frame is due: a flood of input cannot
// hold the frames back.
constexpr int LATE_EVENTS_PER_FRAME = 256;
// How long a hidden window's loop sleeps at most between looks at the stop
// signals and the program's request, which wake no wait for the window's
// events.
constexpr double HIDDEN_WAIT_MS = 100;

}  // namespace

WindowDriver::WindowDriver(Runner& runner, WindowPlatform& window)
    : mRunner(runner), mWindow(window), mInput(runner.stage()) {}

bool WindowDriver::handle(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEvent::Kind::CLOSE:
            return false;
        case WindowEvent::Kind::HIDDEN:
            mHidden = true;
            break;
        case WindowEvent::Kind::SHOWN:
            mHidden = false;
            break;
        default:
            utils::UncaughtErrors::guard([&] { mInput.deliver(event); });
            break;
    }
    return !RunEnd::requested();
}

void WindowDriver::run() {
    const StopSignals signals;
    run(signals);
}

void WindowDriver::run(const StopSignals& signals) {
    // The request that ends this run is this run's; the next starts afresh.
    const auto takeRequest = utils::ScopeGuard([] { RunEnd::clear(); });
    const auto ending = [&] { return signals.received() || RunEnd::requested(); };
    WindowEvent event;
    double due = EventLoop::now();
    while (!ending()) {
        int late = 0;
        while (mWindow.waitEvent(mHidden ? HIDDEN_WAIT_MS : std::max(0.0, due - EventLoop::now()),
                                 event)) {
            const bool wasHidden = mHidden;
            if (!handle(event) || signals.received()) return;
            if (mHidden) continue;
            // Shown again: the next frame is due now.
            if (wasHidden) due = EventLoop::now();
            if (EventLoop::now() >= due && ++late >= LATE_EVENTS_PER_FRAME) break;
        }
        // A request to end behind an event of no interest ends the run too:
        // the frame under way when it came was the last one.
        if (ending() || mWindow.closeRequested()) return;
        // Hidden, the window draws nothing: the loop waits for it to show.
        if (mHidden) continue;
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

}  // namespace velmora::native::runner
