// The host's event sender. Listeners are Functions called with the event (or
// with nothing when they declare no parameter). Per type, listeners run by
// falling priority and, among equal priorities, in registration order;
// stopImmediatePropagation skips the rest. A weak registration holds its
// bound object weakly and is dropped once the object is gone.
//
//   stage->addEventListener("enterFrame", native::Function::bind(self, &Main::onFrame),
//                           false, 0, true);
//   stage->dispatchEvent(std::make_shared<native::events::Event>("enterFrame"));
//
// A dispatch walks the list of listeners that it found when it began: a
// listener added during it is first called by the next dispatch, and a
// listener removed during it is still called by it when it comes later in the
// list. So an object bound with the raw (non-owning) form of Function::bind must
// outlive any dispatch that is under way when it removes its listener.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "velmora/native/Function.h"
#include "velmora/native/Object.h"
#include "velmora/native/events/Event.h"

namespace velmora::native::events {

class EventDispatcher : public Object {
public:
    EventDispatcher() = default;
    std::string qualifiedClassName() const override { return "native.events::EventDispatcher"; }

    // A listener is registered at most once per type and capture flag; a
    // second registration of an equal function keeps the first, with its
    // priority and weak flag. A weak registration keeps the listener's object
    // only weakly (Function::weakened); a function without a bound object
    // (a lambda) has nothing to hold weakly and stays registered until removed.
    // A null listener raises the null-reference error.
    void addEventListener(const std::string& type, Function listener, bool useCapture = false,
                          int priority = 0, bool useWeakReference = false);
    // Removing a listener that is not registered does nothing; a null listener
    // raises the null-reference error.
    void removeEventListener(const std::string& type, const Function& listener,
                             bool useCapture = false);
    // Whether a live listener (of either capture flag) is registered for the type.
    bool hasEventListener(const std::string& type) const;
    // Calls the type's listeners that were registered without the capture flag
    // (no display list lies around a dispatcher of its own, so capture
    // listeners are not reached). The event's target and currentTarget are this
    // dispatcher while it runs and return to what they were afterwards; its
    // propagation flags are cleared when it begins and left as the listeners
    // set them. Returns false when a listener prevented the default action.
    // A null event raises the null-reference error; a listener's exception
    // passes out unchanged.
    bool dispatchEvent(const std::shared_ptr<Event>& event);

private:
    struct Registration {
        Function listener;
        bool useCapture;
        int priority;
    };
    // A dispatch walks the list that it found; changes replace the list.
    using List = std::shared_ptr<const std::vector<Registration>>;
    using MutableList = std::shared_ptr<std::vector<Registration>>;
    // The live registration of an equal listener with this capture flag, or null.
    static const Registration* find(const List& list, const Function& listener, bool useCapture);
    // A new list of the live registrations, without `except`.
    static MutableList liveCopy(const List& list, const Registration* except = nullptr);
    // Installs the type's new list; an empty one removes the type.
    void replace(const std::string& type, MutableList list);
    std::unordered_map<std::string, List> mListeners;
};

}  // namespace velmora::native::events
