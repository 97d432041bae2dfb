// The names of the host's mouse cursors (see Mouse::setCursor).
//
//   native::ui::Mouse::setCursor(native::ui::MouseCursor::BUTTON);
#pragma once

namespace velmora::native::ui {

class MouseCursor {
public:
    MouseCursor() = delete;
    // Whatever the pointer is over decides (the default).
    static constexpr const char* AUTO = "auto";
    // The pointer over something that can be pressed.
    static constexpr const char* BUTTON = "button";
};

}  // namespace velmora::native::ui
