/*
 * Builds the error event: type and flags go to the Event base, text and id are kept unchanged.
 */
#include "velmora/native/events/ErrorEvent.h"

#include <utility>

namespace velmora::native::events {

ErrorEvent::ErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text,
                       std::int32_t errorID)
    : Event(std::move(type), bubbles, cancelable), mText(std::move(text)), mErrorID(errorID) {}

}  // namespace velmora::native::events
