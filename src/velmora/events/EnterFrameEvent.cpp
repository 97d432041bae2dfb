/*
 * Stores the frame time as the event's data, so a reset with new data also changes passedTime().
 */
#include "velmora/events/EnterFrameEvent.h"

namespace velmora::events {

EnterFrameEvent::EnterFrameEvent(std::string_view type, double passedTime, bool bubbles)
    : Event(type, bubbles, passedTime) {}

double EnterFrameEvent::passedTime() const {
    return data().isNumeric() ? data().toNumber() : 0.0;
}

}  // namespace velmora::events
