// The host's event: a type, a target set by the dispatcher, and the flags
// that stop propagation. Subclasses (ErrorEvent, MouseEvent, TouchEvent,
// KeyboardEvent) add their fields. Events are held by std::shared_ptr.
//
//   auto e = std::make_shared<native::events::Event>(native::events::Event::ENTER_FRAME);
//   stage->dispatchEvent(e);
#pragma once

#include <string>

#include "velmora/native/Object.h"

namespace velmora::native::events {

class Event : public Object {
public:
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* MOUSE_LEAVE = "mouseLeave";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* CONTEXT3D_CREATE = "context3DCreate";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";

    explicit Event(std::string type, bool bubbles = false, bool cancelable = false);

    std::string qualifiedClassName() const override { return "native.events::Event"; }
    std::string toString() const override;

    const std::string& type() const { return mType; }
    bool bubbles() const { return mBubbles; }
    bool cancelable() const { return mCancelable; }
    // Set by the dispatcher for the time of a dispatch; null outside one.
    Object* target() const { return mTarget; }
    Object* currentTarget() const { return mCurrentTarget; }

    void stopPropagation() { mStopPropagation = true; }
    void stopImmediatePropagation() { mStopPropagation = mStopImmediate = true; }
    bool isPropagationStopped() const { return mStopPropagation; }
    bool isImmediatePropagationStopped() const { return mStopImmediate; }
    void preventDefault() {
        if (mCancelable) mDefaultPrevented = true;
    }
    bool isDefaultPrevented() const { return mDefaultPrevented; }

private:
    friend class EventDispatcher;
    std::string mType;
    bool mBubbles;
    bool mCancelable;
    Object* mTarget = nullptr;
    Object* mCurrentTarget = nullptr;
    bool mStopPropagation = false;
    bool mStopImmediate = false;
    bool mDefaultPrevented = false;
};

}  // namespace velmora::native::events
