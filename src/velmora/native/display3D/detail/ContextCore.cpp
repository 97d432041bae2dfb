/*
 * Creates the GL state cache from the stored device and hands out conversion memory that grows but
 * never shrinks.
 */
#include "velmora/native/display3D/detail/ContextCore.h"

#include "velmora/native/display3D/detail/GpuDevice.h"

namespace velmora::native::display3D::detail {

ContextCore::ContextCore(std::shared_ptr<GpuDevice> device)
    : mDevice(std::move(device)), mGl(*mDevice) {}

// Growing may move the memory, so a pointer from an earlier call must not be used afterwards.
float* ContextCore::scratchFloats(std::size_t count) {
    if (mFloats.size() < count) mFloats.resize(count);
    return mFloats.data();
}

std::uint8_t* ContextCore::scratchBytes(std::size_t count) {
    if (mBytes.size() < count) mBytes.resize(count);
    return mBytes.data();
}

}  // namespace velmora::native::display3D::detail
