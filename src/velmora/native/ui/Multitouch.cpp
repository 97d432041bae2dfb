/*
 * Holds one program-wide mode string that the getter exposes, the setter replaces after checking
 * the name, and the reset hook puts back to its default.
 */
#include "velmora/native/ui/Multitouch.h"

#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/ui/MultitouchInputMode.h"

namespace velmora::native::ui {

namespace {

std::string& mode() {
    static Lasting<std::string> m(MultitouchInputMode::GESTURE);
    return *m;
}

// The hook is added as a side effect of initializing this constant, without waiting for a first
// call to Multitouch.
const bool REGISTERED = ClassState::addResetHook([] { mode() = MultitouchInputMode::GESTURE; });

}  // namespace

const std::string& Multitouch::inputMode() {
    return mode();
}

void Multitouch::setInputMode(const std::string& inputMode) {
    if (inputMode != MultitouchInputMode::GESTURE && inputMode != MultitouchInputMode::NONE &&
        inputMode != MultitouchInputMode::TOUCH_POINT) {
        throw ArgumentError("Unknown multitouch input mode: " + inputMode);
    }
    mode() = inputMode;
}

}  // namespace velmora::native::ui
