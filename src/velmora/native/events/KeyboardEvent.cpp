/*
 * Builds a key event, passing type and flags to the Event base.
 */
#include "velmora/native/events/KeyboardEvent.h"

#include <utility>

namespace velmora::native::events {

// Codes, location and modifier flags are stored as given, with no check that they agree with each
// other.
KeyboardEvent::KeyboardEvent(std::string type, bool bubbles, bool cancelable,
                             std::uint32_t charCode, std::uint32_t keyCode,
                             std::uint32_t keyLocation, bool ctrlKey, bool altKey, bool shiftKey)
    : Event(std::move(type), bubbles, cancelable),
      mCharCode(charCode),
      mKeyCode(keyCode),
      mKeyLocation(keyLocation),
      mCtrlKey(ctrlKey),
      mAltKey(altKey),
      mShiftKey(shiftKey) {}

}  // namespace velmora::native::events
