// The offscreen back buffer of a GPU context: a framebuffer with an 8-bit
// RGBA colour buffer and, when asked, a depth and stencil buffer. Its GL
// objects go with the context's GL context.
//
//   backBuffer.configure(gl, 64, 64, true);   // transparent black, depth 1, stencil 0
//   gl.bindTarget(0, backBuffer.framebuffer(), backBuffer.width(), backBuffer.height());
#pragma once

#include <cstdint>

namespace velmora::native::display3D::detail {

class GlStateCache;

class BackBuffer {
public:
    // False until the first configure.
    bool exists() const { return mFramebuffer != 0; }
    unsigned int framebuffer() const { return mFramebuffer; }
    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }

    // (Re)allocates the buffers at width x height, leaves the back buffer
    // bound as the target and clears it. The caller checked the size.
    void configure(GlStateCache& gl, std::int32_t width, std::int32_t height, bool depthAndStencil);

private:
    unsigned int mFramebuffer = 0;
    unsigned int mColour = 0;
    unsigned int mDepthStencil = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

}  // namespace velmora::native::display3D::detail
