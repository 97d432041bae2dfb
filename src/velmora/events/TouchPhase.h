// The phase names of a touch.
//
//   if (touch->phase() == velmora::events::TouchPhase::BEGAN) { ... }
#pragma once

namespace velmora::events {

class TouchPhase final {
public:
    TouchPhase() = delete;

    // A pointer over the stage without contact: the mouse with no button down.
    static constexpr const char* HOVER = "hover";
    // First contact, or the mouse button pressed.
    static constexpr const char* BEGAN = "began";
    // New input of movement in this pass.
    static constexpr const char* MOVED = "moved";
    // Still down, without input in this pass.
    static constexpr const char* STATIONARY = "stationary";
    // Contact lifted, or the touch was cancelled.
    static constexpr const char* ENDED = "ended";
};

}  // namespace velmora::events
