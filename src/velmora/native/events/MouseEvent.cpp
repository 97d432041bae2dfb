/*
 * Builds a mouse event, storing the stage position as given, without clamping it to any bounds.
 */
#include "velmora/native/events/MouseEvent.h"

#include <utility>

namespace velmora::native::events {

MouseEvent::MouseEvent(std::string type, bool bubbles, bool cancelable, double stageX,
                       double stageY)
    : Event(std::move(type), bubbles, cancelable), mStageX(stageX), mStageY(stageY) {}

}  // namespace velmora::native::events
