// The framework's touch event, type "touch". The touch processor makes one per
// pass over its input and sends it along the bubble chain of every touch that
// changed; the event remembers the objects that it reached, so each object
// hears of a pass once. Its data is the processor's live list of current
// touches (an array of Touch values), with the state of the shift and control
// keys. Listeners select the touches that concern them.
//
//   using namespace velmora;
//   object->addEventListener(TouchEvent::TOUCH, native::Function::of(
//       [self = object.get()](std::shared_ptr<TouchEvent> e) {
//           if (auto touch = e->getTouch(self, TouchPhase::BEGAN)) { ... }
//           bool over = e->interactsWith(self);   // some touch on this object has not ended
//       }));
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/events/Event.h"
#include "velmora/events/Touch.h"
#include "velmora/native/Value.h"

namespace velmora::events {

class TouchEvent : public Event {
public:
    using TouchVector = std::vector<std::shared_ptr<Touch>>;

    static constexpr const char* TOUCH = "touch";

    // The touches are kept as they are, not copied: the event sees later
    // changes to the list. Entries that are not touches are passed over. A
    // null list raises the null-reference error.
    TouchEvent(std::string_view type, const native::Value::ArrayRef& touches, bool shiftKey = false,
               bool ctrlKey = false, bool bubbles = true);

    // Gives the visited list's storage back for the next event.
    ~TouchEvent() override;

    std::string qualifiedClassName() const override { return "velmora.events::TouchEvent"; }

    // The touches that touch target (in phase, unless it is null), in the
    // event's order, in a new vector.
    virtual TouchVector getTouches(const display::DisplayObject* target,
                                   const native::NullableString& phase = std::nullopt) const;
    // The same selection appended to result, which is not emptied first; returns result.
    virtual TouchVector& getTouches(const display::DisplayObject* target,
                                    const native::NullableString& phase, TouchVector& result) const;
    // The first touch that getTouches would select, with that id unless id is
    // negative; null when there is none. Allocates nothing.
    virtual std::shared_ptr<Touch> getTouch(const display::DisplayObject* target,
                                            const native::NullableString& phase = std::nullopt,
                                            int id = -1) const;
    // Whether a touch of target is in any phase but "ended" (hovering counts).
    virtual bool interactsWith(const display::DisplayObject* target) const;
    // For the touch classes: calls each object of the chain that this event
    // has not reached yet (only the first one when the event does not bubble)
    // with the first object as target, until one stops propagation. The target
    // is put back afterwards; every object called stays alive until the walk ends.
    virtual void dispatch(const Touch::BubbleChain& chain);

    // For the processor: makes the event of a finished pass new for the next
    // pass over the same touch list (targets and flags cleared, keys set, the
    // timestamp read again). Only for an event that no one else holds.
    void renew(bool shiftKey, bool ctrlKey);

    // The latest timestamp of the touches given at construction (or renewal); -1 without any.
    double timestamp() const { return mTimestamp; }
    // A new vector of the event's touches.
    TouchVector touches() const;
    bool shiftKey() const { return mShiftKey; }
    bool ctrlKey() const { return mCtrlKey; }

private:
    // Calls visit(touch) for each touch that touches target, in phase unless
    // it is null, until visit returns true; returns whether one did.
    template <class Visit>
    bool selectTouches(const display::DisplayObject* target, const native::NullableString& phase,
                       Visit visit) const;

    void readTimestamp();

    bool mShiftKey;
    bool mCtrlKey;
    double mTimestamp = -1;
    // Held, so an object reached once is never mistaken for a new one at its address.
    Touch::BubbleChain mVisitedObjects;
};

}  // namespace velmora::events
