/*
 * Keeps a single application object, made on first use, and offers it both directly and as a
 * static property of a class. The object stores its descriptor as text and turns focus reports
 * into events. A reset puts a new object in its place, so listeners and descriptor stay behind
 * with the old one.
 */
#include "velmora/native/desktop/NativeApplication.h"

#include "velmora/native/ClassState.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/events/Event.h"

namespace velmora::native::desktop {

const std::shared_ptr<NativeApplication>& NativeApplication::nativeApplication() {
    static Lasting<std::shared_ptr<NativeApplication>> application(
        std::make_shared<NativeApplication>());
    // The hook is added once and assigns into the same holder; a shared pointer copied earlier
    // keeps the old object alive.
    static const bool registered =
        ClassState::addResetHook([] { *application = std::make_shared<NativeApplication>(); });
    (void)registered;
    return *application;
}

const std::shared_ptr<Class>& NativeApplication::classObject() {
    // The host makes the one object itself; the class cannot be instantiated.
    static const std::shared_ptr<Class> cls =
        std::make_shared<Class>(CLASS_NAME, nullptr, [](std::string_view name) {
            // Asks for the object on each call instead of capturing it, so the class outlives a
            // reset and still answers the current one.
            return name == "nativeApplication"
                       ? std::optional<Value>(Value(std::shared_ptr<Object>(nativeApplication())))
                       : std::nullopt;
        });
    return cls;
}

std::shared_ptr<xml::XML> NativeApplication::applicationDescriptor() const {
    if (!mDescriptor) throw IllegalOperationError("No application descriptor has been set.");
    return xml::XML::parse(*mDescriptor);
}

void NativeApplication::setApplicationDescriptor(const std::string& text) {
    xml::XML::parse(text);  // refuses what is not XML before anything changes
    mDescriptor = text;
}

void NativeApplication::dispatchActivate() {
    dispatchEvent(std::make_shared<events::Event>(events::Event::ACTIVATE));
}

void NativeApplication::dispatchDeactivate() {
    dispatchEvent(std::make_shared<events::Event>(events::Event::DEACTIVATE));
}

}  // namespace velmora::native::desktop
