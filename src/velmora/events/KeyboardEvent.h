// A key going down or up, as the main class broadcasts it over the stage. It
// does not bubble and its data is the key code. The constructor names control
// before alt; each value goes to the field of its name.
//
//   auto e = std::make_shared<KeyboardEvent>(KeyboardEvent::KEY_DOWN, 97, 65);
//   e->preventDefault();   // the main class then prevents the native default action
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "velmora/events/Event.h"

namespace velmora::events {

class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_UP = "keyUp";
    static constexpr const char* KEY_DOWN = "keyDown";

    explicit KeyboardEvent(std::string_view type, std::uint32_t charCode = 0,
                           std::uint32_t keyCode = 0, std::uint32_t keyLocation = 0,
                           bool ctrlKey = false, bool altKey = false, bool shiftKey = false);

    std::string qualifiedClassName() const override { return "velmora.events::KeyboardEvent"; }

    void preventDefault() { mIsDefaultPrevented = true; }
    bool isDefaultPrevented() const { return mIsDefaultPrevented; }

    std::uint32_t charCode() const { return mCharCode; }
    std::uint32_t keyCode() const { return mKeyCode; }
    std::uint32_t keyLocation() const { return mKeyLocation; }
    bool altKey() const { return mAltKey; }
    bool ctrlKey() const { return mCtrlKey; }
    bool shiftKey() const { return mShiftKey; }

private:
    std::uint32_t mCharCode;
    std::uint32_t mKeyCode;
    std::uint32_t mKeyLocation;
    bool mAltKey;
    bool mCtrlKey;
    bool mShiftKey;
    bool mIsDefaultPrevented = false;
};

}  // namespace velmora::events
