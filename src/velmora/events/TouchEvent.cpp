#include "velmora/events/TouchEvent.h"

#include <algorithm>

#include "velmora/events/EventDispatcher.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/native/PerThread.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/ui/Mouse.h"
#include "velmora/native/ui/MouseCursor.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::events {

namespace {

// Emptied lists of dispatchers (walks along a chain, visited lists), reused
// so that a pass allocates only its event once warm; one pool per thread. A
// stack: a listener may dispatch another touch event.
struct DispatcherLists {
    std::vector<Touch::BubbleChain> free;
};

std::vector<Touch::BubbleChain>& dispatcherLists() {
    return native::PerThread<DispatcherLists>::get().free;
}

native::Value checkedTouches(const native::Value::ArrayRef& touches) {
    if (!touches) throw native::TypeError::nullReference();
    return native::Value(touches);
}

Touch::BubbleChain takeList() {
    auto& pool = dispatcherLists();
    if (pool.empty()) return {};
    auto list = std::move(pool.back());
    pool.pop_back();
    return list;
}

void giveBack(Touch::BubbleChain& list) {
    list.clear();
    dispatcherLists().push_back(std::move(list));
}

// A display object with its hand cursor on hears every touch event that
// reaches it: the cursor shows "button" while one of its touches is down or
// hovering, else "auto".
void followTouchWithHandCursor(display::DisplayObject& object, Event& event) {
    auto* touchEvent = dynamic_cast<TouchEvent*>(&event);
    if (!touchEvent) return;
    native::ui::Mouse::setCursor(touchEvent->interactsWith(&object)
                                     ? native::ui::MouseCursor::BUTTON
                                     : native::ui::MouseCursor::AUTO);
}

}  // namespace

TouchEvent::TouchEvent(std::string_view type, const native::Value::ArrayRef& touches, bool shiftKey,
                       bool ctrlKey, bool bubbles)
    : Event(type, bubbles, checkedTouches(touches)),
      mShiftKey(shiftKey),
      mCtrlKey(ctrlKey),
      mVisitedObjects(takeList()) {
    // Installed where touch events come into being; the handler is a plain
    // function pointer, so setting it again costs nothing.
    display::DisplayObject::setHandCursorHandler(&followTouchWithHandCursor);
    readTimestamp();
}

void TouchEvent::readTimestamp() {
    mTimestamp = -1;
    const auto& touches = data().asArray();
    if (!touches) return;
    for (const auto& value : *touches) {
        auto touch = value.as<Touch>();
        if (touch && touch->timestamp() > mTimestamp) mTimestamp = touch->timestamp();
    }
}

void TouchEvent::renew(bool shiftKey, bool ctrlKey) {
    reset(TOUCH, bubbles(), data());
    mShiftKey = shiftKey;
    mCtrlKey = ctrlKey;
    mVisitedObjects.clear();
    readTimestamp();
}

TouchEvent::~TouchEvent() {
    giveBack(mVisitedObjects);
}

template <class Visit>
bool TouchEvent::selectTouches(const display::DisplayObject* target,
                               const native::NullableString& phase, Visit visit) const {
    // Read at each call: the list is the processor's live one.
    auto list = data().asArray();
    if (!list) return false;
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto touch = (*list)[i].as<Touch>();
        if (!touch || !touch->isTouching(target)) continue;
        if (phase && *phase != touch->phase()) continue;
        if (visit(touch)) return true;
    }
    return false;
}

TouchEvent::TouchVector TouchEvent::getTouches(const display::DisplayObject* target,
                                               const native::NullableString& phase) const {
    TouchVector result;
    getTouches(target, phase, result);
    return result;
}

TouchEvent::TouchVector& TouchEvent::getTouches(const display::DisplayObject* target,
                                                const native::NullableString& phase,
                                                TouchVector& result) const {
    selectTouches(target, phase, [&](const std::shared_ptr<Touch>& touch) {
        result.push_back(touch);
        return false;
    });
    return result;
}

std::shared_ptr<Touch> TouchEvent::getTouch(const display::DisplayObject* target,
                                            const native::NullableString& phase, int id) const {
    std::shared_ptr<Touch> found;
    selectTouches(target, phase, [&](const std::shared_ptr<Touch>& touch) {
        if (id >= 0 && touch->id() != id) return false;
        found = touch;
        return true;
    });
    return found;
}

bool TouchEvent::interactsWith(const display::DisplayObject* target) const {
    return selectTouches(target, std::nullopt, [](const std::shared_ptr<Touch>& touch) {
        return touch->phase() != TouchPhase::ENDED;
    });
}

void TouchEvent::dispatch(const Touch::BubbleChain& chain) {
    if (chain.empty()) return;
    // Held for the walk: a listener may drop the last other reference.
    auto self = std::static_pointer_cast<Event>(shared_from_this());
    const std::size_t count = bubbles() ? chain.size() : 1;

    // The walk reads its own copy of the chain, so a listener that retargets
    // the touch (which rebuilds its chain) or drops an object changes nothing
    // under it.
    Touch::BubbleChain walk = takeList();
    walk.assign(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(count));

    EventDispatcher* previousTarget = target();
    // Keeps the remembered target valid until it is put back.
    auto keepPrevious = previousTarget ? previousTarget->weak_from_this().lock() : nullptr;
    setTarget(walk.front().get());
    auto restore = native::utils::ScopeGuard([&] {
        setTarget(previousTarget);
        giveBack(walk);
    });

    for (const auto& object : walk) {
        if (std::find(mVisitedObjects.begin(), mVisitedObjects.end(), object) !=
            mVisitedObjects.end()) {
            continue;
        }
        const bool stops = object->invokeEvent(self);
        mVisitedObjects.push_back(object);
        if (stops) break;
    }
}

TouchEvent::TouchVector TouchEvent::touches() const {
    TouchVector result;
    if (auto list = data().asArray()) {
        for (const auto& value : *list) {
            if (auto touch = value.as<Touch>()) result.push_back(std::move(touch));
        }
    }
    return result;
}

}  // namespace velmora::events
