// Base of every framework object that sends events. Keeps, per event type, the
// listener functions in registration order; a listener's declared parameter
// count decides whether it receives nothing, the event, or the event and its
// data. A bubbling event sent by a display object travels up its parents.
// Dispatchers live in std::shared_ptr.
//
//   using namespace velmora;
//   auto d = std::make_shared<EventDispatcher>();
//   d->addEventListener("ready", native::Function::of([](std::shared_ptr<Event> e) { ... }));
//   d->dispatchEventWith("ready", false, 42);   // a pooled event, back in the pool afterwards
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velmora/events/Event.h"
#include "velmora/native/Function.h"
#include "velmora/native/Object.h"
#include "velmora/native/Value.h"

namespace velmora::events {

class EventDispatcher : public native::Object {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    std::string qualifiedClassName() const override { return "velmora.events::EventDispatcher"; }

    // Registers the listener for the type unless it is registered for it already.
    virtual void addEventListener(std::string_view type, const native::Function& listener);
    // Unregisters the listener; a dispatch that is running still calls it.
    virtual void removeEventListener(std::string_view type, const native::Function& listener);
    // Unregisters every listener of the type, or of every type for null or "".
    virtual void removeEventListeners(const native::NullableString& type = std::nullopt);
    // Sets the event's target and calls the listeners; a bubbling event sent by
    // a display object reaches its parents too, and each object on the way must
    // be owned by a std::shared_ptr (else IllegalOperationError). A target that
    // the event had before is put back afterwards. A listener's exception passes
    // out after the event got back the target and current target it had, and the
    // bubble chain (and a pooled event of dispatchEventWith) went back to its
    // pool; what listeners changed before it stays. A null event raises the
    // null-reference error.
    virtual void dispatchEvent(const std::shared_ptr<Event>& event);
    // For the events package: calls this object's listeners for the event's
    // type, those present when it started. Returns whether propagation stops.
    virtual bool invokeEvent(const std::shared_ptr<Event>& event);
    // For the events package: invokeEvent on this object, then on each parent,
    // until one asks to stop.
    virtual void bubbleEvent(const std::shared_ptr<Event>& event);
    // Dispatches a pooled event when it bubbles or someone listens for its type.
    virtual void dispatchEventWith(std::string_view type, bool bubbles = false,
                                   const native::Value& data = {});
    virtual bool hasEventListener(std::string_view type) const;

    // The display tree fills these in: whether this is a display object, and
    // its parent (null at the root of a tree).
    virtual bool isDisplayObject() const { return false; }
    virtual EventDispatcher* bubbleParent() const { return nullptr; }

    // Emptied bubble chains waiting for reuse.
    static std::size_t pooledBubbleChains();

protected:
    // Makes this object the event's current target and calls the listeners in
    // order, each with as many of (event, data) as it declares; stops after a
    // listener that stops immediate propagation. Returns whether propagation
    // stops. Dispatchers that keep some listeners of their own call it too.
    bool invokeListeners(std::span<const native::Function> listeners,
                         const std::shared_ptr<Event>& event);

private:
    // A dispatch keeps the vector it started with alive; additions append in
    // place, removals store a new vector.
    using Listeners = std::shared_ptr<std::vector<native::Function>>;
    struct TypeHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using ListenerMap = std::unordered_map<std::string, Listeners, TypeHash, std::equal_to<>>;

    // The type's vector, or null when the type has no entry.
    const Listeners* findListeners(std::string_view type) const;
    std::shared_ptr<EventDispatcher> strongSelf();

    std::unique_ptr<ListenerMap> mEventListeners;
};

}  // namespace velmora::events
