/*
 * Drives one OpenGL ES 3 context: callers set state by name, create buffers, textures and
 * programs, and draw indexed triangles into an offscreen back buffer or a texture. Blending,
 * depth, culling, scissor and stencil settings reach GL at once, while program, constants, vertex
 * buffers and textures wait in members until drawTriangles checks them together and sends what has
 * changed. Methods that touch GL go through prepare, which refuses a disposed context and makes
 * this one current. configureBackBuffer or setRenderToTexture must have supplied a target before
 * clear or drawTriangles; present and drawToBitmapData read the back buffer out.
 */
#include "native/display3D/Context3D.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "native/ArgumentError.h"
#include "native/Error.h"
#include "native/IllegalOperationError.h"
#include "native/Number.h"
#include "native/RangeError.h"
#include "native/TypeError.h"
#include "native/display/BitmapData.h"
#include "native/display3D/GlProgram.h"
#include "native/display3D/GpuDevice.h"
#include "native/display3D/IndexBuffer3D.h"
#include "native/display3D/Program3D.h"
#include "native/display3D/ShaderDecoder.h"
#include "native/display3D/ShaderTranslator.h"
#include "native/display3D/VertexBuffer3D.h"
#include "native/display3D/textures/RectangleTexture.h"
#include "native/display3D/textures/Texture.h"
#include "native/display3D/toFloat32.h"
#include "native/geom/Matrix3D.h"
#include "native/geom/Rectangle.h"

namespace native::display3D {

namespace {

// Bits of the mask argument of clear. They combine, so a mask of 3 clears colour and depth and
// leaves the stencil values alone.
constexpr std::uint32_t CLEAR_COLOR = 1;
constexpr std::uint32_t CLEAR_DEPTH = 2;
constexpr std::uint32_t CLEAR_STENCIL = 4;
// Texture uploads bind here, away from the units that draws use.
constexpr GLenum UPLOAD_UNIT = GL_TEXTURE31;
// The vertex count and the values per vertex can each be in range while their product is not: 1 <<
// 24 vertices of 64 four-byte values would take 1 << 32 bytes. createVertexBuffer therefore tests
// the byte size too; at 64 values per vertex that leaves room for 1 << 20 vertices.
constexpr std::int32_t MAX_VERTICES = 1 << 24;
constexpr std::int32_t MAX_DATA32_PER_VERTEX = 64;
// At 4 bytes an index this comes to 1 << 28 bytes, exactly MAX_BUFFER_BYTES, so createIndexBuffer
// needs no separate test of its byte size.
constexpr std::int32_t MAX_INDICES = 1 << 26;
constexpr std::int64_t MAX_BUFFER_BYTES = std::int64_t{1} << 28;

// One row of the tables below. The value is a GL constant in some tables, but a component count, a
// texture side or a plain index in others, so each caller must know what its table holds.
struct Name {
    const char* name;
    GLenum value;
};

// Scans the table from the front and compares whole strings, case included. An unknown name throws
// an ArgumentError whose text is built from kind, so the setters can look their names up first and
// fail before any state has changed.
template <std::size_t N>
GLenum lookUp(const Name (&names)[N], const std::string& name, const char* kind) {
    for (const Name& entry : names) {
        if (name == entry.name) return entry.value;
    }
    throw ArgumentError(std::string("Invalid ") + kind + ": \"" + name + "\"");
}

// One table serves the source and the destination factor, as OpenGL ES 3 takes each of these
// constants on either side.
const Name BLEND_FACTORS[] = {
    {"one", GL_ONE},
    {"zero", GL_ZERO},
    {"sourceAlpha", GL_SRC_ALPHA},
    {"sourceColor", GL_SRC_COLOR},
    {"oneMinusSourceAlpha", GL_ONE_MINUS_SRC_ALPHA},
    {"oneMinusSourceColor", GL_ONE_MINUS_SRC_COLOR},
    {"destinationAlpha", GL_DST_ALPHA},
    {"destinationColor", GL_DST_COLOR},
    {"oneMinusDestinationAlpha", GL_ONE_MINUS_DST_ALPHA},
    {"oneMinusDestinationColor", GL_ONE_MINUS_DST_COLOR},
};

// Shared by the depth test and the stencil test, which take the same GL constants.
const Name COMPARE_MODES[] = {
    {"always", GL_ALWAYS},       {"equal", GL_EQUAL},       {"greater", GL_GREATER},
    {"greaterEqual", GL_GEQUAL}, {"less", GL_LESS},         {"lessEqual", GL_LEQUAL},
    {"never", GL_NEVER},         {"notEqual", GL_NOTEQUAL},
};

// Front faces run clockwise on the screen. The vertex program turns clip y
// over so that row 0 of every target is its top; GL, counting rows from 0
// upwards, then sees those triangles counter-clockwise, its own front.
const Name TRIANGLE_FACES[] = {
    {"back", GL_BACK},
    {"front", GL_FRONT},
    {"frontAndBack", GL_FRONT_AND_BACK},
    {"none", GL_NONE},
};

// "set" stores the reference value given to setStencilReferenceValue; the saturating actions stop
// at 0 and 255, the wrapping ones run over between them.
const Name STENCIL_ACTIONS[] = {
    {"decrementSaturate", GL_DECR},
    {"decrementWrap", GL_DECR_WRAP},
    {"incrementSaturate", GL_INCR},
    {"incrementWrap", GL_INCR_WRAP},
    {"invert", GL_INVERT},
    {"keep", GL_KEEP},
    {"set", GL_REPLACE},
    {"zero", GL_ZERO},
};

// The value is the number of floats an attribute takes from each vertex, not a GL constant.
const Name VERTEX_FORMATS[] = {
    {"float1", 1},
    {"float2", 2},
    {"float3", 3},
    {"float4", 4},
};

const Name BUFFER_USAGES[] = {
    {"staticDraw", GL_STATIC_DRAW},
    {"dynamicDraw", GL_DYNAMIC_DRAW},
};

// The value is the longest texture or back buffer side the profile allows. create lowers it
// further when the device manages less.
const Name PROFILES[] = {
    {"baselineConstrained", 2048}, {"baseline", 2048}, {"baselineExtended", 4096},
    {"standardConstrained", 4096}, {"standard", 4096}, {"standardExtended", 4096},
};

// Only the names count here: createTexture looks a format up to refuse unknown ones and drops the
// value, and the storage is RGBA8 for all three.
const Name TEXTURE_FORMATS[] = {
    {"bgra", 0},
    {"compressed", 1},
    {"compressedAlpha", 2},
};

std::int32_t constantRegisters(bool vertex) {
    return static_cast<std::int32_t>(vertex ? ShaderFormat::VERTEX_CONSTANTS
                                            : ShaderFormat::FRAGMENT_CONSTANTS);
}

// Sorts a program type into vertex (true) or fragment (false). Any other string throws, so the
// constant setters never fall back to one bank of registers by default.
bool isVertexProgram(const std::string& programType) {
    if (programType == "vertex") return true;
    if (programType == "fragment") return false;
    throw ArgumentError("Invalid program type: \"" + programType + "\"");
}

// 0..1; NaN as 0.
float unit(double value) {
    // Written as a negated comparison because every comparison with NaN is false: NaN and negative
    // values both end here, while value < 0 would let NaN through.
    if (!(value >= 0)) return 0;
    return value > 1 ? 1.0f : static_cast<float>(value);
}

std::string size(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Looks at whichever framebuffer is bound at the moment, so callers bind theirs and finish its
// attachments first.
void checkFramebuffer() {
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw Error("The driver cannot draw into this target");
    }
}

}  // namespace

// --- Life ------------------------------------------------------------------------------

std::shared_ptr<Context3D> Context3D::create(const std::string& profile, Driver driver) {
    // The profile is looked up before the device is opened, so an unknown name costs no GL
    // context.
    const auto maxSize = static_cast<std::int32_t>(lookUp(PROFILES, profile, "profile"));
    std::shared_ptr<Context3D> context(new Context3D(GpuDevice::open(), profile, driver));
    // The smaller limit wins: "baseline" on a device that takes sides of 8192 still gives 2048,
    // and "standard" on a device limited to 2048 gives 2048 as well.
    context->mMaxTextureSize = std::min(maxSize, context->mDevice->maxTextureSize());
    return context;
}

Context3D::Context3D(std::shared_ptr<GpuDevice> device, std::string profile, Driver driver)
    : mDevice(std::move(device)),
      mProfile(std::move(profile)),
      mDriver(driver),
      mMaxTextureSize(0) {
    // The GL calls below act on whichever context is current, so the new device has to become
    // current before the first of them.
    mDevice->makeCurrent();
    glGenVertexArrays(1, &mVertexArray);
    // This one vertex array object stays bound. It holds the attribute pointers, their enabled
    // flags and the index buffer binding, which mAppliedAttributes and mAppliedIndexSerial mirror;
    // binding another one would make those mirrors wrong.
    glBindVertexArray(mVertexArray);
    // Rows of pixels are packed without padding in both directions. The pack setting governs the
    // glReadPixels calls in present and drawToBitmapData, which compute their buffer sizes as
    // width * height * 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The starting state draws every triangle in order: no blending (one,
    // zero), depth test "always" without writes, no culling, stencil test
    // "always" keeping every value, no scissor. Tests that cannot change a
    // pixel stay switched off in GL, which spares a software renderer their
    // per-pixel work.
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    mStencilCompare = {GL_ALWAYS, GL_ALWAYS};
    applyStencilFunctions();
}

Context3D::~Context3D() {
    releaseGl();
}

// The gate in front of GL work. It throws once the context is disposed or its device has died, and
// otherwise makes the device current, since another context may have become current on this thread
// since the last call.
void Context3D::prepare() {
    if (mDisposed || !mDevice->alive()) {
        throw IllegalOperationError("The Context3D has been disposed.");
    }
    mDevice->makeCurrent();
}

std::string Context3D::driverInfo() const {
    // Answers without prepare, so it neither throws on a disposed context nor changes which
    // context is current.
    if (mDisposed || !mDevice->alive()) return "Disposed";
    // The requested driver settles the word, and the device is asked only when the request was
    // ACTUAL. The name in brackets comes from the device in each case.
    const bool software =
        mDriver == Driver::SOFTWARE || (mDriver == Driver::ACTUAL && mDevice->isSoftware());
    return std::string("OpenGL ES ") + (software ? "Software" : "Hardware") + " (" +
           mDevice->renderer() + ")";
}

// A second call does nothing, so mRecreate runs at most once. It runs last, when this context has
// already let go of its device; the destructor goes straight to releaseGl and never calls it.
void Context3D::dispose(bool recreate) {
    if (mDisposed) return;
    releaseGl();
    if (recreate && mRecreate) mRecreate();
}

void Context3D::releaseGl() {
    if (mDisposed) return;
    // Set before anything is dropped, so a call that comes back in while references are being
    // released finds the context already disposed.
    mDisposed = true;
    // Destroying the GL context frees every object made in it, with no GL
    // call and without making it current: a foreign context current on this
    // thread stays current. What is dropped afterwards sees a dead device.
    mDevice->release();
    mProgram.reset();
    mTarget.reset();
    for (auto& attribute : mAttributes) {
        attribute.buffer.reset();
    }
    for (auto& texture : mTextures) {
        texture.reset();
    }
    // The cache owns the linked programs, so the raw pointer in mAppliedProgram has to be cleared
    // along with it.
    mPrograms.clear();
    mAppliedProgram = nullptr;
}

// Does nothing unless error checking is on. Otherwise it reports the first error and names the
// operation that ran the check, although an earlier unchecked call may have raised it.
void Context3D::checkGlError(const char* operation) const {
    if (!mErrorChecking) return;
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    // GL can hold several error flags and returns one per call. The rest are drained here, or the
    // next check would blame them on another operation.
    while (glGetError() != GL_NO_ERROR) {
    }
    throw Error(std::string("GL error 0x") + toHexString(error) + " in " + operation);
}

// The buffer grows and never shrinks, and it keeps whatever the last user left in it. The pointer
// holds only until the next call, which may reallocate or hand the same memory to someone else.
float* Context3D::scratchFloats(std::size_t count) {
    if (mFloatScratch.size() < count) mFloatScratch.resize(count);
    return mFloatScratch.data();
}

// Works as scratchFloats does, with a separate buffer, so floats and bytes can be in use side by
// side.
std::uint8_t* Context3D::scratchBytes(std::size_t count) {
    if (mByteScratch.size() < count) mByteScratch.resize(count);
    return mByteScratch.data();
}

void Context3D::bindTextureForUpload(unsigned int glTexture) {
    // The bind changes only the upload unit. On a lower unit it would replace a texture that
    // mAppliedUnits still lists as bound, and applyTextures would then skip the rebind and draw
    // with the wrong one.
    activateUnit(UPLOAD_UNIT);
    glBindTexture(GL_TEXTURE_2D, glTexture);
}

// Remembers the active unit to spare repeated calls. This works only while unit changes come
// through here; a direct glActiveTexture would leave mActiveUnit out of date.
void Context3D::activateUnit(unsigned int unit) {
    if (mActiveUnit == unit) return;
    glActiveTexture(unit);
    mActiveUnit = unit;
}

// --- Back buffer and targets -----------------------------------------------------------

void Context3D::configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t,
                                    bool enableDepthAndStencil, bool) {
    // Can be called again to resize: the GL objects are made once and their storage is replaced.
    // The current render target is left as it is, so a texture set with setRenderToTexture goes on
    // receiving the draws. The unnamed parameters have no effect.
    prepare();
    if (width < 1 || height < 1 || width > mMaxTextureSize || height > mMaxTextureSize) {
        throw ArgumentError("Invalid back buffer size " + size(width, height) +
                            "; each side must be 1 to " + std::to_string(mMaxTextureSize));
    }
    if (mBackFramebuffer == 0) glGenFramebuffers(1, &mBackFramebuffer);
    if (mBackColor == 0) glGenRenderbuffers(1, &mBackColor);
    glBindFramebuffer(GL_FRAMEBUFFER, mBackFramebuffer);
    // The bind above took the framebuffer away from the current target. Marking it here, before
    // checkFramebuffer can throw, makes the next checkTarget bind the right one again even after a
    // failure.
    mTargetDirty = true;
    glBindRenderbuffer(GL_RENDERBUFFER, mBackColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mBackColor);
    if (enableDepthAndStencil) {
        if (mBackDepthStencil == 0) glGenRenderbuffers(1, &mBackDepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, mBackDepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    }
    // Attaching 0 detaches a depth and stencil buffer left from an earlier call. The renderbuffer
    // itself is kept, and a later call that enables it gives it storage of the new size.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              enableDepthAndStencil ? mBackDepthStencil : 0);
    checkFramebuffer();
    mBackWidth = width;
    mBackHeight = height;
    // glClear obeys the scissor test and the write masks, so both are opened to reach every pixel:
    // transparent black, depth 1, stencil 0. The masks are put back below; the scissor needs no
    // restoring here because mTargetDirty makes checkTarget apply it again.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepthf(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthMask(mDepthMask ? GL_TRUE : GL_FALSE);
    glStencilMask(mStencilWriteMask);
    checkGlError("configureBackBuffer");
}

std::int32_t Context3D::targetWidth() const {
    return mTarget ? mTarget->width() : mBackWidth;
}

std::int32_t Context3D::targetHeight() const {
    return mTarget ? mTarget->height() : mBackHeight;
}

// Binds the current target if something has moved GL away from it, and must run after prepare and
// before drawing or clearing. A disposed target texture throws rather than letting the output fall
// through to the back buffer. The operation name serves only the messages.
void Context3D::checkTarget(const char* operation) {
    if (!mTarget && mBackFramebuffer == 0) {
        throw IllegalOperationError(std::string(operation) +
                                    " needs a back buffer: call configureBackBuffer first");
    }
    if (mTarget && mTarget->link().disposed()) {
        throw IllegalOperationError(std::string(operation) +
                                    ": the render target texture has been disposed");
    }
    if (!mTargetDirty) return;
    glBindFramebuffer(GL_FRAMEBUFFER, mTarget ? mTarget->mFramebuffer : mBackFramebuffer);
    // The viewport and the clipped scissor box both depend on the target's size, so they are set
    // anew together with the framebuffer.
    glViewport(0, 0, targetWidth(), targetHeight());
    applyScissor();
    mTargetDirty = false;
}

void Context3D::setRenderToBackBuffer() {
    prepare();
    // Only notes the change. It succeeds even with no back buffer configured; checkTarget raises
    // that error at the next clear or draw.
    mTarget.reset();
    mTargetDirty = true;
}

void Context3D::setRenderToTexture(const std::shared_ptr<textures::TextureBase>& texture,
                                   bool enableDepthAndStencil, std::int32_t,
                                   std::int32_t surfaceSelector, std::int32_t colorOutputIndex) {
    prepare();
    if (!texture) throw TypeError::nullReference();
    if (texture->link().disposed()) throw IllegalOperationError("The texture has been disposed.");
    // GL names mean something only inside the context that made them. Used here, a texture of
    // another device could name an unrelated object or none.
    if (texture->link().device() != mDevice.get()) {
        throw IllegalOperationError("The texture belongs to another Context3D.");
    }
    if (surfaceSelector != 0 || colorOutputIndex != 0) {
        throw ArgumentError("A texture has one surface and one colour output: both must be 0");
    }
    textures::TextureBase& t = *texture;
    // Each texture keeps its own framebuffer, made the first time it becomes a target with level 0
    // as the colour attachment. Later calls only bind it.
    if (t.mFramebuffer == 0) {
        glGenFramebuffers(1, &t.mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.mGlTexture,
                               0);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, t.mFramebuffer);
    }
    // The framebuffer is bound, but the viewport and scissor still belong to the previous target.
    // If checkFramebuffer throws below, mTarget keeps its old value and this flag brings that
    // target back at the next draw.
    mTargetDirty = true;
    if (enableDepthAndStencil && t.mDepthStencil == 0) {
        glGenRenderbuffers(1, &t.mDepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, t.mDepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width(), t.height());
    }
    // The attachment is touched only when the wish differs from what the framebuffer has.
    // Switching depth off detaches the renderbuffer but keeps it with the texture, ready to be
    // attached again.
    if (enableDepthAndStencil != t.mFramebufferHasDepth) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  enableDepthAndStencil ? t.mDepthStencil : 0);
        t.mFramebufferHasDepth = enableDepthAndStencil;
    }
    checkFramebuffer();
    mTarget = texture;
    checkGlError("setRenderToTexture");
}

void Context3D::clear(double red, double green, double blue, double alpha, double depth,
                      std::uint32_t stencil, std::uint32_t mask) {
    prepare();
    checkTarget("clear");
    // The mask bits are this API's own and need translating to GL's. Unknown bits are ignored, and
    // a mask of 0 clears nothing.
    GLbitfield bits = 0;
    if (mask & CLEAR_COLOR) bits |= GL_COLOR_BUFFER_BIT;
    if (mask & CLEAR_DEPTH) bits |= GL_DEPTH_BUFFER_BIT;
    if (mask & CLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    // The whole target, whatever the scissor rectangle and write masks say.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(unit(red), unit(green), unit(blue), unit(alpha));
    glClearDepthf(unit(depth));
    // The stencil buffer has 8 bits, so only the low byte counts: 0x1FF clears to 0xFF.
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    glClear(bits);
    // Puts back what the clear overrode. The scissor box itself was not touched, so switching the
    // test on again is enough.
    if (mScissorOn) glEnable(GL_SCISSOR_TEST);
    glDepthMask(mDepthMask ? GL_TRUE : GL_FALSE);
    glStencilMask(mStencilWriteMask);
    checkGlError("clear");
}

void Context3D::present() {
    prepare();
    if (mBackFramebuffer == 0) {
        throw IllegalOperationError("present needs a back buffer: call configureBackBuffer first");
    }
    // Without a presenter there is nobody to take the pixels, and the costly read is skipped.
    if (!mPresenter) return;
    // A buffer of its own: the presenter may call the context, which reuses the scratch.
    mFrame.resize(std::size_t(mBackWidth) * mBackHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mBackFramebuffer);
    // Row 0 of the target is its top, so the rows arrive from top to bottom and need no turning
    // over. Each pixel is four bytes: red, green, blue, alpha.
    glReadPixels(0, 0, mBackWidth, mBackHeight, GL_RGBA, GL_UNSIGNED_BYTE, mFrame.data());
    // The read framebuffer now points at the back buffer, perhaps away from the current target, so
    // the next checkTarget has to bind again. This is set before the presenter runs, as it may
    // draw through this context.
    mTargetDirty = true;
    checkGlError("present");
    mPresenter(mFrame, mBackWidth, mBackHeight);
}

void Context3D::drawToBitmapData(const std::shared_ptr<display::BitmapData>& destination) {
    prepare();
    if (!destination) throw TypeError::nullReference();
    if (mBackFramebuffer == 0) {
        throw IllegalOperationError(
            "drawToBitmapData needs a back buffer: call configureBackBuffer first");
    }
    const std::int32_t bitmapWidth = destination->width();
    // Only the area common to both is copied, starting at the top left corner. Pixels of a larger
    // bitmap outside it keep their values.
    const std::int32_t w = std::min(mBackWidth, bitmapWidth);
    const std::int32_t h = std::min(mBackHeight, destination->height());
    std::uint8_t* rgba = scratchBytes(std::size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mBackFramebuffer);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    mTargetDirty = true;
    checkGlError("drawToBitmapData");
    const bool transparent = destination->transparent();
    auto pixels = destination->mutablePixels();
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // The scratch rows are w pixels long, while the bitmap's rows are bitmapWidth long;
            // the two indices differ for that reason.
            const std::uint8_t* p = rgba + (std::size_t(y) * w + x) * 4;
            std::uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
            std::uint32_t argb;
            if (!transparent) {
                argb = 0xFF000000u | (r << 16) | (g << 8) | b;
            } else if (a == 0) {
                // Handled apart to avoid dividing by zero; a fully transparent pixel becomes 0
                // whatever colour it carried.
                argb = 0;
            } else {
                // Colours divided by alpha again, rounded to the nearest.
                r = std::min(255u, (r * 255 + a / 2) / a);
                // Adding a / 2 before the division rounds to the nearest: a green of 64 under
                // alpha 128 gives (16320 + 64) / 128 = 128. A colour larger than its alpha would
                // pass 255, as 200 under 100 gives 510, and min stops it from spilling into the
                // next channel.
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
                argb = (a << 24) | (r << 16) | (g << 8) | b;
            }
            pixels[std::size_t(y) * bitmapWidth + x] = argb;
        }
    }
}

// --- Fixed-function state --------------------------------------------------------------

void Context3D::setBlendFactors(const std::string& sourceFactor,
                                const std::string& destinationFactor) {
    // Both names are resolved before GL is touched, so a bad second name does not leave half a
    // change behind.
    const GLenum source = lookUp(BLEND_FACTORS, sourceFactor, "blend factor");
    const GLenum destination = lookUp(BLEND_FACTORS, destinationFactor, "blend factor");
    prepare();
    glBlendFunc(source, destination);
    // Source one with destination zero simply replaces the pixel, the same result as no blending,
    // so the blend stage is switched off for that pair.
    enable(GL_BLEND, source != GL_ONE || destination != GL_ZERO);
}

void Context3D::setDepthTest(bool depthMask, const std::string& passCompareMode) {
    const GLenum compare = lookUp(COMPARE_MODES, passCompareMode, "compare mode");
    prepare();
    // Kept in a member because clear and configureBackBuffer force depth writes on and need to
    // know what to return to.
    mDepthMask = depthMask;
    glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    glDepthFunc(compare);
    // Depth writes need the test on, even when it always passes.
    enable(GL_DEPTH_TEST, depthMask || compare != GL_ALWAYS);
}

void Context3D::setCulling(const std::string& triangleFaceToCull) {
    const GLenum face = lookUp(TRIANGLE_FACES, triangleFaceToCull, "triangle face");
    prepare();
    // GL has no cull mode for "none"; the stage is switched off instead, and glCullFace keeps its
    // last face.
    if (face == GL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(face);
    }
}

void Context3D::setScissorRectangle(const std::shared_ptr<geom::Rectangle>& rectangle) {
    // The far edges count too: infinite sides of opposite signs add up to NaN.
    if (rectangle && (std::isnan(rectangle->x) || std::isnan(rectangle->y) ||
                      std::isnan(rectangle->x + rectangle->width) ||
                      std::isnan(rectangle->y + rectangle->height))) {
        throw ArgumentError("Invalid scissor rectangle: " + rectangle->toString());
    }
    prepare();
    // A null rectangle turns the scissor off. Otherwise the four numbers are copied, so changing
    // the Rectangle afterwards has no effect until it is set again.
    mScissorOn = rectangle != nullptr;
    if (rectangle) mScissor = {rectangle->x, rectangle->y, rectangle->width, rectangle->height};
    // The box is clipped to the size of the current target. If that target changes later,
    // checkTarget calls applyScissor again with the new size, working from the unclipped numbers
    // in mScissor.
    applyScissor();
}

void Context3D::applyScissor() {
    if (!mScissorOn) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Pixel i lies inside when its centre i + 0.5 does: from ceil(edge - 0.5)
    // up to, not including, ceil(far edge - 0.5); clipped to the target.
    auto edge = [](double value, std::int32_t limit) {
        // Clamping while still a double lets huge and infinite edges land on 0 or the limit before
        // the cast. NaN would pass through clamp and has no defined cast to an integer, so
        // setScissorRectangle refuses it beforehand.
        return static_cast<GLint>(std::clamp(std::ceil(value - 0.5), 0.0, double(limit)));
    };
    const std::int32_t w = targetWidth(), h = targetHeight();
    // For x 10.5 and width 20 the left edge is ceil(10.0) = 10 and the right edge ceil(30.0) = 30,
    // which keeps pixels 10 to 29. Using the far edge rather than a rounded width makes adjoining
    // rectangles meet without gap or overlap.
    const GLint left = edge(mScissor[0], w), top = edge(mScissor[1], h);
    // A negative width would put the right edge before the left one, and glScissor rejects
    // negative sizes; max turns that case into an empty box, which draws nothing.
    const GLint right = std::max(left, edge(mScissor[0] + mScissor[2], w));
    const GLint bottom = std::max(top, edge(mScissor[1] + mScissor[3], h));
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, top, right - left, bottom - top);
}

void Context3D::setStencilReferenceValue(std::uint32_t referenceValue, std::uint32_t readMask,
                                         std::uint32_t writeMask) {
    prepare();
    // The stencil buffer is 8 bits deep, so higher bits are dropped here. The write mask is also
    // what clear and configureBackBuffer restore after opening it.
    mStencilReference = referenceValue & 0xFF;
    mStencilReadMask = readMask & 0xFF;
    mStencilWriteMask = writeMask & 0xFF;
    applyStencilFunctions();
    glStencilMask(mStencilWriteMask);
}

void Context3D::enable(unsigned int capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// GL takes the comparison, reference value and read mask in one call, though here they come from
// two setters. Both setters store their part and call this, so neither overwrites the other's.
// Index 0 is the front side, index 1 the back.
void Context3D::applyStencilFunctions() {
    glStencilFuncSeparate(GL_FRONT, mStencilCompare[0], static_cast<GLint>(mStencilReference),
                          mStencilReadMask);
    glStencilFuncSeparate(GL_BACK, mStencilCompare[1], static_cast<GLint>(mStencilReference),
                          mStencilReadMask);
}

void Context3D::setStencilActions(const std::string& triangleFace, const std::string& compareMode,
                                  const std::string& actionOnBothPass,
                                  const std::string& actionOnDepthFail,
                                  const std::string& actionOnDepthPassStencilFail) {
    const GLenum face = lookUp(TRIANGLE_FACES, triangleFace, "triangle face");
    const GLenum compare = lookUp(COMPARE_MODES, compareMode, "compare mode");
    const GLenum bothPass = lookUp(STENCIL_ACTIONS, actionOnBothPass, "stencil action");
    const GLenum depthFail = lookUp(STENCIL_ACTIONS, actionOnDepthFail, "stencil action");
    const GLenum stencilFail =
        lookUp(STENCIL_ACTIONS, actionOnDepthPassStencilFail, "stencil action");
    prepare();
    // "none" selects no side, so nothing changes, but the other names have been checked by then
    // and bad ones still throw.
    if (face == GL_NONE) return;
    // A side that always passes and keeps the value in each outcome cannot affect a pixel or the
    // stencil buffer.
    const bool idle = compare == GL_ALWAYS && bothPass == GL_KEEP && depthFail == GL_KEEP &&
                      stencilFail == GL_KEEP;
    for (int side = 0; side < 2; ++side) {
        // Side 0 is the front and is skipped when only the back is meant, and the other way round;
        // "frontAndBack" equals neither constant and so updates both.
        if (face == (side == 0 ? GL_BACK : GL_FRONT)) continue;
        mStencilCompare[side] = compare;
        mStencilIdle[side] = idle;
    }
    applyStencilFunctions();
    // GL expects the actions in the order stencil fail, depth fail, both pass, which is the
    // reverse of this method's parameters.
    glStencilOpSeparate(face, stencilFail, depthFail, bothPass);
    // One GL switch covers both sides, so the test can go off only when front and back are both
    // idle. An idle front must not disable it while the back still counts.
    enable(GL_STENCIL_TEST, !mStencilIdle[0] || !mStencilIdle[1]);
}

// --- Programs and constants ------------------------------------------------------------

std::shared_ptr<Program3D> Context3D::createProgram() {
    // shared_from_this works only while a shared_ptr owns the context, which create arranges. The
    // program starts without code; drawTriangles refuses it until it has a linked GlProgram.
    prepare();
    return std::make_shared<Program3D>(
        ContextLink(std::static_pointer_cast<Context3D>(shared_from_this()), mDevice));
}

std::shared_ptr<GlProgram> Context3D::linkProgram(std::span<const std::uint8_t> vertex,
                                                  std::span<const std::uint8_t> fragment) {
    // The key: the vertex program's length, then both programs.
    const auto length = static_cast<std::uint32_t>(vertex.size());
    mKeyScratch.assign(reinterpret_cast<const char*>(&length), sizeof length);
    mKeyScratch.append(reinterpret_cast<const char*>(vertex.data()), vertex.size());
    mKeyScratch.append(reinterpret_cast<const char*>(fragment.data()), fragment.size());
    const auto found = mPrograms.find(mKeyScratch);
    // Equal bytecode yields the same GlProgram, even for different Program3D objects, so decoding,
    // translating and linking are done once per pair.
    if (found != mPrograms.end()) return found->second;
    const ShaderDecoder::Program vertexProgram = ShaderDecoder::decode(vertex, false);
    const ShaderDecoder::Program fragmentProgram = ShaderDecoder::decode(fragment, true);
    const ShaderTranslator::Glsl glsl = ShaderTranslator::translate(vertexProgram, fragmentProgram);
    // Building a program may leave another one in use in GL. Forgetting the applied one makes the
    // next draw call glUseProgram again, even if a later step here throws.
    mAppliedProgram = nullptr;
    auto linked = std::make_shared<GlProgram>(mDevice, glsl, vertexProgram, fragmentProgram);
    checkGlError("Program3D.upload");
    // Reached only when each step succeeded, so a failed pair is not cached and the next attempt
    // starts over. Entries stay until releaseGl.
    mPrograms.emplace(mKeyScratch, linked);
    return linked;
}

void Context3D::setProgram(const std::shared_ptr<Program3D>& program) {
    prepare();
    if (program) {
        if (program->link().disposed()) {
            throw IllegalOperationError("The Program3D has been disposed.");
        }
        if (program->link().device() != mDevice.get()) {
            throw IllegalOperationError("The Program3D belongs to another Context3D.");
        }
    }
    // A null program is accepted and clears the setting. Whether the program has been uploaded is
    // checked in drawTriangles, so upload may come after this call.
    mProgram = program;
}

void Context3D::setProgramConstantsFromVector(const std::string& programType,
                                              std::int32_t firstRegister,
                                              const std::vector<double>& data,
                                              std::int32_t numRegisters) {
    const bool vertex = isVertexProgram(programType);
    prepare();
    // With -1 the vector decides, in whole registers of four values: 10 values fill 2 registers
    // and the last 2 values are ignored. Other negative counts are refused below. The 64-bit type
    // keeps firstRegister + count from overflowing.
    const std::int64_t count = numRegisters == -1 ? std::int64_t(data.size() / 4) : numRegisters;
    const std::int64_t registers = constantRegisters(vertex);
    if (count < 0 || firstRegister < 0 || firstRegister + count > registers) {
        throw RangeError("Constant registers from " + std::to_string(firstRegister) + ", " +
                         std::to_string(count) + " of them, do not fit the " +
                         std::to_string(registers) + " registers of a " + programType + " program");
    }
    if (data.size() < std::size_t(count) * 4) {
        throw RangeError("The vector holds " + std::to_string(data.size()) + " values; " +
                         std::to_string(count * 4) + " are needed");
    }
    float* constants = vertex ? mVertexConstants.data() : mFragmentConstants.data();
    for (std::int64_t i = 0; i < count * 4; ++i) {
        constants[firstRegister * 4 + i] = toFloat32(data[static_cast<std::size_t>(i)]);
    }
    // applyConstants compares this counter with the one each program last uploaded. Without the
    // step up, the new values would stay in memory and the next draw would use the old ones.
    ++(vertex ? mVertexVersion : mFragmentVersion);
}

void Context3D::setProgramConstantsFromMatrix(const std::string& programType,
                                              std::int32_t firstRegister,
                                              const std::shared_ptr<geom::Matrix3D>& matrix,
                                              bool transposedMatrix) {
    const bool vertex = isVertexProgram(programType);
    if (!matrix) throw TypeError::nullReference();
    prepare();
    const std::int32_t registers = constantRegisters(vertex);
    // A matrix fills four registers, so the last possible start is registers - 4. Subtracting on
    // this side avoids the overflow that firstRegister + 4 could cause near the largest integer.
    if (firstRegister < 0 || firstRegister > registers - 4) {
        throw RangeError("Constant registers " + std::to_string(firstRegister) + " to " +
                         std::to_string(std::int64_t{firstRegister} + 3) + " do not fit the " +
                         std::to_string(registers) + " registers of a " + programType + " program");
    }
    // Raw data run column after column: column i in register first + i, or
    // row i when transposed.
    std::array<double, 16> raw{};
    matrix->copyRawDataTo(raw);
    float* constants =
        (vertex ? mVertexConstants.data() : mFragmentConstants.data()) + firstRegister * 4;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // With transposedMatrix, register first + 1 receives raw values 1, 5, 9 and 13;
            // without it, values 4, 5, 6 and 7.
            constants[i * 4 + j] = toFloat32(transposedMatrix ? raw[j * 4 + i] : raw[i * 4 + j]);
        }
    }
    ++(vertex ? mVertexVersion : mFragmentVersion);
}

// glUniform4fv writes to the program in use, so glUseProgram must come first. Uniforms belong to
// each GL program separately, which is why the uploaded versions are kept in GlProgram: after a
// switch, a program that missed a change still gets it, and one that is up to date costs nothing.
void Context3D::applyConstants(GlProgram& program) {
    if (program.vertexConstants() > 0 && program.uploadedVertexVersion != mVertexVersion) {
        glUniform4fv(program.vertexConstantsLocation(),
                     static_cast<GLsizei>(program.vertexConstants()), mVertexConstants.data());
        program.uploadedVertexVersion = mVertexVersion;
    }
    if (program.fragmentConstants() > 0 && program.uploadedFragmentVersion != mFragmentVersion) {
        glUniform4fv(program.fragmentConstantsLocation(),
                     static_cast<GLsizei>(program.fragmentConstants()), mFragmentConstants.data());
        program.uploadedFragmentVersion = mFragmentVersion;
    }
}

// --- Buffers and drawing ---------------------------------------------------------------

std::shared_ptr<VertexBuffer3D> Context3D::createVertexBuffer(std::int32_t numVertices,
                                                              std::int32_t data32PerVertex,
                                                              const std::string& bufferUsage) {
    const GLenum usage = lookUp(BUFFER_USAGES, bufferUsage, "buffer usage");
    prepare();
    // The product is formed in 64 bits, as counts that pass the earlier tests can still overflow
    // 32. The order of the tests matters little for the result, but it rules out zero and negative
    // counts as well.
    if (numVertices < 1 || numVertices > MAX_VERTICES || data32PerVertex < 1 ||
        data32PerVertex > MAX_DATA32_PER_VERTEX ||
        std::int64_t{numVertices} * data32PerVertex * 4 > MAX_BUFFER_BYTES) {
        throw ArgumentError("Invalid vertex buffer of " + std::to_string(numVertices) +
                            " vertices with " + std::to_string(data32PerVertex) + " values each");
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // Bound to the copy target, which draws do not use. GL_ELEMENT_ARRAY_BUFFER belongs to the
    // vertex array object, and binding there would displace the index buffer that
    // mAppliedIndexSerial says is bound.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr{numVertices} * data32PerVertex * 4, nullptr,
                 usage);
    checkGlError("createVertexBuffer");
    return std::make_shared<VertexBuffer3D>(
        ContextLink(std::static_pointer_cast<Context3D>(shared_from_this()), mDevice), numVertices,
        data32PerVertex, buffer);
}

std::shared_ptr<IndexBuffer3D> Context3D::createIndexBuffer(std::int32_t numIndices,
                                                            const std::string& bufferUsage) {
    const GLenum usage = lookUp(BUFFER_USAGES, bufferUsage, "buffer usage");
    prepare();
    if (numIndices < 1 || numIndices > MAX_INDICES) {
        throw ArgumentError("Invalid index buffer of " + std::to_string(numIndices) + " indices");
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    // Every index starts as 0, in GL as in the buffer's own copy.
    std::uint8_t* zeros = scratchBytes(std::size_t(numIndices) * 4);
    // The scratch memory may still hold pixels or other data from its last use, so it has to be
    // zeroed each time.
    std::memset(zeros, 0, std::size_t(numIndices) * 4);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr{numIndices} * 4, zeros, usage);
    checkGlError("createIndexBuffer");
    return std::make_shared<IndexBuffer3D>(
        ContextLink(std::static_pointer_cast<Context3D>(shared_from_this()), mDevice), numIndices,
        buffer);
}

void Context3D::setVertexBufferAt(std::int32_t index, const std::shared_ptr<VertexBuffer3D>& buffer,
                                  std::int32_t bufferOffset, const std::string& format) {
    const auto components =
        static_cast<std::int32_t>(lookUp(VERTEX_FORMATS, format, "vertex format"));
    prepare();
    if (index < 0 || index >= static_cast<std::int32_t>(mAttributes.size())) {
        throw RangeError("Attribute register va" + std::to_string(index) +
                         " does not exist; they are va0 to va7");
    }
    // This only records the choice. applyAttributes passes it to GL at the next draw whose program
    // reads the register.
    Attribute& attribute = mAttributes[static_cast<std::size_t>(index)];
    // Null empties the register, and the offset is not looked at. The format is, since its name
    // was looked up first.
    if (!buffer) {
        attribute.buffer.reset();
        return;
    }
    if (buffer->link().disposed())
        throw IllegalOperationError("The VertexBuffer3D has been disposed.");
    if (buffer->link().device() != mDevice.get()) {
        throw IllegalOperationError("The VertexBuffer3D belongs to another Context3D.");
    }
    // The attribute has to end within its vertex: with 8 values per vertex a "float4" may start at
    // 0 to 4. If the vertex is shorter than the format, the right side is negative and no offset
    // fits.
    if (bufferOffset < 0 || bufferOffset > buffer->data32PerVertex() - components) {
        throw RangeError("A \"" + format + "\" attribute at offset " +
                         std::to_string(bufferOffset) + " does not fit vertices of " +
                         std::to_string(buffer->data32PerVertex()) + " values");
    }
    attribute.buffer = buffer;
    attribute.offset = bufferOffset;
    attribute.size = components;
}

void Context3D::setTextureAt(std::int32_t sampler,
                             const std::shared_ptr<textures::TextureBase>& texture) {
    prepare();
    if (sampler < 0 || sampler >= static_cast<std::int32_t>(mTextures.size())) {
        throw RangeError("Sampler fs" + std::to_string(sampler) +
                         " does not exist; they are fs0 to fs7");
    }
    if (texture) {
        if (texture->link().disposed())
            throw IllegalOperationError("The texture has been disposed.");
        if (texture->link().device() != mDevice.get()) {
            throw IllegalOperationError("The texture belongs to another Context3D.");
        }
    }
    // Null empties the sampler. The texture is bound at the next draw that samples it, so setting
    // several in turn costs no GL calls.
    mTextures[static_cast<std::size_t>(sampler)] = texture;
}

// Checks everything the draw depends on before passing anything on to GL, because GL would not
// report most of these mistakes in such terms. Only registers and samplers the program actually
// uses are examined, so leftovers from earlier draws do no harm.
void Context3D::drawTriangles(const std::shared_ptr<IndexBuffer3D>& indexBuffer,
                              std::int32_t firstIndex, std::int32_t numTriangles) {
    prepare();
    checkTarget("drawTriangles");
    if (!indexBuffer) throw TypeError::nullReference();
    if (indexBuffer->link().disposed()) {
        throw IllegalOperationError("The IndexBuffer3D has been disposed.");
    }
    if (indexBuffer->link().device() != mDevice.get()) {
        throw IllegalOperationError("The IndexBuffer3D belongs to another Context3D.");
    }
    if (!mProgram)
        throw IllegalOperationError("drawTriangles needs a program: call setProgram first");
    // Checked again although setProgram did so, because objects can be disposed between being set
    // and being drawn. The same holds for the vertex buffers and textures below.
    if (mProgram->link().disposed())
        throw IllegalOperationError("The Program3D has been disposed.");
    GlProgram* program = mProgram->linked().get();
    if (program == nullptr) throw IllegalOperationError("The Program3D has not been uploaded.");

    const std::int32_t numIndices = indexBuffer->numIndices();
    if (firstIndex < 0 || firstIndex > numIndices || numTriangles < -1) {
        throw RangeError("Invalid triangles: first index " + std::to_string(firstIndex) + ", " +
                         std::to_string(numTriangles) + " triangles");
    }
    // With -1 the rest of the buffer is drawn in whole triangles: 10 indices from index 2 leave 8,
    // which make 2 triangles. The 64-bit type keeps triangles * 3 from overflowing for a large
    // request.
    const std::int64_t triangles =
        numTriangles == -1 ? (numIndices - firstIndex) / 3 : numTriangles;
    if (firstIndex + triangles * 3 > numIndices) {
        throw RangeError(std::to_string(triangles) + " triangles from index " +
                         std::to_string(firstIndex) + " need " + std::to_string(triangles * 3) +
                         " indices; the buffer has " + std::to_string(numIndices - firstIndex) +
                         " from there");
    }
    const auto count = static_cast<std::int32_t>(triangles * 3);
    // The largest index in the drawn range decides whether every vertex buffer in use is long
    // enough. GL itself need not stop an index from reading past the end of a buffer.
    const std::uint32_t largest = count > 0 ? indexBuffer->maxIndex(firstIndex, count) : 0;
    for (std::uint32_t i = 0; i < mAttributes.size(); ++i) {
        if ((program->attributesRead() & (1u << i)) == 0) continue;
        const Attribute& attribute = mAttributes[i];
        if (!attribute.buffer) {
            throw IllegalOperationError("The program reads va" + std::to_string(i) +
                                        ", but no vertex buffer is set there");
        }
        if (attribute.buffer->link().disposed()) {
            throw IllegalOperationError("The vertex buffer at va" + std::to_string(i) +
                                        " has been disposed.");
        }
        if (count > 0 && largest >= static_cast<std::uint32_t>(attribute.buffer->numVertices())) {
            throw RangeError("Index " + std::to_string(largest) + " lies beyond the " +
                             std::to_string(attribute.buffer->numVertices()) +
                             " vertices of the buffer at va" + std::to_string(i));
        }
    }
    for (const auto& binding : program->samplers()) {
        const auto& texture = mTextures[binding.index];
        auto refuse = [&](const char* what) {
            throw IllegalOperationError("The program samples fs" + std::to_string(binding.index) +
                                        ", " + what);
        };
        if (!texture) refuse("but no texture is set there");
        if (texture->link().disposed()) refuse("whose texture has been disposed");
        // Sampling the texture that is being drawn into is a feedback loop, whose result GL leaves
        // undefined.
        if (mTarget && texture->link().serial() == mTarget->link().serial()) {
            refuse("whose texture is the current render target");
        }
    }
    // An empty draw stops only now, so a wrong setup is reported even when there is nothing to
    // draw.
    if (count == 0) return;

    // Comparing addresses is enough because mPrograms keeps linked programs alive until releaseGl,
    // so a new program cannot turn up at the address of an old one.
    if (mAppliedProgram != program) {
        glUseProgram(program->glProgram());
        mAppliedProgram = program;
    }
    applyConstants(*program);
    applyAttributes(*program);
    applyTextures(*program);
    // The serial is compared rather than the GL name, since GL may give a deleted buffer's name to
    // a new one.
    if (mAppliedIndexSerial != indexBuffer->link().serial()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->glBuffer());
        mAppliedIndexSerial = indexBuffer->link().serial();
    }
    // With an index buffer bound, the last argument is a byte offset into it, not a pointer: first
    // index 6 becomes 24.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::uintptr_t(firstIndex) * 4));
    checkGlError("drawTriangles");
}

// Brings GL's attribute arrays in line with what the program reads. drawTriangles has already made
// sure that each register read has a live buffer, so the buffer pointers are used without a test.
void Context3D::applyAttributes(const GlProgram& program) {
    for (std::uint32_t i = 0; i < mAttributes.size(); ++i) {
        AppliedAttribute& applied = mAppliedAttributes[i];
        if ((program.attributesRead() & (1u << i)) == 0) {
            // An array left enabled would take part in the draw although its buffer was not
            // checked and may be gone.
            if (applied.enabled) {
                glDisableVertexAttribArray(i);
                applied.enabled = false;
            }
            continue;
        }
        const Attribute& attribute = mAttributes[i];
        if (!applied.enabled) {
            glEnableVertexAttribArray(i);
            applied.enabled = true;
        }
        const std::uint64_t serial = attribute.buffer->link().serial();
        // Disabling an array does not erase its pointer, so one that is enabled again with the
        // same buffer, offset and size needs no new call.
        if (applied.serial == serial && applied.offset == attribute.offset &&
            applied.size == attribute.size) {
            continue;
        }
        // glVertexAttribPointer captures the buffer bound here at that moment, so the bind must
        // come directly before it. Stride and offset are in bytes: 5 values per vertex with the
        // attribute at offset 3 give 20 and 12.
        glBindBuffer(GL_ARRAY_BUFFER, attribute.buffer->glBuffer());
        glVertexAttribPointer(i, attribute.size, GL_FLOAT, GL_FALSE,
                              attribute.buffer->data32PerVertex() * 4,
                              reinterpret_cast<const void*>(std::uintptr_t(attribute.offset) * 4));
        applied.serial = serial;
        applied.offset = attribute.offset;
        applied.size = attribute.size;
    }
}

void Context3D::applyTextures(const GlProgram& program) {
    const auto& bindings = program.samplers();
    // Units follow the position in the program's list, not the sampler number: a program that
    // samples fs0 and fs3 uses units 0 and 1. Texture and sampler object are tracked apart, so a
    // change of one does not rebind the other.
    for (std::size_t k = 0; k < bindings.size(); ++k) {
        const auto& binding = bindings[k];
        const auto& texture = mTextures[binding.index];
        AppliedUnit& applied = mAppliedUnits[k];
        if (applied.serial != texture->link().serial()) {
            activateUnit(GL_TEXTURE0 + static_cast<GLenum>(k));
            glBindTexture(GL_TEXTURE_2D, texture->glTexture());
            applied.serial = texture->link().serial();
        }
        const unsigned int sampler = samplerObject(binding.wrap, binding.mipmap, binding.filter);
        if (applied.sampler != sampler) {
            glBindSampler(static_cast<GLuint>(k), sampler);
            applied.sampler = sampler;
        }
    }
}

// Sampling modes live in sampler objects rather than in the textures, so one texture can be
// sampled in different ways by different programs. Each combination is made on first use and then
// shared.
unsigned int Context3D::samplerObject(std::uint32_t wrap, std::uint32_t mipmap,
                                      std::uint32_t filter) {
    // Anisotropic filters sample linearly.
    const bool linear = filter != 0;
    // Numbers the combinations without gaps: wrap 1, mipmap 2 and linear give (1 * 3 + 2) * 2 + 1
    // = 11. The reference points into the table, so glGenSamplers stores the new name there; 0
    // means not made yet, as GL never hands out 0.
    unsigned int& sampler = mSamplerObjects[(wrap * 3 + mipmap) * 2 + (linear ? 1 : 0)];
    if (sampler != 0) return sampler;
    glGenSamplers(1, &sampler);
    static const GLenum MIN_FILTERS[3][2] = {
        {GL_NEAREST, GL_LINEAR},
        {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
        {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    };
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(MIN_FILTERS[mipmap][linear ? 1 : 0]));
    // Magnification has no mipmap variants in GL, so only the filter counts here.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    // Wrap modes: clamp, repeat, clamp u and repeat v, repeat u and clamp v.
    const bool repeatU = wrap == 1 || wrap == 3;
    const bool repeatV = wrap == 1 || wrap == 2;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, repeatU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, repeatV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return sampler;
}

// --- Textures --------------------------------------------------------------------------

std::shared_ptr<textures::Texture> Context3D::createTexture(std::int32_t width, std::int32_t height,
                                                            const std::string& format, bool,
                                                            std::int32_t streamingLevels) {
    lookUp(TEXTURE_FORMATS, format, "texture format");
    prepare();
    // The lower bound is tested before the cast to unsigned, so negative sides never reach
    // has_single_bit.
    auto valid = [this](std::int32_t side) {
        return side >= 1 && side <= mMaxTextureSize && std::has_single_bit(std::uint32_t(side));
    };
    if (!valid(width) || !valid(height)) {
        throw ArgumentError("Invalid texture size " + size(width, height) +
                            ": each side must be a power of two from 1 to " +
                            std::to_string(mMaxTextureSize));
    }
    if (streamingLevels != 0) throw ArgumentError("Streaming levels are not supported");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    bindTextureForUpload(texture);
    // A full mipmap chain down to 1 x 1, counted from the longer side: 256 x 64 has bit_width(256)
    // = 9 levels. glTexStorage2D fixes the number of levels for good, so all of them are reserved
    // now.
    const auto levels =
        static_cast<GLsizei>(std::bit_width(std::uint32_t(std::max(width, height))));
    glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
    checkGlError("createTexture");
    return std::make_shared<textures::Texture>(
        ContextLink(std::static_pointer_cast<Context3D>(shared_from_this()), mDevice), width,
        height, format, texture);
}

std::shared_ptr<textures::RectangleTexture> Context3D::createRectangleTexture(
    std::int32_t width, std::int32_t height, const std::string& format, bool) {
    if (format != "bgra") {
        throw ArgumentError("Invalid rectangle texture format: \"" + format +
                            "\"; rectangle textures take \"bgra\"");
    }
    prepare();
    if (width < 1 || height < 1 || width > mMaxTextureSize || height > mMaxTextureSize) {
        throw ArgumentError("Invalid texture size " + size(width, height) +
                            ": each side must be 1 to " + std::to_string(mMaxTextureSize));
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    bindTextureForUpload(texture);
    // Sides need not be powers of two here, and there is a single level, so no smaller mipmaps can
    // be uploaded later.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    checkGlError("createRectangleTexture");
    return std::make_shared<textures::RectangleTexture>(
        ContextLink(std::static_pointer_cast<Context3D>(shared_from_this()), mDevice), width,
        height, format, texture);
}

}  // namespace native::display3D
