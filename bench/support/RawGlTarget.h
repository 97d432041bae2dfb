// The pieces of the hand-written OpenGL ES baselines that benchmarks measure
// the framework against: an offscreen RGBA target with depth and stencil,
// like the GPU context's back buffer, and shader compilation.
//
//   auto device = velmora::native::display3D::detail::GpuDevice::open();
//   device->makeCurrent();
//   bench_support::RawGlTarget target(512, 512);   // bound, viewport set
//   GLuint vertex = bench_support::compileShader(GL_VERTEX_SHADER, text);
#pragma once

#include <GLES3/gl3.h>

namespace bench_support {

inline GLuint compileShader(GLenum kind, const char* text) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

struct RawGlTarget {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;

    // Made and bound on the current GL context.
    RawGlTarget(GLsizei width, GLsizei height) {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glGenRenderbuffers(1, &depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthStencil);
        glViewport(0, 0, width, height);
    }
};

}  // namespace bench_support
