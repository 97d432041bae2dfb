// The framework's event: a type, a bubbles flag, a data value, the dispatcher
// it was sent to (target), the one whose listeners run (current target) and
// two stop flags. Events live in std::shared_ptr; listeners receive them as
// the first argument. Plain events for dispatchEventWith come from a pool,
// one per thread.
//
//   auto e = std::make_shared<velmora::events::Event>(Event::ADDED, true);
//   object->dispatchEvent(e);                      // e->target() == object afterwards
//   auto p = Event::fromPool("render");  ...  Event::toPool(p);
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "velmora/native/Object.h"
#include "velmora/native/Value.h"

namespace velmora::events {

class EventDispatcher;

class Event : public native::Object {
public:
    static constexpr const char* ADDED = "added";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* TRIGGERED = "triggered";
    static constexpr const char* FLATTEN = "flatten";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* CONTEXT3D_CREATE = "context3DCreate";
    static constexpr const char* RENDER = "render";
    static constexpr const char* ROOT_CREATED = "rootCreated";
    static constexpr const char* REMOVE_FROM_JUGGLER = "removeFromJuggler";
    static constexpr const char* TEXTURES_RESTORED = "texturesRestored";
    static constexpr const char* IO_ERROR = "ioError";
    static constexpr const char* SECURITY_ERROR = "securityError";
    static constexpr const char* PARSE_ERROR = "parseError";
    static constexpr const char* FATAL_ERROR = "fatalError";
    static constexpr const char* CHANGE = "change";
    static constexpr const char* CANCEL = "cancel";
    static constexpr const char* SCROLL = "scroll";
    static constexpr const char* OPEN = "open";
    static constexpr const char* CLOSE = "close";
    static constexpr const char* SELECT = "select";
    static constexpr const char* READY = "ready";

    explicit Event(std::string_view type, bool bubbles = false, native::Value data = {});

    std::string qualifiedClassName() const override { return "velmora.events::Event"; }
    // [Event type="added" bubbles=true], with the class name without its package.
    std::string toString() const override;

    // The current target's remaining listeners still run; no further object is reached.
    void stopPropagation() { mStopsPropagation = true; }
    // Skips the current target's remaining listeners as well.
    void stopImmediatePropagation() { mStopsPropagation = mStopsImmediatePropagation = true; }

    bool bubbles() const { return mBubbles; }
    // The event holds its targets without owning them: they read as null once
    // the dispatcher they name is gone.
    EventDispatcher* target() const { return mTarget.get(); }
    EventDispatcher* currentTarget() const { return mCurrentTarget.get(); }
    const std::string& type() const { return mType; }
    const native::Value& data() const { return mData; }

    // For the dispatcher and the touch classes.
    void setTarget(EventDispatcher* value) { mTarget.set(value); }
    void setCurrentTarget(EventDispatcher* value) { mCurrentTarget.set(value); }
    void setData(native::Value value) { mData = std::move(value); }
    bool stopsPropagation() const { return mStopsPropagation; }
    bool stopsImmediatePropagation() const { return mStopsImmediatePropagation; }

    // Makes the event as new: type, bubbles and data set, targets null, flags clear.
    Event& reset(std::string_view type, bool bubbles = false, const native::Value& data = {});

    // The last event given back, reset; a new event when the pool is empty.
    static std::shared_ptr<Event> fromPool(std::string_view type, bool bubbles = false,
                                           const native::Value& data = {});
    // Clears current target, target and data and keeps the event for reuse;
    // null raises the null-reference error.
    static void toPool(const std::shared_ptr<Event>& event);

private:
    // A dispatcher named without ownership. Dispatchers that live in a
    // shared_ptr are tracked, so that a gone one reads as null.
    class DispatcherRef {
    public:
        EventDispatcher* get() const { return mTracked && mLife.expired() ? nullptr : mRaw; }
        void set(EventDispatcher* value);

    private:
        EventDispatcher* mRaw = nullptr;
        std::weak_ptr<native::Object> mLife;
        bool mTracked = false;
    };
    friend class EventDispatcher;  // saves and restores a target as it was

    DispatcherRef mTarget;
    DispatcherRef mCurrentTarget;
    std::string mType;
    bool mBubbles;
    bool mStopsPropagation = false;
    bool mStopsImmediatePropagation = false;
    native::Value mData;
    // Taken by fromPool and not yet given back: its place in the pool is reserved.
    bool mHandedOut = false;
};

}  // namespace velmora::events
