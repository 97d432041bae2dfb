// The state that all Velmora instances share, and Velmora's class-wide
// accessors.
#include "velmora/core/Velmora.h"

#include "native/ClassState.h"
#include "native/IllegalOperationError.h"
#include "native/Lasting.h"
#include "native/display3D/Context3D.h"
#include "native/ui/Multitouch.h"
#include "native/ui/MultitouchInputMode.h"
#include "velmora/core/VelmoraClassWide.h"

namespace velmora::core {

namespace {

using native::display3D::Context3D;

}  // namespace

VelmoraClassWide& VelmoraClassWide::get() {
    static native::Lasting<VelmoraClassWide> state;
    static const bool registered = native::ClassState::addResetHook([] {
        // The instances go after the state is clean, so that nothing they
        // release on the way meets a half-cleared list.
        VelmoraClassWide old = std::move(*state);
        *state = VelmoraClassWide();
    });
    (void)registered;
    return *state;
}

const std::shared_ptr<Velmora>& Velmora::current() {
    return VelmoraClassWide::get().current;
}

const std::vector<std::shared_ptr<Velmora>>& Velmora::all() {
    return VelmoraClassWide::get().all;
}

const std::shared_ptr<Context3D>& Velmora::currentContext() {
    static const std::shared_ptr<Context3D> none;
    const auto& current = VelmoraClassWide::get().current;
    return current ? current->mContext : none;
}

std::shared_ptr<animation::Juggler> Velmora::currentJuggler() {
    const auto& current = VelmoraClassWide::get().current;
    return current ? current->mJuggler : nullptr;
}

double Velmora::currentContentScaleFactor() {
    const auto& current = VelmoraClassWide::get().current;
    return current ? current->contentScaleFactor() : 1.0;
}

bool Velmora::handleLostContext() {
    return VelmoraClassWide::get().handleLostContext;
}

void Velmora::setHandleLostContext(bool value) {
    VelmoraClassWide& state = VelmoraClassWide::get();
    if (state.current) {
        throw native::IllegalOperationError(
            "'handleLostContext' must be set before Velmora instance is created");
    }
    state.handleLostContext = value;
}

bool Velmora::multitouchEnabled() {
    return native::ui::Multitouch::inputMode() == native::ui::MultitouchInputMode::TOUCH_POINT;
}

void Velmora::setMultitouchEnabled(bool value) {
    if (VelmoraClassWide::get().current) {
        throw native::IllegalOperationError(
            "'multitouchEnabled' must be set before Velmora instance is created");
    }
    native::ui::Multitouch::setInputMode(value ? native::ui::MultitouchInputMode::TOUCH_POINT
                                               : native::ui::MultitouchInputMode::NONE);
}

}  // namespace velmora::core
