#include "velmora/events/EventDispatcher.h"

#include <algorithm>
#include <span>

#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/PerThread.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::events {

namespace {

using BubbleChain = std::vector<std::shared_ptr<EventDispatcher>>;

// Emptied chains, reused so that bubbling allocates nothing once warm; one
// pool per thread. The free list keeps room for every chain in use, so giving one back never
// allocates: that happens in a guard, possibly while a listener's exception
// is on its way out.
struct ChainPool {
    std::vector<BubbleChain> free;
    std::size_t inUse = 0;

    BubbleChain take() {
        BubbleChain chain;
        if (free.empty()) {
            free.reserve(inUse + 1);
        } else {
            chain = std::move(free.back());
            free.pop_back();
        }
        ++inUse;
        return chain;
    }
    void giveBack(BubbleChain& chain) noexcept {
        chain.clear();
        free.push_back(std::move(chain));
        if (inUse > 0) --inUse;
    }
};

ChainPool& bubbleChains() {
    return native::PerThread<ChainPool>::get();
}

}  // namespace

std::size_t EventDispatcher::pooledBubbleChains() {
    return bubbleChains().free.size();
}

const EventDispatcher::Listeners* EventDispatcher::findListeners(std::string_view type) const {
    if (!mEventListeners) return nullptr;
    auto it = mEventListeners->find(type);
    return it == mEventListeners->end() ? nullptr : &it->second;
}

std::shared_ptr<EventDispatcher> EventDispatcher::strongSelf() {
    auto self = weak_from_this().lock();
    if (!self) {
        throw native::IllegalOperationError(
            "An object on the path of a bubbling event must be owned by a std::shared_ptr: " +
            qualifiedClassName());
    }
    return std::static_pointer_cast<EventDispatcher>(std::move(self));
}

void EventDispatcher::addEventListener(std::string_view type, const native::Function& listener) {
    if (!mEventListeners) mEventListeners = std::make_unique<ListenerMap>();
    auto it = mEventListeners->find(type);
    if (it == mEventListeners->end()) {
        mEventListeners->emplace(std::string(type),
                                 std::make_shared<std::vector<native::Function>>(1, listener));
        return;
    }
    auto& list = it->second;
    if (std::find(list->begin(), list->end(), listener) != list->end()) return;
    // A running dispatch also holds the vector and calls its listeners in place,
    // so a full one that is being walked moves to a larger copy instead of
    // reallocating under the walk; the walk reads only the listeners it started with.
    if (list->size() == list->capacity() && list.use_count() > 1) {
        auto larger = std::make_shared<std::vector<native::Function>>();
        larger->reserve(list->size() * 2);
        larger->assign(list->begin(), list->end());
        list = std::move(larger);
    }
    list->push_back(listener);
}

void EventDispatcher::removeEventListener(std::string_view type, const native::Function& listener) {
    auto* found = findListeners(type);
    if (!found) return;
    const auto& old = **found;
    if (std::find(old.begin(), old.end(), listener) == old.end()) return;
    auto without = std::make_shared<std::vector<native::Function>>();
    without->reserve(old.size() - 1);
    for (const auto& f : old) {
        if (!(f == listener)) without->push_back(f);
    }
    mEventListeners->find(type)->second = std::move(without);
}

void EventDispatcher::removeEventListeners(const native::NullableString& type) {
    if (type && !type->empty()) {
        if (mEventListeners) mEventListeners->erase(*type);
    } else {
        mEventListeners.reset();
    }
}

void EventDispatcher::dispatchEvent(const std::shared_ptr<Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    const bool bubbles = event->bubbles();
    if (!bubbles && !findListeners(event->type())) return;

    // Listeners may drop the last other reference to this dispatcher.
    auto self = weak_from_this().lock();
    const Event::DispatcherRef previousTarget = event->mTarget;
    const Event::DispatcherRef previousCurrentTarget = event->mCurrentTarget;
    // A listener's exception leaves the event with the targets it had before,
    // so that a dispatch that sent it on and catches the error still sees its own.
    auto restoreOnThrow = native::utils::ScopeGuard([&] {
        event->mTarget = previousTarget;
        event->mCurrentTarget = previousCurrentTarget;
    });
    event->setTarget(this);
    if (bubbles && isDisplayObject()) {
        bubbleEvent(event);
    } else {
        invokeEvent(event);
    }
    restoreOnThrow.dismiss();
    if (previousTarget.get()) event->mTarget = previousTarget;
}

bool EventDispatcher::invokeEvent(const std::shared_ptr<Event>& event) {
    auto* found = findListeners(event->type());
    if (!found) return false;
    // Held for the whole walk: removals replace the map's vector, not this one.
    Listeners listeners = *found;
    const std::size_t count = listeners->size();
    if (count == 0) return false;

    // Stable while held: additions never reallocate a vector that is being walked.
    return invokeListeners(std::span<const native::Function>(listeners->data(), count), event);
}

bool EventDispatcher::invokeListeners(std::span<const native::Function> listeners,
                                      const std::shared_ptr<Event>& event) {
    event->setCurrentTarget(this);
    native::Value args[2] = {native::Value(event), native::Value()};
    for (const native::Function& listener : listeners) {
        const int length = listener.length();
        std::size_t passed = 0;
        if (length == 1) {
            passed = 1;
        } else if (length >= 2) {
            args[1] = event->data();
            passed = 2;
        }
        listener.call(std::span<const native::Value>(args, passed));
        if (event->stopsImmediatePropagation()) return true;
    }
    return event->stopsPropagation();
}

void EventDispatcher::bubbleEvent(const std::shared_ptr<Event>& event) {
    auto& pool = bubbleChains();
    BubbleChain chain = pool.take();
    const auto giveBack = native::utils::ScopeGuard([&] { pool.giveBack(chain); });
    // The whole path is fixed, and held, before any listener runs.
    chain.push_back(strongSelf());
    for (EventDispatcher* p = bubbleParent(); p; p = p->bubbleParent()) {
        chain.push_back(p->strongSelf());
    }
    for (const auto& element : chain) {
        if (element->invokeEvent(event)) break;
    }
}

void EventDispatcher::dispatchEventWith(std::string_view type, bool bubbles,
                                        const native::Value& data) {
    if (!bubbles && !hasEventListener(type)) return;
    auto event = Event::fromPool(type, bubbles, data);
    // Back to the pool as soon as the dispatch returns or a listener throws.
    const auto giveBack = native::utils::ScopeGuard([&event] { Event::toPool(event); });
    dispatchEvent(event);
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    auto* found = findListeners(type);
    return found && !(*found)->empty();
}

}  // namespace velmora::events
