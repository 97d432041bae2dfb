// A key pressed or released. Key events are cancelable by default, so that a
// listener's preventDefault() reaches whoever dispatched the event.
//
//   auto e = std::make_shared<native::events::KeyboardEvent>(
//       native::events::KeyboardEvent::KEY_DOWN, true, true, 'a', 65);
//   bool proceed = stage->dispatchEvent(e);   // false when a listener prevented it
#pragma once

#include <cstdint>
#include <string>

#include "velmora/native/events/Event.h"

namespace velmora::native::events {

class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    explicit KeyboardEvent(std::string type, bool bubbles = true, bool cancelable = true,
                           std::uint32_t charCode = 0, std::uint32_t keyCode = 0,
                           std::uint32_t keyLocation = 0, bool ctrlKey = false, bool altKey = false,
                           bool shiftKey = false);

    std::string qualifiedClassName() const override { return "native.events::KeyboardEvent"; }

    std::uint32_t charCode() const { return mCharCode; }
    std::uint32_t keyCode() const { return mKeyCode; }
    std::uint32_t keyLocation() const { return mKeyLocation; }
    bool ctrlKey() const { return mCtrlKey; }
    bool altKey() const { return mAltKey; }
    bool shiftKey() const { return mShiftKey; }

private:
    std::uint32_t mCharCode;
    std::uint32_t mKeyCode;
    std::uint32_t mKeyLocation;
    bool mCtrlKey;
    bool mAltKey;
    bool mShiftKey;
};

}  // namespace velmora::native::events
