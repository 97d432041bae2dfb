// The state that all Velmora instances share, and Velmora's class-wide
// accessors.
#include "velmora/core/Velmora.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "velmora/core/VelmoraClassWide.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/runner/OptionHooks.h"
#include "velmora/native/runner/RunnerOptions.h"
#include "velmora/native/ui/Multitouch.h"
#include "velmora/native/ui/MultitouchInputMode.h"

namespace velmora::core {

namespace {

using native::display3D::Context3D;

// The runner's "--show-stats", for the instances that the program started by
// the time its main object stands on the stage.
void showStatsWhenAsked(const native::runner::RunnerOptions& options) {
    if (!options.showStats) return;
    // A copy: showing the overlay runs listeners, which may make or dispose instances.
    const std::vector<std::shared_ptr<Velmora>> instances = Velmora::all();
    for (const auto& instance : instances) {
        const auto& all = Velmora::all();
        if (std::find(all.begin(), all.end(), instance) != all.end()) instance->setShowStats(true);
    }
}

// The thread whose instances are live; none while no instance is.
std::atomic<std::thread::id>& liveThread() {
    static std::atomic<std::thread::id> thread;
    return thread;
}

}  // namespace

void VelmoraClassWide::claimThread() {
    std::thread::id owner;
    if (liveThread().compare_exchange_strong(owner, std::this_thread::get_id())) return;
    if (owner == std::this_thread::get_id()) return;
    throw native::IllegalOperationError(
        "Velmora instances made on another thread are live: all instances belong to the "
        "thread that made them");
}

void VelmoraClassWide::releaseThread() {
    liveThread().store(std::thread::id());
}

VelmoraClassWide& VelmoraClassWide::get() {
    static native::Lasting<VelmoraClassWide> state;
    static const bool registered = native::ClassState::addResetHook([] {
        // The instances go after the state is clean, so that nothing they
        // release on the way meets a half-cleared list.
        VelmoraClassWide old = std::move(*state);
        *state = VelmoraClassWide();
        releaseThread();
    });
    // The host's runner cannot call the framework: it calls this hook instead.
    static const bool hooked = native::runner::OptionHooks::add(showStatsWhenAsked);
    (void)registered;
    (void)hooked;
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
