// The per-frame event; its data is the time passed since the last frame, in seconds.
// The stage keeps one and resets it every frame.
//
//   auto e = std::make_shared<EnterFrameEvent>(Event::ENTER_FRAME, 0.016);
//   e->reset(Event::ENTER_FRAME, false, 0.017);   e->passedTime() == 0.017;
#pragma once

#include <string>
#include <string_view>

#include "velmora/events/Event.h"

namespace velmora::events {

class EnterFrameEvent : public Event {
public:
    static constexpr const char* ENTER_FRAME = "enterFrame";

    EnterFrameEvent(std::string_view type, double passedTime, bool bubbles = false);

    std::string qualifiedClassName() const override { return "velmora.events::EnterFrameEvent"; }

    // The data as a number; 0 when the data is not a number.
    double passedTime() const;
};

}  // namespace velmora::events
