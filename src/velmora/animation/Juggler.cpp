#include "velmora/animation/Juggler.h"

#include <algorithm>
#include <cmath>

#include "velmora/events/EventDispatcher.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Value.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::animation {

namespace {

// The pool handlers need no juggler: shared by all, so that no tween or
// delayed call is left holding a handler of a juggler that is gone.
const native::Function& onPooledTweenComplete() {
    static const native::Function handler =
        native::Function::of([](std::shared_ptr<events::Event> event) {
            events::EventDispatcher* target = event ? event->target() : nullptr;
            if (!target) return;
            Tween::toPool(std::dynamic_pointer_cast<Tween>(target->weak_from_this().lock()));
        });
    return handler;
}

const native::Function& onPooledDelayedCallComplete() {
    static const native::Function handler =
        native::Function::of([](std::shared_ptr<events::Event> event) {
            events::EventDispatcher* target = event ? event->target() : nullptr;
            if (!target) return;
            DelayedCall::toPool(
                std::dynamic_pointer_cast<DelayedCall>(target->weak_from_this().lock()));
        });
    return handler;
}

}  // namespace

Juggler::Juggler()
    : mLife(this, [](Juggler*) {}),
      mOnRemove(native::Function::bindWeak(mLife, &Juggler::onRemove)) {}

Juggler::~Juggler() {
    for (auto& object : mObjects) {
        if (auto* dispatcher = asDispatcher(object.get())) {
            dispatcher->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
        }
        emptyEntry(object);
    }
}

events::EventDispatcher* Juggler::asDispatcher(IAnimatable* object) {
    return dynamic_cast<events::EventDispatcher*>(object);
}

void Juggler::emptyEntry(std::shared_ptr<IAnimatable>& entry) {
    if (auto* counted = dynamic_cast<JugglerDispatcher*>(entry.get())) --counted->mListings;
    entry.reset();
}

bool Juggler::emptyEntryAt(std::size_t index) {
    const std::weak_ptr<Juggler> alive = mLife;
    // Taken out of the list before it goes: it may be the last owner of what
    // owns this juggler.
    std::shared_ptr<IAnimatable> entry = std::move(mObjects[index]);
    emptyEntry(entry);
    return !alive.expired();
}

void Juggler::add(const std::shared_ptr<IAnimatable>& object) {
    if (!object || isReachableFrom(object.get())) return;
    auto* dispatcher = asDispatcher(object.get());
    auto* counted = dynamic_cast<JugglerDispatcher*>(dispatcher);
    if ((!counted || counted->mListings > 0) && contains(object)) return;
    mObjects.push_back(object);
    if (counted) {
        ++counted->mListings;
        // A finished pooled object that is listed again (by its own onComplete,
        // say) must not be handed out by the pool while it runs.
        counted->leavePool();
    }
    if (dispatcher) dispatcher->addEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
}

bool Juggler::isReachableFrom(const IAnimatable* object) const {
    if (object == this) return true;
    const auto* start = dynamic_cast<const Juggler*>(object);
    if (!start) return false;
    // Jugglers never hold each other in a cycle (this check keeps it so), but
    // one juggler may be listed in several: visit each once.
    std::vector<const Juggler*> pending{start};
    std::vector<const Juggler*> visited;
    while (!pending.empty()) {
        const Juggler* juggler = pending.back();
        pending.pop_back();
        if (std::find(visited.begin(), visited.end(), juggler) != visited.end()) continue;
        visited.push_back(juggler);
        for (const auto& entry : juggler->mObjects) {
            if (entry.get() == this) return true;
            if (const auto* inner = dynamic_cast<const Juggler*>(entry.get())) {
                pending.push_back(inner);
            }
        }
    }
    return false;
}

bool Juggler::contains(const std::shared_ptr<IAnimatable>& object) const {
    return std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end();
}

void Juggler::remove(const std::shared_ptr<IAnimatable>& object) {
    if (!object) return;
    if (auto* dispatcher = asDispatcher(object.get())) {
        dispatcher->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
    }
    auto it = std::find(mObjects.begin(), mObjects.end(), object);
    if (it != mObjects.end()) emptyEntryAt(static_cast<std::size_t>(it - mObjects.begin()));
}

void Juggler::removeTweens(const std::shared_ptr<native::Object>& target) {
    if (!target) return;
    // By index, read anew each round: letting go of a tween runs its
    // destructor, which may change the list or destroy this juggler.
    for (std::size_t i = mObjects.size(); i-- > 0;) {
        if (i >= mObjects.size()) continue;
        auto* tween = dynamic_cast<Tween*>(mObjects[i].get());
        if (!tween || tween->target() != target) continue;
        tween->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
        if (!emptyEntryAt(i)) return;
    }
}

bool Juggler::containsTweens(const std::shared_ptr<native::Object>& target) const {
    if (!target) return false;
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) {
        const auto* tween = dynamic_cast<const Tween*>(it->get());
        if (tween && tween->target() == target) return true;
    }
    return false;
}

std::shared_ptr<DelayedCall> Juggler::makeDelayedCall(const native::Function& call, double delay,
                                                      std::int32_t repeatCount,
                                                      native::Value::ArrayRef args) {
    if (!call) return nullptr;
    auto delayedCall = DelayedCall::fromPool(call, delay, std::move(args));
    delayedCall->setRepeatCount(repeatCount);
    delayedCall->addEventListener(events::Event::REMOVE_FROM_JUGGLER,
                                  onPooledDelayedCallComplete());
    add(delayedCall);
    return delayedCall;
}

std::shared_ptr<Tween> Juggler::tween(const std::shared_ptr<native::Object>& target, double time,
                                      std::span<const PropertyValue> properties) {
    if (!target) throw native::ArgumentError("target must not be null");
    auto tween = Tween::fromPool(target, time);
    for (const auto& [key, value] : properties) {
        if (tween->setMember(key, value)) continue;
        // Raises "Invalid property: " + key for a name that the target lacks.
        tween->animate(key, value.isNumeric() ? value.toNumber() : 0.0);
    }
    tween->addEventListener(events::Event::REMOVE_FROM_JUGGLER, onPooledTweenComplete());
    add(tween);
    return tween;
}

void Juggler::purge() {
    // As removeTweens: by index, and not a step further once this juggler is gone.
    for (std::size_t i = mObjects.size(); i-- > 0;) {
        if (i >= mObjects.size()) continue;
        if (auto* dispatcher = asDispatcher(mObjects[i].get())) {
            dispatcher->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
        }
        if (!emptyEntryAt(i)) return;
    }
}

void Juggler::advanceTime(double time) {
    if (!std::isfinite(time)) return;
    const std::size_t n = mObjects.size();
    mElapsedTime += time;
    if (n == 0) return;

    // An animatable may destroy this juggler (drop its last owner, or the
    // object that holds it): the walk then ends and touches nothing of it.
    const std::weak_ptr<Juggler> alive = mLife;
    // Counted for as long as it runs, exceptions included.
    const bool nested = mAdvancing > 0;
    ++mAdvancing;
    const auto leave = native::utils::ScopeGuard([this, &alive] {
        if (!alive.expired()) --mAdvancing;
    });
    if (nested) {
        // An animatable advances this juggler from inside its own advance: run
        // the listed objects once more but move nothing, so that the outer
        // walk's indices stay valid; the outer walk closes the gaps.
        for (std::size_t i = 0; i < n; ++i) {
            auto object = mObjects[i];
            if (!object) continue;
            object->advanceTime(time);
            object.reset();  // before the check: see the outer walk
            if (alive.expired()) return;
        }
        return;
    }

    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!mObjects[i]) continue;
        if (w != i) mObjects[w] = std::move(mObjects[i]);
        // Held while it runs: it may remove itself, dropping the list's reference.
        std::shared_ptr<IAnimatable> object = mObjects[w];
        ++w;
        object->advanceTime(time);
        // Let go before the check: once it has left the list, this may be the
        // last owner of what owns this juggler.
        object.reset();
        if (alive.expired()) return;
    }
    if (w == n) return;

    const std::size_t m = mObjects.size();
    for (std::size_t k = n; k < m; ++k)
        mObjects[w + (k - n)] = std::move(mObjects[k]);
    mObjects.resize(w + (m - n));
}

void Juggler::onRemove(std::shared_ptr<events::Event> event) {
    events::EventDispatcher* target = event ? event->target() : nullptr;
    std::shared_ptr<IAnimatable> object;
    if (target) object = std::dynamic_pointer_cast<IAnimatable>(target->weak_from_this().lock());
    remove(object);
    if (auto* tween = dynamic_cast<Tween*>(object.get()); tween && tween->isComplete()) {
        add(tween->nextTween());
    }
}

}  // namespace velmora::animation
