// A mouse action on the native stage, at a position in stage pixels.
//
//   auto e = std::make_shared<native::events::MouseEvent>(
//       native::events::MouseEvent::MOUSE_DOWN, true, false, 100.0, 200.0);
//   stage->dispatchEvent(e);   // listeners read e->stageX(), e->stageY()
#pragma once

#include <string>

#include "velmora/native/events/Event.h"

namespace velmora::native::events {

class MouseEvent : public Event {
public:
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_UP = "mouseUp";

    explicit MouseEvent(std::string type, bool bubbles = true, bool cancelable = false,
                        double stageX = 0, double stageY = 0);

    std::string qualifiedClassName() const override { return "native.events::MouseEvent"; }

    double stageX() const { return mStageX; }
    double stageY() const { return mStageY; }

private:
    double mStageX;
    double mStageY;
};

}  // namespace velmora::native::events
