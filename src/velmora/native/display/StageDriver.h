// Runs the stage's frames: each frame dispatches "enterFrame" on the stage,
// then runs the event loop's due timers. Tests run frames on demand; the
// application runs them at a steady rate until stop(). With the event loop's
// manual clock, waiting for the next frame moves the clock (running the
// timers due on the way) instead of sleeping.
//
//   native::display::StageDriver driver(stage, 60);
//   driver.runFrame();   // one frame now
//   driver.run();        // frames every 1/60 s until a listener calls driver.stop()
#pragma once

#include <memory>

#include "velmora/native/display/Stage.h"
#include "velmora/native/events/Event.h"

namespace velmora::native::display {

class StageDriver {
public:
    // A null stage is a TypeError; the frame rate as for setFrameRate.
    explicit StageDriver(std::shared_ptr<Stage> stage, double frameRate = 60);
    // A listener may destroy the driver during a frame: that frame ends, and
    // so does the run.
    ~StageDriver();
    StageDriver(const StageDriver&) = delete;
    StageDriver& operator=(const StageDriver&) = delete;

    const std::shared_ptr<Stage>& stage() const { return mState->stage; }

    // Frames per second, from 0.01 to 1000; anything else is an ArgumentError.
    double frameRate() const { return mState->frameRate; }
    void setFrameRate(double frameRate);

    // One frame now. An exception from a listener or a timer passes out and
    // ends the frame. Calling it during a frame is an IllegalOperationError.
    void runFrame();
    // Frames at the frame rate until stop(); a frame that starts late moves
    // the schedule on rather than running extra frames to catch up. Calling it
    // during a frame or a run is an IllegalOperationError.
    void run();
    // Ends run() after the current frame; does nothing outside a run.
    void stop() { mState->stopRequested = true; }
    bool running() const { return mState->running; }

private:
    // What frames and runs use, held by them while listeners run.
    struct State {
        std::shared_ptr<Stage> stage;
        double frameRate = 60;
        // One event for every frame: the dispatcher clears its flags each time.
        std::shared_ptr<events::Event> enterFrame;
        bool inFrame = false;
        bool running = false;
        bool stopRequested = false;
        bool destroyed = false;
    };

    static void runFrame(State& state);
    static void waitUntil(double time);

    std::shared_ptr<State> mState;
};

}  // namespace velmora::native::display
