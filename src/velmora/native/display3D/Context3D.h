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
//
// Names (blend factors, compare modes, formats, ...) are taken as
// std::string_view, parsed once per call against the name classes'
// tables (Context3DBlendFactor, ...) and stored as enums, so a call
// allocates nothing, whatever the length of the name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/native/Function.h"
#include "velmora/native/Object.h"
#include "velmora/native/display3D/Context3DBlendFactor.h"
#include "velmora/native/display3D/Context3DCounters.h"
#include "velmora/native/display3D/Context3DProfile.h"
#include "velmora/native/display3D/Context3DVertexBufferFormat.h"
#include "velmora/native/display3D/ShaderFormat.h"

namespace velmora::native::display {
class BitmapData;
}
namespace velmora::native::geom {
class Matrix3D;
class Rectangle;
}  // namespace velmora::native::geom

namespace velmora::native::display3D {

namespace detail {
class BackBuffer;
struct BindingChecks;
class ContextCore;
class ContextLink;
class GpuDevice;
}  // namespace detail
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
    static std::shared_ptr<Context3D> create(std::string_view profile,
                                             Driver driver = Driver::ACTUAL);
    ~Context3D() override;

    std::string qualifiedClassName() const override { return "native.display3D::Context3D"; }

    // "Disposed" after dispose or a device loss; otherwise "OpenGL ES
    // Software (<renderer>)" or "OpenGL ES Hardware (<renderer>)".
    std::string driverInfo() const;
    // Whether driverInfo reads "Disposed", without building the text.
    bool isDisposed() const;
    const std::string& profile() const { return mProfileName; }
    // While on, a GL error after an operation raises native::Error.
    bool enableErrorChecking() const;
    void setEnableErrorChecking(bool value);
    // The largest texture side of this context's profile.
    std::int32_t maxTextureSize() const { return mMaxTextureSize; }

    // What the context has done since its creation, and since the last
    // present (see Context3DCounters).
    const Context3DCounters& counters() const;
    const Context3DCounters& frameCounters() const;

    // --- Back buffer and frames ---------------------------------------------------
    // The back buffer: width x height pixels (1 to maxTextureSize), with a
    // depth and stencil buffer when asked. Anti-aliasing is accepted and
    // treated as 0; wantsBestResolution has no effect (one pixel per point).
    // The new back buffer is transparent black.
    void configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
                             bool enableDepthAndStencil, bool wantsBestResolution);
    // configureBackBuffer as a function value, as code that asks the host for
    // its parameter count takes it: it declares five parameters, or four on a
    // host without the best-resolution parameter (HostFeatures), where a call
    // configures without best resolution.
    Function backBufferOperation();
    // Fills the whole current target, whatever the scissor rectangle and the
    // depth and stencil write masks: colour (channels clamped to 0..1) when
    // mask bit 1 is set, depth when bit 2 is, stencil when bit 4 is.
    void clear(double red = 0, double green = 0, double blue = 0, double alpha = 1,
               double depth = 1, std::uint32_t stencil = 0, std::uint32_t mask = 0xFFFFFFFF);
    // Hands the back buffer to the presenter, if one is set, and starts the
    // frame counters again.
    void present();
    void setPresenter(Presenter presenter) {
        mPresenter = std::move(presenter);
        ++mPresenterGeneration;
    }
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
    void setBlendFactors(std::string_view sourceFactor, std::string_view destinationFactor);
    // The same with the factors already parsed.
    void setBlendFactors(BlendFactor source, BlendFactor destination);
    void setDepthTest(bool depthMask, std::string_view passCompareMode);
    void setCulling(std::string_view triangleFaceToCull);
    // Pixels are drawn where they lie inside the rectangle of the current
    // target (in its pixels, fractions allowed): pixel column i is inside when
    // x <= i + 0.5 < x + width, rows likewise. Null removes the limit. The
    // rectangle stays in force across target changes.
    void setScissorRectangle(const std::shared_ptr<geom::Rectangle>& rectangle);
    void setStencilReferenceValue(std::uint32_t referenceValue, std::uint32_t readMask = 255,
                                  std::uint32_t writeMask = 255);
    void setStencilActions(std::string_view triangleFace = "frontAndBack",
                           std::string_view compareMode = "always",
                           std::string_view actionOnBothPass = "keep",
                           std::string_view actionOnDepthFail = "keep",
                           std::string_view actionOnDepthPassStencilFail = "keep");

    // --- Programs and constants -------------------------------------------------------
    std::shared_ptr<Program3D> createProgram();
    // Null unsets the program.
    void setProgram(const std::shared_ptr<Program3D>& program);
    // programType "vertex" (vc0..vc127) or "fragment" (fc0..fc27). numRegisters
    // -1 takes as many whole registers as the vector holds.
    void setProgramConstantsFromVector(std::string_view programType, std::int32_t firstRegister,
                                       const std::vector<double>& data,
                                       std::int32_t numRegisters = -1);
    // Four registers: column i of the matrix in register first + i, or row i
    // when transposed.
    void setProgramConstantsFromMatrix(std::string_view programType, std::int32_t firstRegister,
                                       const std::shared_ptr<geom::Matrix3D>& matrix,
                                       bool transposedMatrix = false);

    // --- Buffers and drawing ------------------------------------------------------------
    std::shared_ptr<VertexBuffer3D> createVertexBuffer(std::int32_t numVertices,
                                                       std::int32_t data32PerVertex,
                                                       std::string_view bufferUsage = "staticDraw");
    std::shared_ptr<IndexBuffer3D> createIndexBuffer(std::int32_t numIndices,
                                                     std::string_view bufferUsage = "staticDraw");
    // Attribute va<index> reads the buffer from bufferOffset (in 32-bit values)
    // of each vertex. A null buffer unbinds.
    void setVertexBufferAt(std::int32_t index, const std::shared_ptr<VertexBuffer3D>& buffer,
                           std::int32_t bufferOffset = 0, std::string_view format = "float4");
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
                                                     std::string_view format,
                                                     bool optimizeForRenderToTexture,
                                                     std::int32_t streamingLevels = 0);
    // A texture of any size from 1 to maxTextureSize, format "bgra".
    std::shared_ptr<textures::RectangleTexture> createRectangleTexture(
        std::int32_t width, std::int32_t height, std::string_view format,
        bool optimizeForRenderToTexture);
    // Draws and clears go into level 0 of the texture until the next target
    // change. enableDepthAndStencil gives the texture a depth and stencil
    // buffer of its own; antiAlias is treated as 0; surfaceSelector and
    // colorOutputIndex must be 0.
    void setRenderToTexture(const std::shared_ptr<textures::TextureBase>& texture,
                            bool enableDepthAndStencil = false, std::int32_t antiAlias = 0,
                            std::int32_t surfaceSelector = 0, std::int32_t colorOutputIndex = 0);
    void setRenderToBackBuffer();

    // --- For tests --------------------------------------------------------------------------
    // One accepted back-buffer configuration: its values and how many
    // arguments the call passed (4 without wantsBestResolution).
    struct BackBufferCall {
        std::int32_t width;
        std::int32_t height;
        std::int32_t antiAlias;
        bool enableDepthAndStencil;
        bool wantsBestResolution;
        int arguments;
        bool operator==(const BackBufferCall&) const = default;
    };
    // The back-buffer configurations so far, oldest first.
    const std::vector<BackBufferCall>& backBufferCalls() const { return mBackBufferCalls; }

private:
    Context3D(std::shared_ptr<detail::GpuDevice> device, Profile profile, Driver driver);

    // This context not disposed; calls that only store state need no more.
    detail::ContextCore& usable();
    // This context usable and its device current, for calls that reach GL.
    detail::ContextCore& prepare();
    // A link for a new resource of this context.
    detail::ContextLink newLink();
    // Makes the current target (checked) GL's target of draws and clears.
    void bindTarget(detail::ContextCore& core);
    void releaseGl();

    struct Attribute {
        std::shared_ptr<VertexBuffer3D> buffer;
        std::int32_t offset = 0;
        VertexBufferFormat format = VertexBufferFormat::FLOAT_4;
    };

    std::shared_ptr<detail::ContextCore> mCore;
    Profile mProfile;
    std::string mProfileName;
    Driver mDriver;
    std::int32_t mMaxTextureSize;
    bool mDisposed = false;
    Presenter mPresenter;
    // Changes with each setPresenter: present keeps a presenter that replaced itself replaced.
    std::uint64_t mPresenterGeneration = 0;
    std::function<void()> mRecreate;
    std::unique_ptr<detail::BackBuffer> mBackBuffer;

    // Null: the back buffer.
    std::shared_ptr<textures::TextureBase> mTarget;
    std::shared_ptr<Program3D> mProgram;
    std::array<float, ShaderFormat::VERTEX_CONSTANTS * 4> mVertexConstants{};
    std::array<float, ShaderFormat::FRAGMENT_CONSTANTS * 4> mFragmentConstants{};
    std::uint64_t mVertexVersion = 1;
    std::uint64_t mFragmentVersion = 1;

    // The bindings.
    std::array<Attribute, ShaderFormat::ATTRIBUTES> mAttributes;
    std::array<std::shared_ptr<textures::TextureBase>, ShaderFormat::SAMPLERS> mTextures;
    // What the draw checks read of the bindings.
    std::unique_ptr<detail::BindingChecks> mChecks;

    std::vector<std::uint8_t> mFrame;
    std::vector<BackBufferCall> mBackBufferCalls;
};

}  // namespace velmora::native::display3D
