// Turns the window's input into the host's events on the native stage, as
// a touch-screen host delivers them:
// - the left mouse button and motion: MouseEvent "mouseDown", "mouseMove",
//   "mouseUp" at the window position; the pointer leaving: "mouseLeave";
// - fingers: TouchEvent "touchBegin", "touchMove", "touchEnd" at the
//   normalised position times the stage size, with touch point ids from 1 up
//   (0 is the mouse's id in the framework). The finger that comes down while
//   no other is down is the primary touch point until it lifts; it also
//   becomes mouse events, each right after its touch event. Other fingers
//   are touch events only;
// - keys: KeyboardEvent "keyDown", "keyUp" with the host's codes;
// - a new size: Stage::resize; focus: the native application's "activate"
//   and "deactivate".
// An exception from a listener passes out of deliver().
//
//   native::runner::WindowInput input(stage);
//   input.deliver(event);
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "velmora/native/runner/WindowEvent.h"

namespace velmora::native::display {
class Stage;
}

namespace velmora::native::runner {

class WindowInput {
public:
    // A null stage raises the null-reference error.
    explicit WindowInput(std::shared_ptr<display::Stage> stage);

    // A finger that moves or lifts without having come down, or comes down
    // twice, is ignored; CLOSE, HIDDEN and SHOWN are the driver's and do
    // nothing here.
    void deliver(const WindowEvent& event);

private:
    struct Finger {
        std::int64_t id;
        std::int32_t touchPointID;
        bool primary;
    };
    void deliverFinger(const WindowEvent& event);
    void dispatchMouse(const char* type, double x, double y);

    std::shared_ptr<display::Stage> mStage;
    std::vector<Finger> mFingers;  // the fingers that are down
    std::int32_t mLastTouchPointID = 0;
};

}  // namespace velmora::native::runner
