// What a buffer, texture or program keeps of the context that made it: the
// context's core (weakly), the GPU device that holds its GL objects, and its
// own ResourceState (owner, a serial number that no other resource of the
// process shares, disposed flag). A use of a disposed resource, or of one
// whose context is gone, raises a clear native::IllegalOperationError.
//
//   ContextLink link(core, core->device());
//   ContextCore& core = link.use("VertexBuffer3D");   // current and usable, or throws
#pragma once

#include <cstdint>
#include <memory>

#include "velmora/native/display3D/detail/ResourceState.h"

namespace velmora::native::display3D::detail {

class ContextCore;
class GpuDevice;

class ContextLink {
public:
    ContextLink(std::weak_ptr<ContextCore> core, std::shared_ptr<GpuDevice> device);

    // The owning context's core, its device made current; throws when the
    // resource is disposed or its context is.
    ContextCore& use(const char* resource) const;
    // True while the GL objects exist: not disposed and the device alive. A
    // release step calls makeDeviceCurrent() first.
    bool holdsGlObjects() const;
    void makeDeviceCurrent() const;
    void markDisposed() { mState.disposed = true; }
    bool disposed() const { return mState.disposed; }

    const ResourceState& state() const { return mState; }
    std::uint64_t serial() const { return mState.serial; }

private:
    std::weak_ptr<ContextCore> mCore;
    std::shared_ptr<GpuDevice> mDevice;
    ResourceState mState;
};

}  // namespace velmora::native::display3D::detail
