// The host's multitouch input mode, one of the MultitouchInputMode names
// ("gesture" by default). Setting any other name is an ArgumentError that
// keeps the mode. ClassState::resetAll restores the default.
//
//   native::ui::Multitouch::setInputMode(native::ui::MultitouchInputMode::TOUCH_POINT);
//   bool touchPoints = native::ui::Multitouch::inputMode() == "touchPoint";
#pragma once

#include <string>

namespace velmora::native::ui {

class Multitouch {
public:
    Multitouch() = delete;

    static const std::string& inputMode();
    static void setInputMode(const std::string& mode);
};

}  // namespace velmora::native::ui
