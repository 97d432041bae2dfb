// Keeps a list of animatables and advances them all by the same time step.
// Animatables may add and remove animatables (themselves included) while the
// juggler advances them: a removal empties an entry, the next advance closes
// the gaps. The juggler keeps its animatables alive while they are listed.
//
//   auto juggler = std::make_shared<Juggler>();
//   juggler->add(spinner);
//   juggler->advanceTime(1.0 / 60);   // spinner->advanceTime(1.0 / 60)
//   juggler->remove(spinner);
#pragma once

#include <memory>
#include <vector>

#include "native/Function.h"
#include "velmora/animation/IAnimatable.h"
#include "velmora/events/Event.h"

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
    // Empties every entry.
    virtual void purge();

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
    void onRemove(std::shared_ptr<events::Event> event);
    // Whether this juggler can be reached from the object through listed jugglers.
    bool isReachableFrom(const IAnimatable* object) const;
    static events::EventDispatcher* asDispatcher(IAnimatable* object);

    std::vector<std::shared_ptr<IAnimatable>> mObjects;
    double mElapsedTime = 0;
    // Nesting depth of advanceTime; a nested advance leaves entries in place.
    int mAdvancing = 0;
    // Bound once, so that adding and removing allocate no function.
    native::Function mOnRemove;
};

}  // namespace velmora::animation
