#include "velmora/core/FrameMark.h"

#include "velmora/core/VelmoraClassWide.h"

namespace velmora::core {

FrameMark::FrameMark(Velmora& instance) noexcept
    : mMarked(VelmoraClassWide::get().rendering == nullptr) {
    if (mMarked) VelmoraClassWide::get().rendering = &instance;
}

FrameMark::~FrameMark() {
    if (mMarked) VelmoraClassWide::get().rendering = nullptr;
}

}  // namespace velmora::core
