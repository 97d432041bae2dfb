#include "velmora/events/Event.h"

#include <vector>

#include "velmora/events/EventDispatcher.h"
#include "velmora/native/PerThread.h"
#include "velmora/native/TypeError.h"

namespace velmora::events {

namespace {

// Events given back for reuse, one pool per thread. The free list keeps room
// for every event that fromPool handed out, so giving one of them back never
// allocates: that happens in a guard, possibly while a listener's exception
// is on its way out.
struct EventPool {
    std::vector<std::shared_ptr<Event>> free;
    std::size_t handedOut = 0;
};

EventPool& eventPool() {
    return native::PerThread<EventPool>::get();
}

}  // namespace

void Event::DispatcherRef::set(EventDispatcher* value) {
    mRaw = value;
    if (value) {
        mLife = value->weak_from_this();
        mTracked = !mLife.expired();
    } else {
        mLife.reset();
        mTracked = false;
    }
}

Event::Event(std::string_view type, bool bubbles, native::Value data)
    : mType(type), mBubbles(bubbles), mData(std::move(data)) {}

std::string Event::toString() const {
    // Built piece by piece, so that a type which looks like a placeholder stays as it is.
    return "[" + native::shortClassName(qualifiedClassName()) + " type=\"" + mType +
           "\" bubbles=" + (mBubbles ? "true" : "false") + "]";
}

Event& Event::reset(std::string_view type, bool bubbles, const native::Value& data) {
    mType.assign(type);
    mBubbles = bubbles;
    mData = data;
    mTarget.set(nullptr);
    mCurrentTarget.set(nullptr);
    mStopsPropagation = mStopsImmediatePropagation = false;
    return *this;
}

std::shared_ptr<Event> Event::fromPool(std::string_view type, bool bubbles,
                                       const native::Value& data) {
    auto& pool = eventPool();
    std::shared_ptr<Event> event;
    if (pool.free.empty()) {
        pool.free.reserve(pool.handedOut + 1);
        event = std::make_shared<Event>(type, bubbles, data);
    } else {
        event = std::move(pool.free.back());
        pool.free.pop_back();
        event->reset(type, bubbles, data);
    }
    event->mHandedOut = true;
    ++pool.handedOut;
    return event;
}

void Event::toPool(const std::shared_ptr<Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    auto& pool = eventPool();
    if (event->mHandedOut) {
        event->mHandedOut = false;
        if (pool.handedOut > 0) --pool.handedOut;
    } else {
        // An event made elsewhere needs room of its own.
        pool.free.reserve(pool.free.size() + pool.handedOut + 1);
    }
    event->mCurrentTarget.set(nullptr);
    event->mTarget.set(nullptr);
    event->mData = nullptr;
    pool.free.push_back(event);
}

}  // namespace velmora::events
