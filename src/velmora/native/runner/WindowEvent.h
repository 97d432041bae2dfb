// One event of the window system, in the host's terms: what a window
// platform (SdlWindow, or a scripted one in tests) hands to WindowDriver.
// Keys carry the host's key codes already, and the character that the key
// typed on the user's layout.
//
//   native::runner::WindowEvent e;
//   e.kind = native::runner::WindowEvent::Kind::FINGER_DOWN;
//   e.finger = 7, e.x = 0.5, e.y = 0.25;   // a finger at the window's centre column
#pragma once

#include <cstdint>

namespace velmora::native::runner {

struct WindowEvent {
    enum class Kind {
        MOUSE_DOWN,  // the left button; x, y in window pixels
        MOUSE_MOVE,
        MOUSE_UP,
        MOUSE_LEAVE,  // the pointer left the window
        FINGER_DOWN,  // finger, x, y in 0..1 of the window's size, pressure
        FINGER_MOVE,
        FINGER_UP,
        KEY_DOWN,  // charCode, keyCode, keyLocation and the modifier flags
        KEY_UP,
        RESIZE,  // the client area's new width and height
        FOCUS_GAINED,
        FOCUS_LOST,
        HIDDEN,  // hidden or minimised: nothing of it can be seen
        SHOWN,   // seen again
        CLOSE,   // the user closes the window
    };

    Kind kind = Kind::CLOSE;
    double x = 0;
    double y = 0;
    std::int64_t finger = 0;
    double pressure = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t charCode = 0;
    std::uint32_t keyCode = 0;
    std::uint32_t keyLocation = 0;
    bool ctrlKey = false;
    bool altKey = false;
    bool shiftKey = false;
};

}  // namespace velmora::native::runner
