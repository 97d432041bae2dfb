/*
 * Stores an event's type and flags and formats them as text.
 */
#include "velmora/native/events/Event.h"

#include <utility>

namespace velmora::native::events {

Event::Event(std::string type, bool bubbles, bool cancelable)
    : mType(std::move(type)), mBubbles(bubbles), mCancelable(cancelable) {}

// The class name comes from a virtual call, so subclasses print their own.
std::string Event::toString() const {
    return "[" + shortClassName(qualifiedClassName()) + " type=\"" + mType +
           "\" bubbles=" + (mBubbles ? "true" : "false") +
           " cancelable=" + (mCancelable ? "true" : "false") + "]";
}

}  // namespace velmora::native::events
