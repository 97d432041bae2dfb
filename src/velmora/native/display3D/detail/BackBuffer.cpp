/*
 * Gives the back buffer its storage and can be run again for a new size. GL names are generated
 * only while they are 0, so a later configure replaces the storage behind the same names. The
 * framebuffer is bound first because the attachment calls act on the bound target.
 */
#include "velmora/native/display3D/detail/BackBuffer.h"

#include <GLES3/gl3.h>

#include "velmora/native/display3D/detail/GlStateCache.h"

namespace velmora::native::display3D::detail {

void BackBuffer::configure(GlStateCache& gl, std::int32_t width, std::int32_t height,
                           bool depthAndStencil) {
    if (mFramebuffer == 0) glGenFramebuffers(1, &mFramebuffer);
    if (mColour == 0) glGenRenderbuffers(1, &mColour);
    gl.bindTarget(0, mFramebuffer, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, mColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColour);
    if (depthAndStencil) {
        if (mDepthStencil == 0) glGenRenderbuffers(1, &mDepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    }
    // Attaching 0 detaches a depth and stencil buffer left by an earlier configure; its name is
    // kept for reuse.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthAndStencil ? mDepthStencil : 0);
    gl.checkTargetComplete();
    mWidth = width;
    mHeight = height;
    gl.clear(true, true, true, {0, 0, 0, 0}, 1, 0);
}

}  // namespace velmora::native::display3D::detail
