#include "velmora/core/FrameGiveBack.h"

#include <algorithm>
#include <memory>

#include "velmora/core/Velmora.h"
#include "velmora/core/VelmoraClassWide.h"

namespace velmora::core {

FrameGiveBack::~FrameGiveBack() {
    VelmoraClassWide& state = VelmoraClassWide::get();
    if (!state.rendering) return;
    // The frame holds its instance until it ends; one disposed meanwhile
    // (no longer listed) draws nothing more and is not made current again.
    auto frame = std::static_pointer_cast<Velmora>(state.rendering->weak_from_this().lock());
    if (!frame || std::find(state.all.begin(), state.all.end(), frame) == state.all.end()) return;
    state.current = std::move(frame);
}

}  // namespace velmora::core
