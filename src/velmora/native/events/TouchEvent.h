// A touch point on the native stage: its id, whether it is the primary
// (first) touch point, its position in stage pixels, pressure and contact size.
// Pressure and size default to 1, the figures the framework assumes for the
// mouse, for devices that do not measure them.
//
//   auto e = std::make_shared<native::events::TouchEvent>(
//       native::events::TouchEvent::TOUCH_BEGIN, true, false, 2, false, 100.0, 200.0);
//   stage->dispatchEvent(e);
#pragma once

#include <cstdint>
#include <string>

#include "velmora/native/events/Event.h"

namespace velmora::native::events {

class TouchEvent : public Event {
public:
    static constexpr const char* TOUCH_BEGIN = "touchBegin";
    static constexpr const char* TOUCH_MOVE = "touchMove";
    static constexpr const char* TOUCH_END = "touchEnd";

    explicit TouchEvent(std::string type, bool bubbles = true, bool cancelable = false,
                        std::int32_t touchPointID = 0, bool isPrimaryTouchPoint = false,
                        double stageX = 0, double stageY = 0, double sizeX = 1, double sizeY = 1,
                        double pressure = 1);

    std::string qualifiedClassName() const override { return "native.events::TouchEvent"; }

    std::int32_t touchPointID() const { return mTouchPointID; }
    bool isPrimaryTouchPoint() const { return mIsPrimaryTouchPoint; }
    double stageX() const { return mStageX; }
    double stageY() const { return mStageY; }
    double sizeX() const { return mSizeX; }
    double sizeY() const { return mSizeY; }
    double pressure() const { return mPressure; }

private:
    std::int32_t mTouchPointID;
    bool mIsPrimaryTouchPoint;
    double mStageX;
    double mStageY;
    double mSizeX;
    double mSizeY;
    double mPressure;
};

}  // namespace velmora::native::events
