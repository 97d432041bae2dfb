// The names of the host's multitouch input modes (see Multitouch).
//
//   native::ui::Multitouch::setInputMode(native::ui::MultitouchInputMode::TOUCH_POINT);
#pragma once

namespace velmora::native::ui {

class MultitouchInputMode {
public:
    MultitouchInputMode() = delete;
    // Touches arrive as gestures (the default).
    static constexpr const char* GESTURE = "gesture";
    // Touches arrive as mouse events only.
    static constexpr const char* NONE = "none";
    // Every touch point arrives as its own touch events.
    static constexpr const char* TOUCH_POINT = "touchPoint";
};

}  // namespace velmora::native::ui
