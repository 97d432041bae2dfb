// Keeps a list of animatables and advances them all by the same time step.
// Animatables may add and remove animatables (themselves included) while the
// juggler advances them: a removal empties an entry, the next advance closes
// the gaps. The juggler keeps its animatables alive while they are listed.
// An animatable or listener may destroy the juggler while it works (however
// it is owned), and so may letting go of a listed object that owns what owns
// the juggler: the juggler is then never touched again.
// It also makes pooled tweens and delayed calls, which go back to their pools
// by themselves when they finish.
//
//   using namespace velmora;
//   auto juggler = std::make_shared<Juggler>();
//   juggler->add(spinner);
//   juggler->advanceTime(1.0 / 60);   // spinner->advanceTime(1.0 / 60)
//   juggler->remove(spinner);
//   juggler->tween(quad, 0.5, {{"x", 100}, {"alpha", 0}, {"transition", "easeOut"}});
//   juggler->delayCall(native::Function::of([](int n) { ... }), 2.0, 42);
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/animation/DelayedCall.h"
#include "velmora/animation/IAnimatable.h"
#include "velmora/animation/Tween.h"
#include "velmora/events/Event.h"
#include "velmora/native/Function.h"
#include "velmora/native/Value.h"

namespace velmora::events {
class EventDispatcher;
}

namespace velmora::animation {

class Juggler : public IAnimatable {
public:
    Juggler();
    // Unregisters from the animatables that are still listed, which may outlive it.
    virtual ~Juggler();
    Juggler(const Juggler&) = delete;
    Juggler& operator=(const Juggler&) = delete;

    // Appends the object unless it is null, already listed, or would make this
    // juggler reachable from itself (a juggler inside itself, or two jugglers
    // holding each other). A dispatcher leaves on its "removeFromJuggler" event.
    virtual void add(const std::shared_ptr<IAnimatable>& object);
    // True while the object is listed; null is listed while an entry is empty.
    virtual bool contains(const std::shared_ptr<IAnimatable>& object) const;
    // Empties the object's entry; the list keeps its length until the next advance.
    virtual void remove(const std::shared_ptr<IAnimatable>& object);
    // Empties the entries of tweens whose target is the object; null does nothing.
    virtual void removeTweens(const std::shared_ptr<native::Object>& target);
    // Whether a listed tween has the object as target; false for null.
    virtual bool containsTweens(const std::shared_ptr<native::Object>& target) const;
    // Empties every entry.
    virtual void purge();

    // A pooled delayed call of `call` with the further arguments after `delay`
    // seconds of advances; null, with nothing listed, for a null call.
    template <class... A>
    std::shared_ptr<DelayedCall> delayCall(const native::Function& call, double delay,
                                           A&&... args) {
        return makeDelayedCall(call, delay, 1, argumentArray(std::forward<A>(args)...));
    }
    // As delayCall, calling every `interval` seconds, `repeatCount` times (0: until removed).
    template <class... A>
    std::shared_ptr<DelayedCall> repeatCall(const native::Function& call, double interval,
                                            std::int32_t repeatCount = 0, A&&... args) {
        return makeDelayedCall(call, interval, repeatCount,
                               argumentArray(std::forward<A>(args)...));
    }

    // A key of a tween's property object and its value.
    using PropertyValue = std::pair<std::string_view, native::Value>;
    // A pooled tween of the target, listed and returned. Each key in turn sets
    // the tween's member of that name (Tween::setMember), or else animates the
    // target's property named by the key up to its "#" towards the value (0
    // for a value that is no number). ArgumentError "target must not be null"
    // for a null target, "Invalid property: " + key for a key that is neither;
    // nothing is listed then.
    virtual std::shared_ptr<Tween> tween(const std::shared_ptr<native::Object>& target, double time,
                                         std::span<const PropertyValue> properties);
    std::shared_ptr<Tween> tween(const std::shared_ptr<native::Object>& target, double time,
                                 std::initializer_list<PropertyValue> properties = {}) {
        return tween(target, time,
                     std::span<const PropertyValue>(properties.begin(), properties.size()));
    }

    // Advances every listed object, in the order of addition, then closes the
    // gaps. Objects added meanwhile are advanced from the next call on. A time
    // that is not finite is ignored.
    void advanceTime(double time) override;

    // The sum of all times passed to advanceTime.
    double elapsedTime() const { return mElapsedTime; }

protected:
    // The list itself, empty entries included.
    const std::vector<std::shared_ptr<IAnimatable>>& objects() const { return mObjects; }

private:
    template <class... A>
    static native::Value::ArrayRef argumentArray(A&&... args) {
        // No arguments, no array: the call receives none either way.
        if constexpr (sizeof...(A) == 0) {
            return nullptr;
        } else {
            return std::make_shared<native::Value::Array>(
                std::initializer_list<native::Value>{native::Value(std::forward<A>(args))...});
        }
    }
    std::shared_ptr<DelayedCall> makeDelayedCall(const native::Function& call, double delay,
                                                 std::int32_t repeatCount,
                                                 native::Value::ArrayRef args);
    void onRemove(std::shared_ptr<events::Event> event);
    // Whether this juggler can be reached from the object through listed jugglers.
    bool isReachableFrom(const IAnimatable* object) const;
    static events::EventDispatcher* asDispatcher(IAnimatable* object);
    // Empties a filled entry, keeping the count of listings of pooled kinds.
    static void emptyEntry(std::shared_ptr<IAnimatable>& entry);
    // Empties entry index of the list; false when letting go of the object
    // destroyed this juggler (it owned what owns the juggler), which the
    // caller must then not touch again.
    bool emptyEntryAt(std::size_t index);

    std::vector<std::shared_ptr<IAnimatable>> mObjects;
    double mElapsedTime = 0;
    // Nesting depth of advanceTime; a nested advance leaves entries in place.
    int mAdvancing = 0;
    // Names this juggler without owning it; it expires when the juggler is
    // destroyed. The "removeFromJuggler" handler and a running advance hold it
    // weakly, so that neither touches a juggler that a listener or an
    // animatable destroyed meanwhile, however the juggler is owned.
    std::shared_ptr<Juggler> mLife;
    // Bound once (weakly, through mLife), so that adding and removing allocate
    // no function.
    native::Function mOnRemove;
};

}  // namespace velmora::animation
