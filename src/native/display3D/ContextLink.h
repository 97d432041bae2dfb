// What a buffer, texture or program keeps of the context that made it: the
// context (weakly), the GPU device that holds its GL objects, a serial number
// that no other resource of the process shares, and its disposed flag. A use
// of a disposed resource, or of one whose context is gone, raises a clear
// native::IllegalOperationError.
//
//   ContextLink link(context, device);
//   Context3D& context = link.use("VertexBuffer3D");   // current and usable, or throws
#pragma once

#include <cstdint>
#include <memory>

namespace native::display3D {

class Context3D;
class GpuDevice;

class ContextLink {
public:
    ContextLink(std::weak_ptr<Context3D> context, std::shared_ptr<GpuDevice> device);

    // The owning context, made current; throws when the resource is disposed
    // or its context is.
    Context3D& use(const char* resource) const;
    // True while the GL objects exist: not disposed and the device alive. A
    // release step calls makeDeviceCurrent() first.
    bool holdsGlObjects() const;
    void makeDeviceCurrent() const;
    void markDisposed() { mDisposed = true; }
    bool disposed() const { return mDisposed; }

    std::uint64_t serial() const { return mSerial; }
    const GpuDevice* device() const { return mDevice.get(); }

private:
    std::weak_ptr<Context3D> mContext;
    std::shared_ptr<GpuDevice> mDevice;
    std::uint64_t mSerial;
    bool mDisposed = false;
};

}  // namespace native::display3D
