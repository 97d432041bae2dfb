/*
 * Hands the key code to the base as data and keeps its own copy, so replacing the data later
 * leaves keyCode() unchanged.
 */
#include "velmora/events/KeyboardEvent.h"

namespace velmora::events {

KeyboardEvent::KeyboardEvent(std::string_view type, std::uint32_t charCode, std::uint32_t keyCode,
                             std::uint32_t keyLocation, bool ctrlKey, bool altKey, bool shiftKey)
    : Event(type, false, keyCode),
      mCharCode(charCode),
      mKeyCode(keyCode),
      mKeyLocation(keyLocation),
      mAltKey(altKey),
      mCtrlKey(ctrlKey),
      mShiftKey(shiftKey) {}

}  // namespace velmora::events
