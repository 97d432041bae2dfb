// What the context's checks know of one of its buffers, textures or
// programs: the GPU device that made it (its owner), a serial number that no
// other resource of the process shares, and whether it has been disposed.
// Each resource keeps one (in its ContextLink); checks hold pointers to it,
// so they see a disposal that happens after a binding.
//
//   ResourceState state{device, 7, false};
//   DrawValidator::checkOwn(state, device, "VertexBuffer3D");
#pragma once

#include <cstdint>

namespace velmora::native::display3D::detail {

struct ResourceState {
    const void* owner = nullptr;
    std::uint64_t serial = 0;
    bool disposed = false;
};

}  // namespace velmora::native::display3D::detail
