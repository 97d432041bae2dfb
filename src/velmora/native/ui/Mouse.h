// The host's mouse settings: whether the device shows a mouse cursor (true by
// default; tests set false to play a touch-only device) and the cursor to
// show, one of the MouseCursor names ("auto" by default; any other name is an
// ArgumentError that keeps the cursor). ClassState::resetAll restores both.
//
//   if (native::ui::Mouse::supportsCursor()) ...
//   native::ui::Mouse::setCursor(native::ui::MouseCursor::BUTTON);
#pragma once

#include <string>

namespace velmora::native::ui {

class Mouse {
public:
    Mouse() = delete;

    static bool supportsCursor();
    static void setSupportsCursor(bool supportsCursor);
    static const std::string& cursor();
    static void setCursor(const std::string& cursor);
};

}  // namespace velmora::native::ui
