// The native stage's new size, as the main class dispatches it on the stage.
// The data is a point holding the width as x and the height as y.
//
//   auto e = std::make_shared<ResizeEvent>(ResizeEvent::RESIZE, 1024, 768);
//   e->width() == 1024;
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "velmora/events/Event.h"

namespace velmora::events {

class ResizeEvent : public Event {
public:
    static constexpr const char* RESIZE = "resize";

    ResizeEvent(std::string_view type, std::int32_t width, std::int32_t height,
                bool bubbles = false);

    std::string qualifiedClassName() const override { return "velmora.events::ResizeEvent"; }

    // The data point's x and y as ints; data that is not a point raises the
    // null-reference error.
    std::int32_t width() const;
    std::int32_t height() const;
};

}  // namespace velmora::events
