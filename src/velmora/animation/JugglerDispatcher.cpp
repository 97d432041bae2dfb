#include "velmora/animation/JugglerDispatcher.h"

#include <algorithm>
#include <array>
#include <span>

#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/AllSteps.h"

namespace velmora::animation {

bool JugglerDispatcher::isRemoveType(std::string_view type) {
    return type == events::Event::REMOVE_FROM_JUGGLER;
}

void JugglerDispatcher::addEventListener(std::string_view type, const native::Function& listener) {
    if (!isRemoveType(type)) {
        EventDispatcher::addEventListener(type, listener);
        return;
    }
    if (std::find(mRemoveListeners.begin(), mRemoveListeners.end(), listener) !=
        mRemoveListeners.end())
        return;
    mRemoveListeners.push_back(listener);
}

void JugglerDispatcher::removeEventListener(std::string_view type,
                                            const native::Function& listener) {
    if (!isRemoveType(type)) {
        EventDispatcher::removeEventListener(type, listener);
        return;
    }
    // In place: a running dispatch walks its own copy of the list.
    auto it = std::find(mRemoveListeners.begin(), mRemoveListeners.end(), listener);
    if (it != mRemoveListeners.end()) mRemoveListeners.erase(it);
}

void JugglerDispatcher::removeEventListeners(const native::NullableString& type) {
    if (!type || type->empty() || isRemoveType(*type)) mRemoveListeners.clear();
    if (!type || !isRemoveType(*type)) EventDispatcher::removeEventListeners(type);
}

bool JugglerDispatcher::hasEventListener(std::string_view type) const {
    if (isRemoveType(type)) return !mRemoveListeners.empty();
    return EventDispatcher::hasEventListener(type);
}

void JugglerDispatcher::dispatchEvent(const std::shared_ptr<events::Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    if (!isRemoveType(event->type())) {
        EventDispatcher::dispatchEvent(event);
        return;
    }
    if (!event->bubbles() && mRemoveListeners.empty()) return;
    // Listeners may drop the last other reference to this object, or to the
    // dispatchers that the event named before: each is held until it is put back.
    auto self = weak_from_this().lock();
    events::EventDispatcher* const previousTarget = event->target();
    events::EventDispatcher* const previousCurrentTarget = event->currentTarget();
    const auto holdTarget = previousTarget ? previousTarget->weak_from_this().lock() : nullptr;
    const auto holdCurrentTarget =
        previousCurrentTarget ? previousCurrentTarget->weak_from_this().lock() : nullptr;
    // As in the base dispatch: a listener's exception leaves the event with the
    // targets it had before.
    auto restoreOnThrow = native::utils::ScopeGuard([&] {
        event->setTarget(previousTarget);
        event->setCurrentTarget(previousCurrentTarget);
    });
    event->setTarget(this);
    invokeEvent(event);
    restoreOnThrow.dismiss();
    if (previousTarget) event->setTarget(previousTarget);
}

bool JugglerDispatcher::invokeEvent(const std::shared_ptr<events::Event>& event) {
    if (!isRemoveType(event->type())) return EventDispatcher::invokeEvent(event);
    const std::size_t count = mRemoveListeners.size();
    if (count == 0) return false;

    // The listeners present now are called even when one of them removes the
    // others (a pool handler removes every listener): copied first, on the
    // stack for the usual few.
    constexpr std::size_t INLINE_ARGUMENTS = 4;
    std::array<native::Function, INLINE_ARGUMENTS> inlineCopy;
    std::vector<native::Function> heapCopy;
    std::span<const native::Function> listeners;
    if (count <= INLINE_ARGUMENTS) {
        std::copy(mRemoveListeners.begin(), mRemoveListeners.end(), inlineCopy.begin());
        listeners = std::span<const native::Function>(inlineCopy.data(), count);
    } else {
        heapCopy = mRemoveListeners;
        listeners = heapCopy;
    }

    // Every listener runs even when one before it raises: the juggler's own
    // and the pool's must not be skipped, or the object would stay listed for
    // good. The first error passes on after the last listener.
    utils::AllSteps steps;
    for (const native::Function& listener : listeners) {
        steps.run([&] { invokeListeners(std::span<const native::Function>(&listener, 1), event); });
        if (event->stopsImmediatePropagation()) break;
    }
    steps.finish();
    return event->stopsImmediatePropagation() || event->stopsPropagation();
}

}  // namespace velmora::animation
