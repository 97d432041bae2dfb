// Velmora: the bridge from the native stage's touches, mouse actions, keys
// and resizes to the framework's input.
#include "velmora/core/Velmora.h"

#include <string>

#include "velmora/core/FrameGiveBack.h"
#include "velmora/core/PendingResize.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Function.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/events/TouchEvent.h"
#include "velmora/native/ui/Mouse.h"

namespace velmora::core {

namespace {

using native::events::MouseEvent;
using native::events::TouchEvent;

}  // namespace

// Native mouse and touch events are reduced to one form, a touch ID, a phase and a position in
// stage coordinates, and queued on the touch processor, which advanceTime drives in each frame
// with a live context. Keys skip that queue and are broadcast to the stage at once, while a resize
// is dispatched now or put off until a context is created. Touches and keys are dropped while the
// instance is not started; resizes and the mouse leaving are not. mLeftMouseDown carries the
// button state from one mouse event to the next and decides the phase of a move.
std::vector<const char*> Velmora::touchEventTypes() {
    std::vector<const char*> types;
    const bool multitouch = multitouchEnabled();
    if (multitouch) {
        types.insert(types.end(),
                     {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE, TouchEvent::TOUCH_END});
    }
    // With multitouch and a cursor both sets are listed, so one finger can arrive twice; onTouch
    // drops the touch copy.
    if (!multitouch || native::ui::Mouse::supportsCursor()) {
        types.insert(types.end(),
                     {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP});
    }
    return types;
}

void Velmora::onTouch(std::shared_ptr<native::events::Event> event) {
    if (!mStarted) return;
    if (!event) throw native::TypeError::nullReference();
    const std::string& type = event->type();
    // Mouse input keeps the defaults for ID, pressure and size; a touch replaces them all.
    int touchID = 0;
    double globalX = 0;
    double globalY = 0;
    double pressure = 1.0;
    double width = 1.0;
    double height = 1.0;
    if (const auto* mouse = dynamic_cast<const MouseEvent*>(event.get())) {
        globalX = mouse->stageX();
        globalY = mouse->stageY();
        if (type == MouseEvent::MOUSE_DOWN) {
            mLeftMouseDown = true;
        } else if (type == MouseEvent::MOUSE_UP) {
            mLeftMouseDown = false;
        }
    } else if (const auto* touch = dynamic_cast<const TouchEvent*>(event.get())) {
        // On a device with a cursor, the primary touch point also arrives as
        // mouse events, which are registered as well.
        if (native::ui::Mouse::supportsCursor() && touch->isPrimaryTouchPoint()) return;
        globalX = touch->stageX();
        globalY = touch->stageY();
        touchID = touch->touchPointID();
        pressure = touch->pressure();
        width = touch->sizeX();
        height = touch->sizeY();
    } else {
        throw native::TypeError("Error #1034: Type Coercion failed: " + event->toString() +
                                    " is neither a mouse nor a touch event.",
                                1034);
    }

    const char* phase = nullptr;
    if (type == TouchEvent::TOUCH_BEGIN || type == MouseEvent::MOUSE_DOWN) {
        phase = events::TouchPhase::BEGAN;
    } else if (type == TouchEvent::TOUCH_MOVE) {
        phase = events::TouchPhase::MOVED;
    } else if (type == TouchEvent::TOUCH_END || type == MouseEvent::MOUSE_UP) {
        phase = events::TouchPhase::ENDED;
    } else if (type == MouseEvent::MOUSE_MOVE) {
        // A move has no button state of its own here: between a press and a release it is a drag,
        // otherwise a hover.
        phase = mLeftMouseDown ? events::TouchPhase::MOVED : events::TouchPhase::HOVER;
    } else {
        return;  // not an input type of this bridge
    }

    // The offset inside the viewport is scaled by stage size over viewport size. With a viewport
    // at x 100 and 640 wide and a stage 320 wide, a globalX of 420 gives 320 * 320 / 640 = 160.
    const double x = mStage->stageWidth() * (globalX - mViewPort->x) / mViewPort->width;
    const double y = mStage->stageHeight() * (globalY - mViewPort->y) / mViewPort->height;
    // Held for both calls: an enqueue override may replace the processor.
    const auto touchProcessor = processor();
    touchProcessor->enqueue(touchID, phase, x, y, pressure, width, height);
    // After the release the mouse goes on hovering where it was released.
    if (type == MouseEvent::MOUSE_UP)
        touchProcessor->enqueue(touchID, events::TouchPhase::HOVER, x, y);
}

void Velmora::onMouseLeave() {
    processor()->enqueueMouseLeftStage();
}

void Velmora::onResize(std::shared_ptr<native::events::Event> event) {
    if (!event) throw native::TypeError::nullReference();
    const auto* target = dynamic_cast<const native::display::Stage*>(event->target());
    if (!target) throw native::TypeError::nullReference();
    // The size is read from the target now, because the dispatch may come much later.
    auto pending =
        std::make_shared<PendingResize>(std::static_pointer_cast<Velmora>(shared_from_this()),
                                        target->stageWidth(), target->stageHeight());
    if (contextValid()) {
        pending->dispatch();
    } else {
        // initialize dispatches this event once the context and its back buffer have been handled,
        // so the resize runs then.
        addEventListener(events::Event::CONTEXT3D_CREATE,
                         native::Function::bind(pending, &PendingResize::dispatch));
    }
}

void Velmora::onKey(std::shared_ptr<native::events::KeyboardEvent> event) {
    if (!mStarted) return;
    if (!event) throw native::TypeError::nullReference();
    auto keyEvent = std::make_shared<events::KeyboardEvent>(
        event->type(), event->charCode(), event->keyCode(), event->keyLocation(), event->ctrlKey(),
        event->altKey(), event->shiftKey());
    // Key listeners reach this instance through current(); the instance that was current before is
    // given back when the scope ends.
    const FrameGiveBack giveBack(*this);
    makeCurrent();
    mStage->broadcastEvent(keyEvent);
    // The host knows only the native event, so a listener's refusal has to be carried over to it.
    if (keyEvent->isDefaultPrevented()) event->preventDefault();
}

// Returned as a shared pointer, so a caller keeps its processor alive even if setTouchProcessor
// replaces it during the call. That setter accepts null, which raises here.
std::shared_ptr<events::TouchProcessor> Velmora::processor() const {
    if (!mTouchProcessor) throw native::TypeError::nullReference();
    return mTouchProcessor;
}

}  // namespace velmora::core
