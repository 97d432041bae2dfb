// The GL state of one GPU context, as last applied: program, constants,
// attributes, index buffer, texture units and sampler objects, blend, depth,
// stencil, culling, scissor, and the framebuffer drawn into. Every change
// goes through here, and a call that would set what GL holds already makes
// no GL call. Made and used while the context's device is current; its GL
// objects go with the GL context.
//
//   GlStateCache gl(device);                          // the starting state
//   gl.setBlendFactors(BlendFactor::ONE, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
//   gl.bindTarget(0, framebuffer, 64, 64);
//   gl.useProgram(program);
//   gl.drawTriangles(indexSerial, indexBuffer, 0, 6);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "velmora/native/display3D/Context3DBlendFactor.h"
#include "velmora/native/display3D/Context3DCompareMode.h"
#include "velmora/native/display3D/Context3DStencilAction.h"
#include "velmora/native/display3D/Context3DTriangleFace.h"
#include "velmora/native/display3D/ShaderFormat.h"
#include "velmora/native/display3D/detail/ShaderTranslator.h"

namespace velmora::native::display3D::detail {

class GlProgram;
class GpuDevice;

class GlStateCache {
public:
    // Makes the device current and gives its GL context a vertex array and
    // the starting state, which draws every triangle in order (blend one,
    // zero; depth "always" without writes; no culling; stencil "always"
    // keeping every value, reference 0, masks 255; no scissor).
    explicit GlStateCache(GpuDevice& device);
    GlStateCache(const GlStateCache&) = delete;
    GlStateCache& operator=(const GlStateCache&) = delete;

    // For tests: while `log` is set, the name of every GL call that the
    // caches of this thread make is appended to it; nullptr stops it.
    static void setCallLog(std::vector<const char*>* log);

    // While on, checkError turns a GL error into native::Error.
    bool errorChecking() const { return mErrorChecking; }
    void setErrorChecking(bool value) { mErrorChecking = value; }
    void checkError(const char* operation) const {
        if (mErrorChecking) readError(operation);
    }

    // --- Fixed-function state -------------------------------------------------------
    // Tests that cannot change a pixel stay switched off in GL, which spares
    // a software renderer their per-pixel work.
    void setBlendFactors(BlendFactor source, BlendFactor destination);
    void setDepthTest(bool depthMask, CompareMode compare);
    void setCulling(TriangleFace face);
    void setStencilReference(std::uint32_t reference, std::uint32_t readMask,
                             std::uint32_t writeMask);
    void setStencilActions(TriangleFace face, CompareMode compare, StencilAction bothPass,
                           StencilAction depthFail, StencilAction depthPassStencilFail);
    // A rectangle in pixels of the target (fractions allowed), applied to
    // each target's size; column i is inside when x <= i + 0.5 < x + width.
    void setScissor(double x, double y, double width, double height);
    void removeScissor();

    // --- Targets --------------------------------------------------------------------
    // Draws and clears go into the framebuffer, of width x height pixels;
    // `serial` tells framebuffers apart whose GL names were reused (0: the
    // back buffer, otherwise the texture's serial).
    void bindTarget(std::uint64_t serial, unsigned int framebuffer, std::int32_t width,
                    std::int32_t height) {
        if (mTargetBound && serial == mTargetSerial && framebuffer == mTargetFramebuffer &&
            width == mTargetWidth && height == mTargetHeight) {
            return;
        }
        changeTarget(serial, framebuffer, width, height);
    }
    // native::Error when the driver cannot draw into the bound target.
    void checkTargetComplete() const;
    // Fills the whole target, whatever the scissor and the write masks.
    void clear(bool colour, bool depth, bool stencil, const std::array<float, 4>& rgba,
               float depthValue, std::uint32_t stencilValue);
    // The top-left width x height pixels of the framebuffer, RGBA, row 0 first.
    void readPixels(unsigned int framebuffer, std::int32_t width, std::int32_t height,
                    std::uint8_t* rgba);

    // --- Draws -------------------------------------------------------------------------
    void useProgram(GlProgram& program) {
        if (mProgram != &program) changeProgram(program);
    }
    // A program was made current behind the cache's back (linking does it).
    void forgetProgram() { mProgram = nullptr; }
    // The constant files, when the program has not seen these versions yet.
    void uploadConstants(GlProgram& program, const float* vertex, std::uint64_t vertexVersion,
                         const float* fragment, std::uint64_t fragmentVersion);
    // Attribute `index` reads `components` floats at `offset` (in floats) of
    // each vertex of `stride` floats of the buffer.
    void enableAttribute(std::uint32_t index, std::uint64_t serial, unsigned int buffer,
                         std::int32_t components, std::int32_t offset, std::int32_t stride) {
        // A buffer's stride never changes, so its serial stands for it.
        const Attribute& applied = mAttributes[index];
        if (applied.enabled && applied.serial == serial && applied.offset == offset &&
            applied.components == components) {
            return;
        }
        changeAttribute(index, serial, buffer, components, offset, stride);
    }
    void disableAttribute(std::uint32_t index) {
        if (mAttributes[index].enabled) switchAttributeOff(index);
    }
    // Texture unit `unit` samples the texture with the options.
    void bindTexture(std::uint32_t unit, std::uint64_t serial, unsigned int texture,
                     const ShaderTranslator::SamplerBinding& options) {
        const Unit& applied = mUnits[unit];
        const unsigned int sampler = mSamplerObjects[samplerConfig(options)];
        if (applied.serial == serial && sampler != 0 && applied.sampler == sampler) return;
        changeTexture(unit, serial, texture, options);
    }
    void drawTriangles(std::uint64_t indexSerial, unsigned int indexBuffer, std::int32_t firstIndex,
                       std::int32_t count);

    // --- Uploads -----------------------------------------------------------------------
    // Binds the texture on a unit of its own, away from the units that draws use.
    void bindTextureForUpload(unsigned int texture);

private:
    struct StencilFace {
        CompareMode compare = CompareMode::ALWAYS;
        StencilAction bothPass = StencilAction::KEEP;
        StencilAction depthFail = StencilAction::KEEP;
        StencilAction depthPassStencilFail = StencilAction::KEEP;
        bool operator==(const StencilFace&) const = default;
    };
    struct Attribute {
        bool enabled = false;
        std::uint64_t serial = 0;
        std::int32_t components = 0;
        std::int32_t offset = 0;
    };
    struct Unit {
        std::uint64_t serial = 0;
        unsigned int sampler = 0;
    };
    static constexpr std::size_t UNITS = ShaderTranslator::MAX_SAMPLER_BINDINGS;
    static constexpr std::size_t SAMPLER_CONFIGS = 4 * 3 * 2;

    // Anisotropic filters sample linearly.
    static std::size_t samplerConfig(const ShaderTranslator::SamplerBinding& options) {
        const bool linear = options.filter != ShaderFormat::FILTER_NEAREST;
        return (options.wrap * 3 + options.mipmap) * 2 + (linear ? 1 : 0);
    }
    void readError(const char* operation) const;
    void changeTarget(std::uint64_t serial, unsigned int framebuffer, std::int32_t width,
                      std::int32_t height);
    void changeProgram(GlProgram& program);
    void changeAttribute(std::uint32_t index, std::uint64_t serial, unsigned int buffer,
                         std::int32_t components, std::int32_t offset, std::int32_t stride);
    void switchAttributeOff(std::uint32_t index);
    void changeTexture(std::uint32_t unit, std::uint64_t serial, unsigned int texture,
                       const ShaderTranslator::SamplerBinding& options);
    void enable(unsigned int capability, bool& applied, bool on);
    void applyStencilFunction(std::size_t face);
    void applyScissor();
    void activateUnit(unsigned int unit);
    unsigned int samplerObject(const ShaderTranslator::SamplerBinding& options);

    bool mErrorChecking = false;

    BlendFactor mBlendSource = BlendFactor::ONE;
    BlendFactor mBlendDestination = BlendFactor::ZERO;
    bool mBlendOn = false;
    bool mDepthMask = false;
    CompareMode mDepthCompare = CompareMode::ALWAYS;
    bool mDepthTestOn = false;
    TriangleFace mCulling = TriangleFace::NONE;
    // Front, back.
    std::array<StencilFace, 2> mStencil{};
    std::uint32_t mStencilReference = 0;
    std::uint32_t mStencilReadMask = 255;
    std::uint32_t mStencilWriteMask = 255;
    bool mStencilOn = false;

    bool mScissorOn = false;
    std::array<double, 4> mScissor{};
    // The scissor box applied to GL: left, top, width, height; none at first.
    bool mScissorTestOn = false;
    std::array<std::int32_t, 4> mScissorBox{-1, -1, -1, -1};

    std::uint64_t mTargetSerial = 0;
    unsigned int mTargetFramebuffer = 0;
    std::int32_t mTargetWidth = 0;
    std::int32_t mTargetHeight = 0;
    bool mTargetBound = false;
    unsigned int mReadFramebuffer = 0;
    std::array<float, 4> mClearColour{};
    float mClearDepth = 1;
    std::uint32_t mClearStencil = 0;

    unsigned int mVertexArray = 0;
    GlProgram* mProgram = nullptr;
    std::array<Attribute, ShaderFormat::ATTRIBUTES> mAttributes{};
    std::uint64_t mIndexSerial = 0;
    std::array<Unit, UNITS> mUnits{};
    unsigned int mActiveUnit = 0;
    std::array<unsigned int, SAMPLER_CONFIGS> mSamplerObjects{};
};

}  // namespace velmora::native::display3D::detail
