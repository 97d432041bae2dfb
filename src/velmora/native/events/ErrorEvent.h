// An error reported by the host as an event, such as a failed GPU context
// request: an error id and a text.
//
//   auto e = std::make_shared<native::events::ErrorEvent>(
//       native::events::ErrorEvent::ERROR, false, false, "no device", 3702);
//   layer->dispatchEvent(e);   // listeners read e->errorID() and e->text()
#pragma once

#include <cstdint>
#include <string>

#include "velmora/native/events/Event.h"

namespace velmora::native::events {

class ErrorEvent : public Event {
public:
    static constexpr const char* ERROR = "error";

    explicit ErrorEvent(std::string type, bool bubbles = false, bool cancelable = false,
                        std::string text = "", std::int32_t errorID = 0);

    std::string qualifiedClassName() const override { return "native.events::ErrorEvent"; }

    const std::string& text() const { return mText; }
    std::int32_t errorID() const { return mErrorID; }

private:
    std::string mText;
    std::int32_t mErrorID;
};

}  // namespace velmora::native::events
