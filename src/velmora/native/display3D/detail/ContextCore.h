// The part of a GPU context that its buffers, textures and programs use for
// their own GL work: the device, the GL state cache, the program cache,
// scratch memory for conversions, and the counters. A context owns its core;
// resources reach it through their ContextLink while the context lives.
//
//   ContextCore& core = link.use("VertexBuffer3D");   // the device is current
//   float* floats = core.scratchFloats(count);
//   core.count(&Context3DCounters::vertexUploads);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "velmora/native/display3D/Context3DCounters.h"
#include "velmora/native/display3D/detail/GlStateCache.h"
#include "velmora/native/display3D/detail/ProgramCache.h"

namespace velmora::native::display3D::detail {

class GpuDevice;

class ContextCore {
public:
    // Sets up the device's GL context (the device becomes current).
    explicit ContextCore(std::shared_ptr<GpuDevice> device);
    ContextCore(const ContextCore&) = delete;
    ContextCore& operator=(const ContextCore&) = delete;

    const std::shared_ptr<GpuDevice>& device() const { return mDevice; }
    // What the context's resources name as their owner.
    const void* owner() const { return mDevice.get(); }
    GlStateCache& gl() { return mGl; }
    ProgramCache& programs() { return mPrograms; }

    // Scratch memory of at least `count` elements, reused by the next call.
    float* scratchFloats(std::size_t count);
    std::uint8_t* scratchBytes(std::size_t count);

    // Adds to a counter, since creation and since the last present.
    void count(std::uint64_t Context3DCounters::*counter, std::uint64_t amount = 1) {
        mTotal.*counter += amount;
        mFrame.*counter += amount;
    }
    const Context3DCounters& total() const { return mTotal; }
    const Context3DCounters& frame() const { return mFrame; }
    void startFrame() { mFrame = {}; }

private:
    std::shared_ptr<GpuDevice> mDevice;
    GlStateCache mGl;
    ProgramCache mPrograms;
    std::vector<float> mFloats;
    std::vector<std::uint8_t> mBytes;
    Context3DCounters mTotal;
    Context3DCounters mFrame;
};

}  // namespace velmora::native::display3D::detail
