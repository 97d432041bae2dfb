/*
 * Carries a stage size from a resize to the moment a context arrives, and sends it on with the
 * owner as the current instance.
 */
#include "velmora/core/PendingResize.h"

#include <utility>

#include "velmora/core/FrameGiveBack.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/ResizeEvent.h"
#include "velmora/native/Function.h"

namespace velmora::core {

PendingResize::PendingResize(std::weak_ptr<Velmora> owner, std::int32_t width, std::int32_t height)
    : mOwner(std::move(owner)), mWidth(width), mHeight(height) {}

void PendingResize::dispatch() {
    const auto owner = mOwner.lock();
    if (!owner) return;
    // Made before makeCurrent, so that it notes the instance that was current until now.
    const FrameGiveBack giveBack(*owner);
    owner->makeCurrent();
    // Leaves before sending, so a resize listener that raises cannot keep this one registered to
    // send the same size again.
    owner->removeEventListener(events::Event::CONTEXT3D_CREATE,
                               native::Function::bind(this, &PendingResize::dispatch));
    owner->stage()->dispatchEvent(
        std::make_shared<events::ResizeEvent>(events::ResizeEvent::RESIZE, mWidth, mHeight));
}

}  // namespace velmora::core
