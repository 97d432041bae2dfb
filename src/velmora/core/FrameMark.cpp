/*
 * Keeps the class-wide pointer to the instance whose frame is running: the outermost mark sets and
 * clears it, while a nested one holds null and its destructor does nothing.
 */
#include "velmora/core/FrameMark.h"

#include "velmora/core/FrameGiveBack.h"
#include "velmora/core/VelmoraClassWide.h"

namespace velmora::core {

FrameMark::FrameMark(Velmora& instance) noexcept
    : mMarked(VelmoraClassWide::get().rendering == nullptr ? &instance : nullptr) {
    if (mMarked) VelmoraClassWide::get().rendering = mMarked;
}

FrameMark::~FrameMark() {
    if (!mMarked) return;
    VelmoraClassWide& state = VelmoraClassWide::get();
    state.rendering = nullptr;
    if (const auto* frame = listedInstance(mMarked)) state.current = *frame;
}

}  // namespace velmora::core
