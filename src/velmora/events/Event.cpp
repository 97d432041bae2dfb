#include "velmora/events/Event.h"

#include <vector>

#include "native/ClassState.h"
#include "native/TypeError.h"
#include "velmora/events/EventDispatcher.h"

namespace velmora::events {

namespace {

std::vector<std::shared_ptr<Event>>& eventPool() {
    static std::vector<std::shared_ptr<Event>> pool;
    static const bool registered = native::ClassState::addResetHook([] { pool.clear(); });
    (void)registered;
    return pool;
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
    if (pool.empty()) return std::make_shared<Event>(type, bubbles, data);
    auto event = std::move(pool.back());
    pool.pop_back();
    event->reset(type, bubbles, data);
    return event;
}

void Event::toPool(const std::shared_ptr<Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    event->mCurrentTarget.set(nullptr);
    event->mTarget.set(nullptr);
    event->mData = nullptr;
    eventPool().push_back(event);
}

}  // namespace velmora::events
