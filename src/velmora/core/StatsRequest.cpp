/*
 * Carries out a postponed showStatsAt call on whichever announcement fits the instance, then takes
 * both listeners off. The owner is held weakly, so a waiting request does not keep the instance
 * alive.
 */
#include "velmora/core/StatsRequest.h"

#include <utility>

#include "velmora/core/Velmora.h"
#include "velmora/events/Event.h"
#include "velmora/native/Function.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::core {

StatsRequest::StatsRequest(std::weak_ptr<Velmora> owner, std::string_view hAlign,
                           std::string_view vAlign, double scale)
    : mOwner(std::move(owner)), mHAlign(hAlign), mVAlign(vAlign), mScale(scale) {}

void StatsRequest::run() {
    // Declared before the guard, so the instance outlives the removals the guard makes on the way
    // out.
    const auto owner = mOwner.lock();
    if (!owner) return;
    // Leaves also when the placement raises; the binding keeps this
    // request alive until run returns.
    const auto leave = native::utils::ScopeGuard([&] {
        owner->removeEventListener(events::Event::ROOT_CREATED,
                                   native::Function::bind(this, &StatsRequest::run));
        owner->removeEventListener(events::Event::CONTEXT3D_CREATE,
                                   native::Function::bind(this, &StatsRequest::runWithoutRoot));
    });
    owner->showStatsAt(mHAlign, mVAlign, mScale);
}

void StatsRequest::runWithoutRoot() {
    const auto owner = mOwner.lock();
    // With a root class the context event is passed over, and both listeners stay until the root
    // is announced.
    if (owner && !owner->rootClass()) run();
}

}  // namespace velmora::core
