#include "velmora/core/FrameGiveBack.h"

#include <algorithm>

#include "velmora/core/Velmora.h"
#include "velmora/core/VelmoraClassWide.h"

namespace velmora::core {

FrameGiveBack::FrameGiveBack() : mBefore(VelmoraClassWide::get().current) {}

FrameGiveBack::~FrameGiveBack() {
    VelmoraClassWide& state = VelmoraClassWide::get();
    if (!state.rendering) return;
    const auto listed = [&state](const std::shared_ptr<Velmora>& instance) {
        return instance &&
               std::find(state.all.begin(), state.all.end(), instance) != state.all.end();
    };
    if (auto before = mBefore.lock(); listed(before)) {
        state.current = std::move(before);
        return;
    }
    // The frame holds its instance until it ends; one disposed meanwhile
    // (no longer listed) draws nothing more and is not made current again.
    auto frame = std::static_pointer_cast<Velmora>(state.rendering->weak_from_this().lock());
    if (listed(frame)) state.current = std::move(frame);
}

}  // namespace velmora::core
