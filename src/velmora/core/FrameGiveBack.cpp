/*
 * Keeps the running routes as a linked stack, with the class-wide route pointer at its top, and
 * decides from it which instance is current when a route ends. A mark links itself in when made
 * and unlinks itself when destroyed, so marks must end in the reverse order of their making.
 */
#include "velmora/core/FrameGiveBack.h"

#include <algorithm>

#include "velmora/core/Velmora.h"
#include "velmora/core/VelmoraClassWide.h"

namespace velmora::core {

const std::shared_ptr<Velmora>* listedInstance(const Velmora* instance) {
    const auto& all = VelmoraClassWide::get().all;
    const auto entry = std::find_if(all.begin(), all.end(),
                                    [instance](const auto& one) { return one.get() == instance; });
    // The address is only compared, never followed, so it may belong to an instance already gone.
    // The result points into the list and must not be kept while the list changes.
    return instance && entry != all.end() ? &*entry : nullptr;
}

FrameGiveBack::FrameGiveBack(const Velmora& instance) noexcept : FrameGiveBack() {
    mInstance = std::static_pointer_cast<const Velmora>(instance.weak_from_this().lock());
}

// The members read the state before the body puts this mark on top; read later, the route would
// find itself and count as nested.
FrameGiveBack::FrameGiveBack() noexcept
    : mBefore(VelmoraClassWide::get().current),
      mOuter(VelmoraClassWide::get().route),
      mNested(mOuter != nullptr || VelmoraClassWide::get().rendering != nullptr) {
    VelmoraClassWide::get().route = this;
}

FrameGiveBack::~FrameGiveBack() {
    VelmoraClassWide& state = VelmoraClassWide::get();
    state.route = mOuter;
    if (!mNested) return;
    if (const auto* before = listedInstance(mBefore.lock().get())) {
        state.current = *before;
        return;
    }
    // The enclosing code holds its instance while it runs; one disposed
    // meanwhile (no longer listed) draws nothing more and is not made
    // current again.
    for (const FrameGiveBack* outer = mOuter; outer; outer = outer->mOuter) {
        if (const auto* instance = listedInstance(outer->mInstance.lock().get())) {
            state.current = *instance;
            return;
        }
    }
    if (const auto* frame = listedInstance(state.rendering)) state.current = *frame;
}

}  // namespace velmora::core
