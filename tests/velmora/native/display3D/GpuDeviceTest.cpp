// The test plays a window library that makes its own EGL context current on
// the same thread, so it calls EGL and GL itself.
#include "velmora/native/display3D/detail/GpuDevice.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace {

using namespace gpu_test;

const Rgba GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255};

TEST(GpuDeviceTest, AForeignContextMadeCurrentBetweenCallsIsNeitherDrawnIntoNorReleased) {
    auto context = newContext(4, 4);
    context->clear(1, 0, 0, 1);
    const EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_NE(display, EGL_NO_DISPLAY);
    // Headless, a window surface finds no configuration.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    ASSERT_TRUE(eglChooseConfig(display, configAttributes, &config, 1, &found) && found == 1);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    const EGLContext foreign = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    ASSERT_NE(foreign, EGL_NO_CONTEXT);
    auto destroy = velmora::native::utils::ScopeGuard([&] {
        if (eglGetCurrentContext() == foreign) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display, foreign);
    });
    auto makeForeignCurrent = [&] {
        ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, foreign));
    };
    // The foreign context's framebuffer, blue; it stays bound there.
    makeForeignCurrent();
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    auto foreignPixel = [] {
        std::uint8_t p[4] = {};
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Rgba{p[0], p[1], p[2], p[3]};
    };

    // The context's next call finds the foreign context current.
    Painter painter(*context);
    painter.fill(-1, 1, 1, -1, {0, 1, 0, 1});
    makeForeignCurrent();
    EXPECT_TRUE(near(foreignPixel(), BLUE));
    const Frame frame(*context);
    EXPECT_TRUE(near(frame.at(0, 0), GREEN));
    EXPECT_TRUE(near(frame.at(3, 3), GREEN));

    // With no context current at all, the context makes its own current.
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    context->clear(0, 0, 0, 1);
    EXPECT_TRUE(near(Frame(*context).at(1, 2), {0, 0, 0, 255}));

    // Disposing the context leaves the foreign context current.
    makeForeignCurrent();
    context->dispose(false);
    EXPECT_EQ(eglGetCurrentContext(), foreign);
    EXPECT_TRUE(near(foreignPixel(), BLUE));
}

}  // namespace
