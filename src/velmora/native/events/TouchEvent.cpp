/*
 * Builds a touch event from the values its sender supplies.
 */
#include "velmora/native/events/TouchEvent.h"

#include <utility>

namespace velmora::native::events {

// Id, primary flag, position, size and pressure are stored unchecked, so keeping ids distinct
// between touch points is up to the sender.
TouchEvent::TouchEvent(std::string type, bool bubbles, bool cancelable, std::int32_t touchPointID,
                       bool isPrimaryTouchPoint, double stageX, double stageY, double sizeX,
                       double sizeY, double pressure)
    : Event(std::move(type), bubbles, cancelable),
      mTouchPointID(touchPointID),
      mIsPrimaryTouchPoint(isPrimaryTouchPoint),
      mStageX(stageX),
      mStageY(stageY),
      mSizeX(sizeX),
      mSizeY(sizeY),
      mPressure(pressure) {}

}  // namespace velmora::native::events
