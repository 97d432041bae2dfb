// One headless OpenGL ES 3 context of its own, on the process-wide EGL
// display. A Context3D owns one device; its buffers, textures and programs
// keep a reference so that they can tell whether their GL objects still
// exist. GL calls go through makeCurrent() first, which asks the current GL
// context whether it is this device's and is cheap when it is.
//
//   auto device = native::display3D::GpuDevice::open();   // throws when no GPU context can be had
//   device->makeCurrent();   // then GL calls
//   device->release();       // destroys the context and every GL object in it
#pragma once

#include <array>
#include <memory>
#include <string>

namespace velmora::native::display3D::detail {

class GpuDevice {
public:
    // Opens a new ES 3 context. Throws native::Error (id 3702) when the display
    // or a context cannot be had.
    static std::shared_ptr<GpuDevice> open();

    GpuDevice(const GpuDevice&) = delete;
    GpuDevice& operator=(const GpuDevice&) = delete;
    ~GpuDevice();

    // Makes this device's context the current one, unless it is current
    // already (asked each time: other code may have made another context
    // current). Throws native::Error once the device has been released.
    void makeCurrent();
    // True until release().
    bool alive() const { return mContext != nullptr; }
    // Destroys the context; every GL object made in it is gone. Safe to repeat.
    void release();

    // The renderer's name as the driver reports it.
    const std::string& renderer() const { return mRenderer; }
    // True for a renderer that rasterises on the CPU.
    bool isSoftware() const { return mSoftware; }
    // The largest texture side and render-buffer side that the driver takes.
    int maxTextureSize() const { return mMaxTextureSize; }

private:
    GpuDevice() = default;
    void tag();
    bool isCurrent() const;
    void* mContext = nullptr;  // EGLContext
    void* mSurface = nullptr;  // EGLSurface, only where surfaceless contexts are refused
    std::string mRenderer;
    bool mSoftware = false;
    int mMaxTextureSize = 0;
    // What the current GL context holds when it is this device's, unique
    // in the process; unless mTagged, EGL is asked instead.
    std::array<float, 4> mTag{};
    bool mTagged = false;
};

}  // namespace velmora::native::display3D::detail
