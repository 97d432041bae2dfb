#include "velmora/native/events/EventDispatcher.h"

#include <algorithm>
#include <span>

#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::native::events {

const EventDispatcher::Registration* EventDispatcher::find(const List& list,
                                                           const Function& listener,
                                                           bool useCapture) {
    if (!list) return nullptr;
    for (const auto& r : *list) {
        // A dead weak registration may compare equal to a new object that took
        // its address; it must neither block nor absorb that object's listener.
        if (r.useCapture == useCapture && r.listener.alive() && r.listener == listener) return &r;
    }
    return nullptr;
}

EventDispatcher::MutableList EventDispatcher::liveCopy(const List& list,
                                                       const Registration* except) {
    auto copy = std::make_shared<std::vector<Registration>>();
    if (!list) return copy;
    copy->reserve(list->size() + 1);
    for (const auto& r : *list) {
        if (&r != except && r.listener.alive()) copy->push_back(r);
    }
    return copy;
}

void EventDispatcher::replace(const std::string& type, MutableList list) {
    if (list->empty()) {
        mListeners.erase(type);
    } else {
        mListeners[type] = std::move(list);
    }
}

void EventDispatcher::addEventListener(const std::string& type, Function listener, bool useCapture,
                                       int priority, bool useWeakReference) {
    if (!listener) throw TypeError::nullReference();
    auto found = mListeners.find(type);
    const List current = found != mListeners.end() ? found->second : nullptr;
    if (find(current, listener, useCapture)) return;
    auto next = liveCopy(current);
    // After every registration of the same or a higher priority.
    auto at = std::find_if(next->begin(), next->end(),
                           [priority](const Registration& r) { return r.priority < priority; });
    next->insert(at, Registration{useWeakReference ? listener.weakened() : std::move(listener),
                                  useCapture, priority});
    replace(type, std::move(next));
}

void EventDispatcher::removeEventListener(const std::string& type, const Function& listener,
                                          bool useCapture) {
    if (!listener) throw TypeError::nullReference();
    auto found = mListeners.find(type);
    if (found == mListeners.end()) return;
    const List current = found->second;
    const Registration* registration = find(current, listener, useCapture);
    if (!registration) return;
    replace(type, liveCopy(current, registration));
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    auto found = mListeners.find(type);
    if (found == mListeners.end()) return false;
    return std::any_of(found->second->begin(), found->second->end(),
                       [](const Registration& r) { return r.listener.alive(); });
}

bool EventDispatcher::dispatchEvent(const std::shared_ptr<Event>& given) {
    if (!given) throw TypeError::nullReference();
    // A listener may release the last owner of this dispatcher, or of the
    // event (the reference may be to its owner's member); both stay alive
    // until the dispatch is over. (A dispatcher that no shared_ptr owns is
    // the caller's to keep.)
    const auto self = weak_from_this().lock();
    const std::shared_ptr<Event> event = given;
    event->mStopPropagation = false;
    event->mStopImmediate = false;
    // The dispatcher is the event's target while its listeners run; the
    // previous targets come back afterwards, also when a listener throws, so
    // that a nested dispatch of the same event leaves the outer one intact.
    Object* const previousTarget = event->mTarget;
    Object* const previousCurrentTarget = event->mCurrentTarget;
    event->mTarget = this;
    event->mCurrentTarget = this;
    const auto restoreTargets = utils::ScopeGuard([&event, previousTarget, previousCurrentTarget] {
        event->mTarget = previousTarget;
        event->mCurrentTarget = previousCurrentTarget;
    });

    auto found = mListeners.find(event->type());
    if (found != mListeners.end()) {
        // Our own reference: listeners may replace the type's list meanwhile.
        const List list = found->second;
        const Value argument(event);
        bool sawDead = false;
        for (const auto& r : *list) {
            if (!r.listener.alive()) {
                sawDead = true;
                continue;
            }
            if (r.useCapture) continue;
            if (r.listener.length() == 0) {
                r.listener.call({});
            } else {
                r.listener.call(std::span<const Value>(&argument, 1));
            }
            if (event->mStopImmediate) break;
        }
        if (sawDead) {
            // Drop them from the current list, which listeners may have replaced.
            auto current = mListeners.find(event->type());
            if (current != mListeners.end()) {
                replace(event->type(), liveCopy(current->second));
            }
        }
    }
    return !event->isDefaultPrevented();
}

}  // namespace velmora::native::events
