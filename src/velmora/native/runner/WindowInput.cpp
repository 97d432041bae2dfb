/*
 * Passes each window event on as a stage event, a stage resize or a call on the native
 * application. Mouse and key events carry no state between calls; fingers do, through the list of
 * those now down and the last touch id given out. The primary finger goes through dispatchMouse
 * like the real mouse, after its touch event.
 */
#include "velmora/native/runner/WindowInput.h"

#include <algorithm>
#include <limits>

#include "velmora/native/TypeError.h"
#include "velmora/native/desktop/NativeApplication.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/events/TouchEvent.h"

namespace velmora::native::runner {

using Kind = WindowEvent::Kind;

WindowInput::WindowInput(std::shared_ptr<display::Stage> stage) : mStage(std::move(stage)) {
    // The member is tested because the parameter has been moved from by now.
    if (!mStage) throw TypeError::nullReference();
}

void WindowInput::dispatchMouse(const char* type, double x, double y) {
    mStage->dispatchEvent(std::make_shared<events::MouseEvent>(type, true, false, x, y));
}

void WindowInput::deliver(const WindowEvent& event) {
    switch (event.kind) {
        case Kind::MOUSE_DOWN:
            return dispatchMouse(events::MouseEvent::MOUSE_DOWN, event.x, event.y);
        case Kind::MOUSE_MOVE:
            return dispatchMouse(events::MouseEvent::MOUSE_MOVE, event.x, event.y);
        case Kind::MOUSE_UP:
            return dispatchMouse(events::MouseEvent::MOUSE_UP, event.x, event.y);
        case Kind::MOUSE_LEAVE:
            mStage->dispatchEvent(std::make_shared<events::Event>(events::Event::MOUSE_LEAVE));
            return;
        case Kind::FINGER_DOWN:
        case Kind::FINGER_MOVE:
        case Kind::FINGER_UP:
            return deliverFinger(event);
        case Kind::KEY_DOWN:
        case Kind::KEY_UP:
            mStage->dispatchEvent(std::make_shared<events::KeyboardEvent>(
                event.kind == Kind::KEY_DOWN ? events::KeyboardEvent::KEY_DOWN
                                             : events::KeyboardEvent::KEY_UP,
                true, true, event.charCode, event.keyCode, event.keyLocation, event.ctrlKey,
                event.altKey, event.shiftKey));
            return;
        case Kind::RESIZE:
            mStage->resize(event.width, event.height);
            return;
        case Kind::FOCUS_GAINED:
            // Focus goes to the application object, not to the stage.
            desktop::NativeApplication::nativeApplication()->dispatchActivate();
            return;
        case Kind::FOCUS_LOST:
            desktop::NativeApplication::nativeApplication()->dispatchDeactivate();
            return;
        // Named rather than left to a default, so a compiler that checks switches can point out a
        // new Kind not handled here.
        case Kind::HIDDEN:
        case Kind::SHOWN:
        case Kind::CLOSE:
            return;
    }
}

void WindowInput::deliverFinger(const WindowEvent& event) {
    auto finger = std::find_if(mFingers.begin(), mFingers.end(),
                               [&](const Finger& f) { return f.id == event.finger; });
    const bool known = finger != mFingers.end();
    // A down must be a new finger, and a move or lift a known one; the two cases where both sides
    // are equal are dropped.
    if (known == (event.kind == Kind::FINGER_DOWN)) return;
    if (!known) {
        // Each new touch gets the next id, even when the same finger returns. After the largest
        // value it starts again at 1, which avoids signed overflow and keeps 0 unused.
        mLastTouchPointID = mLastTouchPointID == std::numeric_limits<std::int32_t>::max()
                                ? 1
                                : mLastTouchPointID + 1;
        // Primary is settled once, on coming down. If finger 7 lands first and 9 second, 9 stays
        // secondary after 7 lifts, and so does a finger 4 that lands while 9 is down.
        mFingers.push_back({event.finger, mLastTouchPointID, mFingers.empty()});
        finger = mFingers.end() - 1;
    }
    // A copy, since the erase below invalidates the iterator. Erasing before the dispatch keeps
    // the list right even if a listener throws.
    const Finger current = *finger;
    if (event.kind == Kind::FINGER_UP) mFingers.erase(finger);

    // The stage size is read for each event: 0.5 on a stage 800 wide gives 400.
    const double x = event.x * mStage->stageWidth();
    const double y = event.y * mStage->stageHeight();
    const char* touchType = event.kind == Kind::FINGER_DOWN   ? events::TouchEvent::TOUCH_BEGIN
                            : event.kind == Kind::FINGER_MOVE ? events::TouchEvent::TOUCH_MOVE
                                                              : events::TouchEvent::TOUCH_END;
    mStage->dispatchEvent(
        std::make_shared<events::TouchEvent>(touchType, true, false, current.touchPointID,
                                             current.primary, x, y, 1.0, 1.0, event.pressure));
    // A listener that throws on the touch event ends the call before this point, so the matching
    // mouse event is then not sent.
    if (!current.primary) return;
    const char* mouseType = event.kind == Kind::FINGER_DOWN   ? events::MouseEvent::MOUSE_DOWN
                            : event.kind == Kind::FINGER_MOVE ? events::MouseEvent::MOUSE_MOVE
                                                              : events::MouseEvent::MOUSE_UP;
    dispatchMouse(mouseType, x, y);
}

}  // namespace velmora::native::runner
