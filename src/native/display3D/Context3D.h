// The GPU context: draws triangles with shader programs into an offscreen
// back buffer or into textures, on a headless OpenGL ES 3 context of its own.
// A GPU layer (native::display::Stage3D) hands contexts out; tests and
// benchmarks may create one directly.
//
//   auto context = native::display3D::Context3D::create("baseline");
//   context->configureBackBuffer(64, 64, 0, true, false);
//   context->clear(0, 0, 0, 1);
//   context->setProgram(program);
//   context->setVertexBufferAt(0, vertices, 0, "float2");
//   context->drawTriangles(indices, 0, 2);
//   context->drawToBitmapData(bitmap);   // or present()
//
// Orientation: row 0 of every target, texture, scissor rectangle and
// read-back is the top; clip-space y = +1 is the top row; clip z from 0 to w
// is visible. A misuse raises a native::Error subclass before any GL call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "native/Object.h"
#include "native/display3D/ShaderFormat.h"

namespace native::display {
class BitmapData;
}
namespace native::geom {
class Matrix3D;
class Rectangle;
}  // namespace native::geom

namespace native::display3D {

class GpuDevice;
class GlProgram;
class IndexBuffer3D;
class Program3D;
class VertexBuffer3D;
namespace textures {
class RectangleTexture;
class Texture;
class TextureBase;
}  // namespace textures

class Context3D : public Object {
public:
    // What driverInfo reports about the renderer: the truth, or a software or
    // hardware renderer for tests of the framework's negotiation.
    enum class Driver { ACTUAL, SOFTWARE, HARDWARE };

    // Receives each presented frame: width * height * 4 bytes of RGBA (colours
    // as drawn, that is multiplied by alpha), rows from the top. The bytes are
    // valid during the call only.
    using Presenter = std::function<void(std::span<const std::uint8_t> rgba, std::int32_t width,
                                         std::int32_t height)>;

    // A new context with its own GL context. ArgumentError for an unknown
    // profile; native::Error (id 3702) when no GPU context can be had.
    static std::shared_ptr<Context3D> create(const std::string& profile,
                                             Driver driver = Driver::ACTUAL);
    ~Context3D() override;

    std::string qualifiedClassName() const override { return "native.display3D::Context3D"; }

    // "Disposed" after dispose or a device loss; otherwise "OpenGL ES
    // Software (<renderer>)" or "OpenGL ES Hardware (<renderer>)".
    std::string driverInfo() const;
    const std::string& profile() const { return mProfile; }
    // While on, a GL error after an operation raises native::Error.
    bool enableErrorChecking() const { return mErrorChecking; }
    void setEnableErrorChecking(bool value) { mErrorChecking = value; }
    // The largest texture side of this context's profile.
    std::int32_t maxTextureSize() const { return mMaxTextureSize; }

    // --- Back buffer and frames ---------------------------------------------------
    // The back buffer: width x height pixels (1 to maxTextureSize), with a
    // depth and stencil buffer when asked. Anti-aliasing is accepted and
    // treated as 0; wantsBestResolution has no effect (one pixel per point).
    // The new back buffer is transparent black.
    void configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
                             bool enableDepthAndStencil, bool wantsBestResolution);
    // Fills the whole current target, whatever the scissor rectangle and the
    // depth and stencil write masks: colour (channels clamped to 0..1) when
    // mask bit 1 is set, depth when bit 2 is, stencil when bit 4 is.
    void clear(double red = 0, double green = 0, double blue = 0, double alpha = 1,
               double depth = 1, std::uint32_t stencil = 0, std::uint32_t mask = 0xFFFFFFFF);
    // Hands the back buffer to the presenter, if one is set.
    void present();
    void setPresenter(Presenter presenter) { mPresenter = std::move(presenter); }
    // Copies the back buffer into the bitmap: the region where both overlap,
    // from the top-left corner. A transparent bitmap gets the colours divided
    // by alpha again; an opaque one gets them as drawn, alpha 0xFF.
    void drawToBitmapData(const std::shared_ptr<display::BitmapData>& destination);
    // Releases the context and all its GPU resources; driverInfo reads
    // "Disposed" and every later use raises an error. With recreate, the GPU
    // layer that made the context hands out a new one later.
    void dispose(bool recreate = true);
    // Called by dispose(true); the GPU layer sets it.
    void setRecreateHandler(std::function<void()> handler) { mRecreate = std::move(handler); }

    // --- Fixed-function state -------------------------------------------------------
    void setBlendFactors(const std::string& sourceFactor, const std::string& destinationFactor);
    void setDepthTest(bool depthMask, const std::string& passCompareMode);
    void setCulling(const std::string& triangleFaceToCull);
    // Pixels are drawn where they lie inside the rectangle of the current
    // target (in its pixels, fractions allowed): pixel column i is inside when
    // x <= i + 0.5 < x + width, rows likewise. Null removes the limit. The
    // rectangle stays in force across target changes.
    void setScissorRectangle(const std::shared_ptr<geom::Rectangle>& rectangle);
    void setStencilReferenceValue(std::uint32_t referenceValue, std::uint32_t readMask = 255,
                                  std::uint32_t writeMask = 255);
    void setStencilActions(const std::string& triangleFace = "frontAndBack",
                           const std::string& compareMode = "always",
                           const std::string& actionOnBothPass = "keep",
                           const std::string& actionOnDepthFail = "keep",
                           const std::string& actionOnDepthPassStencilFail = "keep");

    // --- Programs and constants -------------------------------------------------------
    std::shared_ptr<Program3D> createProgram();
    // Null unsets the program.
    void setProgram(const std::shared_ptr<Program3D>& program);
    // programType "vertex" (vc0..vc127) or "fragment" (fc0..fc27). numRegisters
    // -1 takes as many whole registers as the vector holds.
    void setProgramConstantsFromVector(const std::string& programType, std::int32_t firstRegister,
                                       const std::vector<double>& data,
                                       std::int32_t numRegisters = -1);
    // Four registers: column i of the matrix in register first + i, or row i
    // when transposed.
    void setProgramConstantsFromMatrix(const std::string& programType, std::int32_t firstRegister,
                                       const std::shared_ptr<geom::Matrix3D>& matrix,
                                       bool transposedMatrix = false);

    // --- Buffers and drawing ------------------------------------------------------------
    std::shared_ptr<VertexBuffer3D> createVertexBuffer(
        std::int32_t numVertices, std::int32_t data32PerVertex,
        const std::string& bufferUsage = "staticDraw");
    std::shared_ptr<IndexBuffer3D> createIndexBuffer(std::int32_t numIndices,
                                                     const std::string& bufferUsage = "staticDraw");
    // Attribute va<index> reads the buffer from bufferOffset (in 32-bit values)
    // of each vertex. A null buffer unbinds.
    void setVertexBufferAt(std::int32_t index, const std::shared_ptr<VertexBuffer3D>& buffer,
                           std::int32_t bufferOffset = 0, const std::string& format = "float4");
    // Sampler fs<sampler> reads the texture; null unbinds.
    void setTextureAt(std::int32_t sampler, const std::shared_ptr<textures::TextureBase>& texture);
    // Draws numTriangles triangles (-1: all from firstIndex on) of the index
    // buffer with the current program and state.
    void drawTriangles(const std::shared_ptr<IndexBuffer3D>& indexBuffer,
                       std::int32_t firstIndex = 0, std::int32_t numTriangles = -1);

    // --- Textures and targets -------------------------------------------------------------
    // A power-of-two texture, sides 1 to maxTextureSize, of format "bgra",
    // "compressed" or "compressedAlpha".
    std::shared_ptr<textures::Texture> createTexture(std::int32_t width, std::int32_t height,
                                                     const std::string& format,
                                                     bool optimizeForRenderToTexture,
                                                     std::int32_t streamingLevels = 0);
    // A texture of any size from 1 to maxTextureSize, format "bgra".
    std::shared_ptr<textures::RectangleTexture> createRectangleTexture(
        std::int32_t width, std::int32_t height, const std::string& format,
        bool optimizeForRenderToTexture);
    // Draws and clears go into level 0 of the texture until the next target
    // change. enableDepthAndStencil gives the texture a depth and stencil
    // buffer of its own; antiAlias is treated as 0; surfaceSelector and
    // colorOutputIndex must be 0.
    void setRenderToTexture(const std::shared_ptr<textures::TextureBase>& texture,
                            bool enableDepthAndStencil = false, std::int32_t antiAlias = 0,
                            std::int32_t surfaceSelector = 0, std::int32_t colorOutputIndex = 0);
    void setRenderToBackBuffer();

private:
    friend class IndexBuffer3D;
    friend class Program3D;
    friend class VertexBuffer3D;
    friend class textures::TextureBase;
    friend class textures::Texture;

    Context3D(std::shared_ptr<GpuDevice> device, std::string profile, Driver driver);

    // For resources: this context usable and current.
    void prepare();
    void checkGlError(const char* operation) const;
    float* scratchFloats(std::size_t count);
    std::uint8_t* scratchBytes(std::size_t count);
    void bindTextureForUpload(unsigned int glTexture);
    void activateUnit(unsigned int unit);
    std::shared_ptr<GlProgram> linkProgram(std::span<const std::uint8_t> vertex,
                                           std::span<const std::uint8_t> fragment);

    // The current target exists; GL draws into it.
    void checkTarget(const char* operation);
    std::int32_t targetWidth() const;
    std::int32_t targetHeight() const;
    void applyScissor();
    void applyStencilFunctions();
    void enable(unsigned int capability, bool on);
    void applyConstants(GlProgram& program);
    void applyAttributes(const GlProgram& program);
    void applyTextures(const GlProgram& program);
    unsigned int samplerObject(std::uint32_t wrap, std::uint32_t mipmap, std::uint32_t filter);
    void releaseGl();

    struct Attribute {
        std::shared_ptr<VertexBuffer3D> buffer;
        std::int32_t offset = 0;
        std::int32_t size = 0;
    };
    struct AppliedAttribute {
        bool enabled = false;
        std::uint64_t serial = 0;
        std::int32_t offset = 0;
        std::int32_t size = 0;
    };
    struct AppliedUnit {
        std::uint64_t serial = 0;
        unsigned int sampler = 0;
    };
    static constexpr std::size_t UNITS = 16;
    static constexpr std::size_t SAMPLER_CONFIGS = 4 * 3 * 2;

    std::shared_ptr<GpuDevice> mDevice;
    std::string mProfile;
    Driver mDriver;
    std::int32_t mMaxTextureSize;
    bool mDisposed = false;
    bool mErrorChecking = false;
    Presenter mPresenter;
    std::function<void()> mRecreate;

    unsigned int mVertexArray = 0;
    unsigned int mBackFramebuffer = 0;
    unsigned int mBackColor = 0;
    unsigned int mBackDepthStencil = 0;
    std::int32_t mBackWidth = 0;
    std::int32_t mBackHeight = 0;

    // Null: the back buffer.
    std::shared_ptr<textures::TextureBase> mTarget;
    // The target changed since GL last bound it.
    bool mTargetDirty = true;

    bool mScissorOn = false;
    std::array<double, 4> mScissor{};

    // Compare functions of front and back faces, and the shared reference and masks.
    std::array<unsigned int, 2> mStencilCompare{};
    // Per face: compare "always" and every action "keep", so the test changes nothing.
    std::array<bool, 2> mStencilIdle{true, true};
    std::uint32_t mStencilReference = 0;
    std::uint32_t mStencilReadMask = 255;
    std::uint32_t mStencilWriteMask = 255;
    bool mDepthMask = false;

    std::shared_ptr<Program3D> mProgram;
    GlProgram* mAppliedProgram = nullptr;
    std::array<float, ShaderFormat::VERTEX_CONSTANTS * 4> mVertexConstants{};
    std::array<float, ShaderFormat::FRAGMENT_CONSTANTS * 4> mFragmentConstants{};
    std::uint64_t mVertexVersion = 1;
    std::uint64_t mFragmentVersion = 1;
    std::unordered_map<std::string, std::shared_ptr<GlProgram>> mPrograms;

    std::array<Attribute, ShaderFormat::ATTRIBUTES> mAttributes;
    std::array<AppliedAttribute, ShaderFormat::ATTRIBUTES> mAppliedAttributes;
    std::uint64_t mAppliedIndexSerial = 0;
    std::array<std::shared_ptr<textures::TextureBase>, ShaderFormat::SAMPLERS> mTextures;
    std::array<AppliedUnit, UNITS> mAppliedUnits;
    unsigned int mActiveUnit = 0;
    std::array<unsigned int, SAMPLER_CONFIGS> mSamplerObjects{};

    std::vector<float> mFloatScratch;
    std::vector<std::uint8_t> mByteScratch;
    std::vector<std::uint8_t> mFrame;
    std::string mKeyScratch;
};

}  // namespace native::display3D
