// The host's event sender. Listeners are Functions called with the event (or
// with nothing when they declare no parameter). Per type, listeners run by
// falling priority and, among equal priorities, in registration order;
// stopImmediatePropagation skips the rest. A weak registration holds its
// bound object weakly and is dropped once the object is gone.
//
//   stage->addEventListener("enterFrame", native::Function::bind(self, &Main::onFrame),
//                           false, 0, true);
//   stage->dispatchEvent(std::make_shared<native::events::Event>("enterFrame"));
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "native/Function.h"
#include "native/Object.h"
#include "native/events/Event.h"

namespace native::events {

class EventDispatcher : public Object {
public:
    EventDispatcher() = default;
    std::string qualifiedClassName() const override { return "native.events::EventDispatcher"; }

    // A listener is registered at most once per type and capture flag; a
    // second registration of an equal function keeps the first.
    void addEventListener(const std::string& type, Function listener, bool useCapture = false,
                          int priority = 0, bool useWeakReference = false);
    void removeEventListener(const std::string& type, const Function& listener,
                             bool useCapture = false);
    bool hasEventListener(const std::string& type) const;
    // Returns false when a listener prevented the default action.
    bool dispatchEvent(const std::shared_ptr<Event>& event);

private:
    struct Registration {
        Function listener;
        bool useCapture;
        int priority;
    };
    // A dispatch walks the list that it found; changes replace the list.
    using List = std::shared_ptr<const std::vector<Registration>>;
    std::unordered_map<std::string, List> mListeners;
};

}  // namespace native::events
