// The running application as the host sees it: one object that dispatches
// "activate" when the application comes to the foreground and "deactivate"
// when it leaves it, and that answers the application descriptor as XML.
// It is also a class that can be looked up by name,
// "native.desktop::NativeApplication", whose static property
// "nativeApplication" is that object.
//
//   auto app = native::desktop::NativeApplication::nativeApplication();
//   app->setApplicationDescriptor(descriptorText);   // once, by the host's start-up
//   app->addEventListener("deactivate", onDeactivate);
//   app->dispatchDeactivate();                        // the window lost the foreground
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "velmora/native/Class.h"
#include "velmora/native/events/EventDispatcher.h"
#include "velmora/native/xml/XML.h"

namespace velmora::native::desktop {

class NativeApplication : public events::EventDispatcher {
public:
    static constexpr const char* CLASS_NAME = "native.desktop::NativeApplication";

    // The one application object (a fresh one after ClassState::resetAll).
    static const std::shared_ptr<NativeApplication>& nativeApplication();
    // The class under CLASS_NAME, with its static property "nativeApplication".
    static const std::shared_ptr<Class>& classObject();

    std::string qualifiedClassName() const override { return CLASS_NAME; }

    // The descriptor, parsed anew at each read, so a reader may keep it. An
    // IllegalOperationError while none has been set.
    std::shared_ptr<xml::XML> applicationDescriptor() const;
    // Sets the descriptor's text. Text that is not XML raises TypeError 1090
    // and keeps the descriptor that was set before.
    void setApplicationDescriptor(const std::string& text);

    // The host's window system reports the application's focus: each call
    // dispatches "activate" or "deactivate" on this object.
    void dispatchActivate();
    void dispatchDeactivate();

private:
    std::optional<std::string> mDescriptor;
};

}  // namespace velmora::native::desktop
