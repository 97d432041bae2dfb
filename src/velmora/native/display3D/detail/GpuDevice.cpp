#include "velmora/native/display3D/detail/GpuDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>

#include "velmora/native/Error.h"

namespace velmora::native::display3D::detail {

namespace {

constexpr int NO_CONTEXT_ID = 3702;

// The display is shared by every device and stays initialised for the rest
// of the process once opened: terminating it unloads the driver, which
// leaves some of its allocations behind, and opening it again costs
// milliseconds per context.
struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

Display& sharedDisplay() {
    static Display display;
    return display;
}

EGLDisplay initializedDisplay(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) return EGL_NO_DISPLAY;
    return display;
}

// Headless first (no window system, no environment needed); then the first
// device that the driver enumerates.
EGLDisplay openDisplay() {
    EGLDisplay display = initializedDisplay(
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    if (display != EGL_NO_DISPLAY) return display;
    auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    if (queryDevices == nullptr) return EGL_NO_DISPLAY;
    std::array<EGLDeviceEXT, 8> devices{};
    EGLint count = 0;
    if (queryDevices(static_cast<EGLint>(devices.size()), devices.data(), &count) != EGL_TRUE) {
        return EGL_NO_DISPLAY;
    }
    for (EGLint i = 0; i < count; ++i) {
        display =
            initializedDisplay(eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
        if (display != EGL_NO_DISPLAY) return display;
    }
    return EGL_NO_DISPLAY;
}

[[noreturn]] void fail(const std::string& why) {
    throw Error("No GPU context can be had: " + why, NO_CONTEXT_ID);
}

Display& acquireDisplay() {
    Display& d = sharedDisplay();
    if (d.display != EGL_NO_DISPLAY) return d;
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) fail("no EGL display");
    // A window surface finds no configuration headless: ask for pbuffers.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
    EGLint found = 0;
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE ||
        eglChooseConfig(display, attributes, &d.config, 1, &found) != EGL_TRUE || found < 1) {
        eglTerminate(display);
        fail("no ES 3 configuration");
    }
    d.display = display;
    return d;
}

bool containsIgnoringCase(std::string text, const std::string& word) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find(word) != std::string::npos;
}

}  // namespace

std::shared_ptr<GpuDevice> GpuDevice::open() {
    Display& d = acquireDisplay();
    std::shared_ptr<GpuDevice> device(new GpuDevice());
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(d.display, d.config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) fail("the driver refused an ES 3 context");
    device->mContext = context;
    if (eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        // Drivers without surfaceless contexts get a tiny pbuffer to be current on.
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(d.display, d.config, surfaceAttributes);
        if (surface == EGL_NO_SURFACE ||
            eglMakeCurrent(d.display, surface, surface, context) != EGL_TRUE) {
            if (surface != EGL_NO_SURFACE) eglDestroySurface(d.display, surface);
            device->release();
            fail("the context cannot be made current");
        }
        device->mSurface = surface;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    device->mRenderer = renderer ? renderer : "unknown renderer";
    for (const char* word : {"llvmpipe", "softpipe", "swiftshader", "swrast", "software"}) {
        if (containsIgnoringCase(device->mRenderer, word)) device->mSoftware = true;
    }
    GLint maxTexture = 0, maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    device->mMaxTextureSize = std::min(maxTexture, maxRenderbuffer);
    device->tag();
    return device;
}

GpuDevice::~GpuDevice() {
    release();
}

// Whether this device's context is current is asked of the current GL
// context, not remembered: any other code on this thread (a window library,
// a test) may have made its own context current since. Each device writes a
// tag of its own into a piece of GL state that nothing here uses (the blend
// colour; no blend factor of a context reads it) and reads it back, which
// costs a few nanoseconds; asking EGL costs over a hundred, as its dispatch
// library makes a system call on every entry point. With no context current
// the read changes nothing and finds no tag. A driver that does not keep the
// tag exactly leaves the device asking EGL.
//
// The tag must tell this device from every other live one in the process,
// including the devices of another copy of this code (a plugin that links
// it, loaded beside another): a count kept by each copy would repeat. The
// device's address does not, so the tag holds all of it, with a serial of
// this copy's beside it for a device at the address of an earlier one whose
// context another thread still holds. Each colour channel carries 23 bits
// as the mantissa of a value in [0.5, 1), which survives clamping.
void GpuDevice::tag() {
    static std::uint32_t serial = 0;
    ++serial;
    const auto address = reinterpret_cast<std::uintptr_t>(this);
    static_assert(sizeof address <= 8, "the tag carries 64 bits of the address");
    const std::uint64_t low = address, high = serial;
    const std::uint32_t bits[4] = {
        static_cast<std::uint32_t>(low),
        static_cast<std::uint32_t>(low >> 23),
        static_cast<std::uint32_t>(low >> 46 | high << 18),
        static_cast<std::uint32_t>(high >> 5),
    };
    for (int i = 0; i < 4; ++i) {
        mTag[i] = std::bit_cast<float>(0x3F000000u | (bits[i] & 0x7FFFFFu));
    }
    glBlendColor(mTag[0], mTag[1], mTag[2], mTag[3]);
    std::array<GLfloat, 4> stored{};
    glGetFloatv(GL_BLEND_COLOR, stored.data());
    mTagged = stored == mTag;
}

bool GpuDevice::isCurrent() const {
    if (mTagged) {
        std::array<GLfloat, 4> current{};
        glGetFloatv(GL_BLEND_COLOR, current.data());
        return current == mTag;
    }
    return eglGetCurrentContext() == static_cast<EGLContext>(mContext) &&
           (mSurface == nullptr || eglGetCurrentSurface(EGL_DRAW) == mSurface);
}

void GpuDevice::makeCurrent() {
    if (mContext == nullptr) throw Error("The GPU context has been disposed.");
    if (isCurrent()) return;
    EGLDisplay display = sharedDisplay().display;
    auto surface = mSurface ? static_cast<EGLSurface>(mSurface) : EGL_NO_SURFACE;
    if (eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(mContext)) != EGL_TRUE) {
        throw Error("The GPU context cannot be made current.");
    }
}

void GpuDevice::release() {
    if (mContext == nullptr) return;
    EGLDisplay display = sharedDisplay().display;
    // Only this device's own context is let go; a foreign one stays current.
    if (eglGetCurrentContext() == static_cast<EGLContext>(mContext)) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, static_cast<EGLContext>(mContext));
    if (mSurface) eglDestroySurface(display, static_cast<EGLSurface>(mSurface));
    mContext = nullptr;
    mSurface = nullptr;
}

}  // namespace velmora::native::display3D::detail
