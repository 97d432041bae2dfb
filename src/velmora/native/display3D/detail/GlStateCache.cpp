/*
 * Keeps a record of the GL state last set, skips calls that would set it again, and issues the
 * clears, draws and pixel reads that depend on it. A setter compares the wanted value with its
 * field, calls GL on a difference and stores the new value, so the fields must agree with the
 * context at all times. Target, program, constants, attributes and textures have to be in place
 * before drawTriangles, and a program has to be in use before its constants are uploaded. GL
 * errors are not checked call by call: readError collects them when asked.
 */
#include "velmora/native/display3D/detail/GlStateCache.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "velmora/native/Error.h"
#include "velmora/native/Number.h"
#include "velmora/native/display3D/detail/GlProgram.h"
#include "velmora/native/display3D/detail/GpuDevice.h"

namespace velmora::native::display3D::detail {

namespace {

// One log pointer per thread; null, the initial value, turns the noting off.
thread_local std::vector<const char*>* tCallLog = nullptr;

// Each GL entry point that the cache calls, declared again in the cache's
// namespace, where the calls below find it before the global one: it notes
// its name in the tests' log, when one is set, and calls GL.
#define VELMORA_NOTED_GL(name)                               \
    template <class... Args>                                 \
    auto name(Args... args) {                                \
        if (tCallLog != nullptr) tCallLog->push_back(#name); \
        return ::name(args...);                              \
    }
// A GL function newly called below needs a line of its own here; without one the call still
// compiles, but goes straight to GL and leaves no note.
VELMORA_NOTED_GL(glActiveTexture)
VELMORA_NOTED_GL(glBindBuffer)
VELMORA_NOTED_GL(glBindFramebuffer)
VELMORA_NOTED_GL(glBindSampler)
VELMORA_NOTED_GL(glBindTexture)
VELMORA_NOTED_GL(glBindVertexArray)
VELMORA_NOTED_GL(glBlendFunc)
VELMORA_NOTED_GL(glCheckFramebufferStatus)
VELMORA_NOTED_GL(glClear)
VELMORA_NOTED_GL(glClearColor)
VELMORA_NOTED_GL(glClearDepthf)
VELMORA_NOTED_GL(glClearStencil)
VELMORA_NOTED_GL(glCullFace)
VELMORA_NOTED_GL(glDepthFunc)
VELMORA_NOTED_GL(glDepthMask)
VELMORA_NOTED_GL(glDisable)
VELMORA_NOTED_GL(glDisableVertexAttribArray)
VELMORA_NOTED_GL(glDrawElements)
VELMORA_NOTED_GL(glEnable)
VELMORA_NOTED_GL(glEnableVertexAttribArray)
VELMORA_NOTED_GL(glGenSamplers)
VELMORA_NOTED_GL(glGenVertexArrays)
VELMORA_NOTED_GL(glGetError)
VELMORA_NOTED_GL(glPixelStorei)
VELMORA_NOTED_GL(glReadPixels)
VELMORA_NOTED_GL(glSamplerParameteri)
VELMORA_NOTED_GL(glScissor)
VELMORA_NOTED_GL(glStencilFuncSeparate)
VELMORA_NOTED_GL(glStencilMask)
VELMORA_NOTED_GL(glStencilOpSeparate)
VELMORA_NOTED_GL(glUniform4fv)
VELMORA_NOTED_GL(glUseProgram)
VELMORA_NOTED_GL(glVertexAttribPointer)
VELMORA_NOTED_GL(glViewport)
#undef VELMORA_NOTED_GL

// Texture uploads bind here, away from the units that draws use.
constexpr GLenum UPLOAD_UNIT = GL_TEXTURE31;

GLenum glFactor(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::ONE:
            return GL_ONE;
        case BlendFactor::ZERO:
            return GL_ZERO;
        case BlendFactor::SOURCE_ALPHA:
            return GL_SRC_ALPHA;
        case BlendFactor::SOURCE_COLOR:
            return GL_SRC_COLOR;
        case BlendFactor::ONE_MINUS_SOURCE_ALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::ONE_MINUS_SOURCE_COLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DESTINATION_ALPHA:
            return GL_DST_ALPHA;
        case BlendFactor::DESTINATION_COLOR:
            return GL_DST_COLOR;
        case BlendFactor::ONE_MINUS_DESTINATION_ALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::ONE_MINUS_DESTINATION_COLOR:
            return GL_ONE_MINUS_DST_COLOR;
    }
    // Reached only by a value outside the enumerators.
    return GL_ONE;
}

GLenum glCompare(CompareMode mode) {
    switch (mode) {
        case CompareMode::ALWAYS:
            return GL_ALWAYS;
        case CompareMode::EQUAL:
            return GL_EQUAL;
        case CompareMode::GREATER:
            return GL_GREATER;
        case CompareMode::GREATER_EQUAL:
            return GL_GEQUAL;
        case CompareMode::LESS:
            return GL_LESS;
        case CompareMode::LESS_EQUAL:
            return GL_LEQUAL;
        case CompareMode::NEVER:
            return GL_NEVER;
        case CompareMode::NOT_EQUAL:
            return GL_NOTEQUAL;
    }
    // A value outside the enumerators gives a test that passes everything.
    return GL_ALWAYS;
}

GLenum glAction(StencilAction action) {
    switch (action) {
        case StencilAction::DECREMENT_SATURATE:
            return GL_DECR;
        case StencilAction::DECREMENT_WRAP:
            return GL_DECR_WRAP;
        case StencilAction::INCREMENT_SATURATE:
            return GL_INCR;
        case StencilAction::INCREMENT_WRAP:
            return GL_INCR_WRAP;
        case StencilAction::INVERT:
            return GL_INVERT;
        case StencilAction::KEEP:
            return GL_KEEP;
        case StencilAction::SET:
            return GL_REPLACE;
        case StencilAction::ZERO:
            return GL_ZERO;
    }
    // A value outside the enumerators leaves the stencil as it is.
    return GL_KEEP;
}

// Front faces run clockwise on the screen. The vertex program turns clip y
// over so that row 0 of every target is its top; GL, counting rows from 0
// upwards, then sees those triangles counter-clockwise, its own front.
constexpr GLenum FACES[2] = {GL_FRONT, GL_BACK};

// Side 0 is the front and side 1 the back, the same order as FACES and mStencil. NONE covers
// neither side.
bool covers(TriangleFace face, std::size_t side) {
    return face == TriangleFace::FRONT_AND_BACK ||
           face == (side == 0 ? TriangleFace::FRONT : TriangleFace::BACK);
}

}  // namespace

// Affects the calling thread only. The vector stays the caller's and must outlive its use here;
// null ends the noting.
void GlStateCache::setCallLog(std::vector<const char*>* log) {
    tCallLog = log;
}

// The recorded active unit starts at GL_TEXTURE0 because a new context does. The one vertex array
// made here is bound at once, and the attribute and index buffer records describe its contents.
GlStateCache::GlStateCache(GpuDevice& device) : mActiveUnit(GL_TEXTURE0) {
    device.makeCurrent();
    glGenVertexArrays(1, &mVertexArray);
    glBindVertexArray(mVertexArray);
    // Rows are packed without padding in both directions. Under GL's default alignment of 4, a row
    // of three 2-byte pixels, 6 bytes long, would be taken to occupy 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL starts with blend one, zero, no blending, no culling, no scissor and
    // no depth or stencil test; what differs is set here.
    glDepthFunc(GL_ALWAYS);
    // These first calls have to match the initial values of the fields: a setter skips a value
    // equal to its field, so a mismatch would never be corrected.
    glDepthMask(GL_FALSE);
    applyStencilFunction(0);
    applyStencilFunction(1);
    glStencilMask(mStencilWriteMask);
}

// Throws for the first error GL reports, naming the operation the caller passes in. The error may
// come from any GL call since the last time the errors were read.
void GlStateCache::readError(const char* operation) const {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    // GL can hold several error flags and returns one per call. The rest are emptied here so that
    // they are not blamed on a later operation.
    while (glGetError() != GL_NO_ERROR) {
    }
    throw Error(std::string("GL error 0x") + toHexString(error) + " in " + operation);
}

// Switches a capability and its record together. The caller must pass the flag that belongs to the
// capability, since the flag alone decides whether GL is called.
void GlStateCache::enable(unsigned int capability, bool& applied, bool on) {
    if (applied == on) return;
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
    applied = on;
}

// --- Fixed-function state ---------------------------------------------------------------

void GlStateCache::setBlendFactors(BlendFactor source, BlendFactor destination) {
    if (source != mBlendSource || destination != mBlendDestination) {
        // One GL call sets both factors, so a change in either sends the pair.
        glBlendFunc(glFactor(source), glFactor(destination));
        mBlendSource = source;
        mBlendDestination = destination;
    }
    // Factors one and zero give the source unchanged, as 0.4 * 1 + 0.7 * 0 = 0.4, which is what GL
    // writes with blending off. The capability is therefore on only for other pairs.
    enable(GL_BLEND, mBlendOn, source != BlendFactor::ONE || destination != BlendFactor::ZERO);
}

// Mask, comparison and capability are recorded separately, so a change in one sends only that one.
// clear() reads mDepthMask to decide whether it must lift the mask, so the field has to stay true
// to GL.
void GlStateCache::setDepthTest(bool depthMask, CompareMode compare) {
    if (depthMask != mDepthMask) {
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
        mDepthMask = depthMask;
    }
    if (compare != mDepthCompare) {
        glDepthFunc(glCompare(compare));
        mDepthCompare = compare;
    }
    // Depth writes need the test on, even when it always passes.
    enable(GL_DEPTH_TEST, mDepthTestOn, depthMask || compare != CompareMode::ALWAYS);
}

void GlStateCache::setCulling(TriangleFace face) {
    if (face == mCulling) return;
    if (face == TriangleFace::NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        // Going from front to back needs only a new glCullFace; the capability is switched on just
        // when culling was off before.
        if (mCulling == TriangleFace::NONE) glEnable(GL_CULL_FACE);
        glCullFace(face == TriangleFace::FRONT  ? GL_FRONT
                   : face == TriangleFace::BACK ? GL_BACK
                                                : GL_FRONT_AND_BACK);
    }
    mCulling = face;
}

// GL takes the comparison, reference and read mask in one call, so all three are read from the
// fields. Callers store the new values before they call this.
void GlStateCache::applyStencilFunction(std::size_t face) {
    glStencilFuncSeparate(FACES[face], glCompare(mStencil[face].compare),
                          static_cast<GLint>(mStencilReference), mStencilReadMask);
}

void GlStateCache::setStencilReference(std::uint32_t reference, std::uint32_t readMask,
                                       std::uint32_t writeMask) {
    // Both faces share the reference and read mask, so a change is sent for each of them with its
    // own comparison.
    if (reference != mStencilReference || readMask != mStencilReadMask) {
        mStencilReference = reference;
        mStencilReadMask = readMask;
        applyStencilFunction(0);
        applyStencilFunction(1);
    }
    if (writeMask != mStencilWriteMask) {
        // glStencilMask sets the write mask of both faces at once.
        glStencilMask(writeMask);
        mStencilWriteMask = writeMask;
    }
}

// Updates the sides that the face covers and skips a side that already has these settings. With
// NONE no side changes.
void GlStateCache::setStencilActions(TriangleFace face, CompareMode compare, StencilAction bothPass,
                                     StencilAction depthFail, StencilAction depthPassStencilFail) {
    const StencilFace wanted{compare, bothPass, depthFail, depthPassStencilFail};
    for (std::size_t side = 0; side < 2; ++side) {
        if (!covers(face, side)) continue;
        StencilFace& applied = mStencil[side];
        if (applied == wanted) continue;
        // Noted before the assignment overwrites the old comparison. The assignment in turn comes
        // before applyStencilFunction, which reads the comparison from mStencil.
        const bool functionChanged = applied.compare != compare;
        applied = wanted;
        if (functionChanged) applyStencilFunction(side);
        // GL expects the actions in the order stencil fails, depth fails, both pass, the reverse
        // of this method's parameters.
        glStencilOpSeparate(FACES[side], glAction(depthPassStencilFail), glAction(depthFail),
                            glAction(bothPass));
    }
    // The test stays off while, on both faces, it always passes and keeps every value.
    const StencilFace idle{};
    enable(GL_STENCIL_TEST, mStencilOn, !(mStencil[0] == idle) || !(mStencil[1] == idle));
}

void GlStateCache::setScissor(double x, double y, double width, double height) {
    mScissorOn = true;
    // The rectangle is kept as given, unrounded and unclipped, so that changeTarget can fit it
    // again to a target of another size.
    mScissor = {x, y, width, height};
    applyScissor();
}

void GlStateCache::removeScissor() {
    mScissorOn = false;
    applyScissor();
}

void GlStateCache::applyScissor() {
    if (!mScissorOn) {
        // mScissorBox keeps the box GL still holds, so the same rectangle can come back later with
        // only the test switched on.
        enable(GL_SCISSOR_TEST, mScissorTestOn, false);
        return;
    }
    // Pixel i lies inside when its centre i + 0.5 does: from ceil(edge - 0.5)
    // up to, not including, ceil(far edge - 0.5); clipped to the target.
    auto edge = [](double value, std::int32_t limit) {
        // The clamp comes before the cast, so a huge or negative edge cannot overflow the integer.
        // For x = 10.4 and width = 5.2 on a target 100 wide, the edges are ceil(9.9) = 10 and
        // ceil(15.1) = 16: six pixels, 10 to 15.
        return static_cast<std::int32_t>(std::clamp(std::ceil(value - 0.5), 0.0, double(limit)));
    };
    const std::int32_t left = edge(mScissor[0], mTargetWidth);
    const std::int32_t top = edge(mScissor[1], mTargetHeight);
    // A negative size would put the far edge before the near one, and GL refuses a negative width
    // or height. The box becomes empty instead, and with the test on nothing is drawn.
    const std::int32_t right = std::max(left, edge(mScissor[0] + mScissor[2], mTargetWidth));
    const std::int32_t bottom = std::max(top, edge(mScissor[1] + mScissor[3], mTargetHeight));
    const std::array<std::int32_t, 4> box{left, top, right - left, bottom - top};
    if (box != mScissorBox) {
        glScissor(box[0], box[1], box[2], box[3]);
        mScissorBox = box;
    }
    enable(GL_SCISSOR_TEST, mScissorTestOn, true);
}

// --- Targets ---------------------------------------------------------------------------------

void GlStateCache::changeTarget(std::uint64_t serial, unsigned int framebuffer, std::int32_t width,
                                std::int32_t height) {
    // Only the draw binding changes; readPixels tracks the read binding on its own.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Compared with the previous target's size, so this must come before the new size is stored.
    if (width != mTargetWidth || height != mTargetHeight) glViewport(0, 0, width, height);
    mTargetBound = true;
    mTargetSerial = serial;
    mTargetFramebuffer = framebuffer;
    mTargetWidth = width;
    mTargetHeight = height;
    // The box is clipped to mTargetWidth and mTargetHeight, so it is worked out again once they
    // are updated.
    applyScissor();
}

void GlStateCache::checkTargetComplete() const {
    // Asks about the framebuffer now bound for drawing, so changeTarget has to come first.
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw Error("The driver cannot draw into this target");
    }
}

// Clears the chosen buffers in one glClear. That call obeys the scissor and the write masks, so
// those in the way are lifted for it and put back afterwards. Their fields stay untouched, because
// GL ends in the state they describe.
void GlStateCache::clear(bool colour, bool depth, bool stencil, const std::array<float, 4>& rgba,
                         float depthValue, std::uint32_t stencilValue) {
    GLbitfield bits = 0;
    if (colour) {
        bits |= GL_COLOR_BUFFER_BIT;
        if (rgba != mClearColour) {
            glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            mClearColour = rgba;
        }
    }
    // The whole target, whatever the scissor and the write masks say.
    const bool depthWrites = depth && !mDepthMask;
    // With a write mask of 0x0F, for example, a clear would change only the low four bits, so 0xFF
    // is set for the clear and 0x0F after it.
    const bool stencilWrites = stencil && mStencilWriteMask != 0xFF;
    if (depth) {
        bits |= GL_DEPTH_BUFFER_BIT;
        if (depthValue != mClearDepth) {
            glClearDepthf(depthValue);
            mClearDepth = depthValue;
        }
        if (depthWrites) glDepthMask(GL_TRUE);
    }
    if (stencil) {
        bits |= GL_STENCIL_BUFFER_BIT;
        if (stencilValue != mClearStencil) {
            glClearStencil(static_cast<GLint>(stencilValue));
            mClearStencil = stencilValue;
        }
        if (stencilWrites) glStencilMask(0xFF);
    }
    // Called directly and not through enable(), so that mScissorTestOn still says whether to
    // switch the test on again.
    if (mScissorTestOn) glDisable(GL_SCISSOR_TEST);
    glClear(bits);
    if (mScissorTestOn) glEnable(GL_SCISSOR_TEST);
    // depthWrites is true only when the mask was off before, so GL_FALSE is the value to restore.
    if (depthWrites) glDepthMask(GL_FALSE);
    if (stencilWrites) glStencilMask(mStencilWriteMask);
}

// The framebuffer stays bound for reading, which spares the bind when the same one is read again.
void GlStateCache::readPixels(unsigned int framebuffer, std::int32_t width, std::int32_t height,
                              std::uint8_t* rgba) {
    if (framebuffer != mReadFramebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        mReadFramebuffer = framebuffer;
    }
    // Writes width * height * 4 bytes without row padding, 24 for a 3 by 2 area, and the caller's
    // memory must hold them. Rows come in GL's order, from row 0 up.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// --- Draws -----------------------------------------------------------------------------------

void GlStateCache::changeProgram(GlProgram& program) {
    glUseProgram(program.glProgram());
    // Only the address is kept; the cache does not own the program.
    mProgram = &program;
}

// Uniform values live in the program, so the versions are kept there too: two programs using the
// same constants each receive them once. The program must be in use, since glUniform4fv writes to
// the current one. Each array has to hold four floats for every constant the program uses.
void GlStateCache::uploadConstants(GlProgram& program, const float* vertex,
                                   std::uint64_t vertexVersion, const float* fragment,
                                   std::uint64_t fragmentVersion) {
    // A program starts at version 0, so a caller's version 0 counts as already uploaded.
    if (program.vertexConstants() > 0 && program.uploadedVertexVersion != vertexVersion) {
        glUniform4fv(program.vertexConstantsLocation(),
                     static_cast<GLsizei>(program.vertexConstants()), vertex);
        program.uploadedVertexVersion = vertexVersion;
    }
    if (program.fragmentConstants() > 0 && program.uploadedFragmentVersion != fragmentVersion) {
        glUniform4fv(program.fragmentConstantsLocation(),
                     static_cast<GLsizei>(program.fragmentConstants()), fragment);
        program.uploadedFragmentVersion = fragmentVersion;
    }
}

void GlStateCache::changeAttribute(std::uint32_t index, std::uint64_t serial, unsigned int buffer,
                                   std::int32_t components, std::int32_t offset,
                                   std::int32_t stride) {
    // The stride is not part of the comparison below, so it must stay the same for a given serial.
    // Serials are compared instead of GL names because GL may give a deleted buffer's name to a
    // new one.
    Attribute& applied = mAttributes[index];
    if (!applied.enabled) {
        glEnableVertexAttribArray(index);
        applied.enabled = true;
    }
    if (applied.serial == serial && applied.offset == offset && applied.components == components) {
        return;
    }
    // glVertexAttribPointer takes the buffer from the current array binding, so the bind comes
    // first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Offset and stride count 32-bit values, while GL wants bytes: offset 3 and stride 5 become 12
    // and 20.
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride * 4,
                          reinterpret_cast<const void*>(std::uintptr_t(offset) * 4));
    applied.serial = serial;
    applied.offset = offset;
    applied.components = components;
}

void GlStateCache::switchAttributeOff(std::uint32_t index) {
    glDisableVertexAttribArray(index);
    // The rest of the record stays, since GL keeps the pointer of a disabled attribute. Using the
    // same buffer and layout again only needs the enable.
    mAttributes[index].enabled = false;
}

// Takes the GL_TEXTURE0-based name of the unit, not its index.
void GlStateCache::activateUnit(unsigned int unit) {
    if (mActiveUnit == unit) return;
    glActiveTexture(unit);
    mActiveUnit = unit;
}

void GlStateCache::changeTexture(std::uint32_t unit, std::uint64_t serial, unsigned int texture,
                                 const ShaderTranslator::SamplerBinding& options) {
    Unit& applied = mUnits[unit];
    if (applied.serial != serial) {
        // glBindTexture acts on the active unit, so the unit is selected first, and only when
        // there is a texture to bind.
        activateUnit(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        applied.serial = serial;
    }
    const unsigned int sampler = samplerObject(options);
    if (applied.sampler != sampler) {
        // glBindSampler takes the plain unit index and ignores the active unit. The sampler object
        // overrides the texture's own filter and wrap settings, so one texture can be sampled
        // differently on two units.
        glBindSampler(unit, sampler);
        applied.sampler = sampler;
    }
}

unsigned int GlStateCache::samplerObject(const ShaderTranslator::SamplerBinding& options) {
    const bool linear = options.filter != ShaderFormat::FILTER_NEAREST;
    // A reference into the table, where 0 means not made yet. glGenSamplers writes the new name
    // straight into its slot, and later draws with the same configuration reuse it.
    unsigned int& sampler = mSamplerObjects[samplerConfig(options)];
    if (sampler != 0) return sampler;
    glGenSamplers(1, &sampler);
    // Rows follow options.mipmap, which must be 0 to 2, and columns tell nearest from linear.
    // Mipmap 1 with a linear filter gives GL_LINEAR_MIPMAP_NEAREST.
    static const GLenum MIN_FILTERS[3][2] = {
        {GL_NEAREST, GL_LINEAR},
        {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
        {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    };
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(MIN_FILTERS[options.mipmap][linear ? 1 : 0]));
    // Magnification never uses mipmaps, so the mipmap option has no part in it.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    // Each axis repeats only for the wrap modes named here and clamps for the others.
    // WRAP_REPEAT_U_CLAMP_V, for example, repeats along S and clamps along T.
    const bool repeatU = options.wrap == ShaderFormat::WRAP_REPEAT ||
                         options.wrap == ShaderFormat::WRAP_REPEAT_U_CLAMP_V;
    const bool repeatV = options.wrap == ShaderFormat::WRAP_REPEAT ||
                         options.wrap == ShaderFormat::WRAP_CLAMP_U_REPEAT_V;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, repeatU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, repeatV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return sampler;
}

void GlStateCache::drawTriangles(std::uint64_t indexSerial, unsigned int indexBuffer,
                                 std::int32_t firstIndex, std::int32_t count) {
    // The index buffer binding belongs to the bound vertex array, so this record holds only while
    // the array made in the constructor stays bound.
    if (mIndexSerial != indexSerial) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        mIndexSerial = indexSerial;
    }
    // The count is in indices, 6 for two triangles. Indices are 32 bits wide, so a first index of
    // 6 starts at byte 24.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::uintptr_t(firstIndex) * 4));
}

// --- Uploads -----------------------------------------------------------------------------------

void GlStateCache::bindTextureForUpload(unsigned int texture) {
    // The bind is neither compared nor recorded. It leaves the records in mUnits true as long as
    // draws do not use this unit, and the next changeTexture that binds selects its own unit
    // again.
    activateUnit(UPLOAD_UNIT);
    glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace velmora::native::display3D::detail
