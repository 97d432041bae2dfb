/*
 * Checks and records rendering state, then turns it into GL work through a shared core that owns
 * the device and the state cache. Programs, constants, buffers, textures and the render target are
 * only remembered when set; drawTriangles() validates them together and binds them, while blend,
 * depth, culling, scissor and stencil settings go to the cache at once. Calls that need GL enter
 * through prepare(), which makes the context current, and the others through usable(), which only
 * refuses a disposed context. A back buffer must be configured before present() or
 * drawToBitmapData(). Disposal releases the device first and then drops what was bound.
 */
#include "velmora/native/display3D/Context3D.h"

#include <algorithm>

#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3DBlendFactor.h"
#include "velmora/native/display3D/Context3DBufferUsage.h"
#include "velmora/native/display3D/Context3DCompareMode.h"
#include "velmora/native/display3D/Context3DProgramType.h"
#include "velmora/native/display3D/Context3DStencilAction.h"
#include "velmora/native/display3D/Context3DTextureFormat.h"
#include "velmora/native/display3D/Context3DTriangleFace.h"
#include "velmora/native/display3D/IndexBuffer3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/display3D/VertexBuffer3D.h"
#include "velmora/native/display3D/detail/BackBuffer.h"
#include "velmora/native/display3D/detail/ContextCore.h"
#include "velmora/native/display3D/detail/ContextLink.h"
#include "velmora/native/display3D/detail/DrawValidator.h"
#include "velmora/native/display3D/detail/GlProgram.h"
#include "velmora/native/display3D/detail/GpuDevice.h"
#include "velmora/native/display3D/textures/RectangleTexture.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/display3D/toFloat32.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::native::display3D {

using detail::BackBuffer;
using detail::BindingChecks;
using detail::ContextCore;
using detail::ContextLink;
using detail::DrawValidator;
using detail::GlProgram;
using detail::GlStateCache;
using detail::GpuDevice;

namespace {

// Bits of the mask given to clear(): 5 clears colour and stencil but leaves depth.
constexpr std::uint32_t CLEAR_COLOR = 1;
constexpr std::uint32_t CLEAR_DEPTH = 2;
constexpr std::uint32_t CLEAR_STENCIL = 4;

// 0..1; NaN as 0.
float unit(double value) {
    // Written as a negated comparison because NaN fails every comparison; `value < 0` would let it
    // through.
    if (!(value >= 0)) return 0;
    return value > 1 ? 1.0f : static_cast<float>(value);
}

}  // namespace

// --- Life ------------------------------------------------------------------------------

std::shared_ptr<Context3D> Context3D::create(std::string_view profile, Driver driver) {
    // The profile is parsed before a device is opened, so a rejected name costs no device.
    const Profile parsed = Context3DProfile::parse(profile);
    return std::shared_ptr<Context3D>(new Context3D(GpuDevice::open(), parsed, driver));
}

// The device is moved into the core, so the texture limit must ask the core for it; mCore
// therefore has to be declared before mMaxTextureSize. The smaller limit wins: a profile allowing
// 4096 on a device allowing 2048 gives 2048.
Context3D::Context3D(std::shared_ptr<GpuDevice> device, Profile profile, Driver driver)
    : mCore(std::make_shared<ContextCore>(std::move(device))),
      mProfile(profile),
      mProfileName(Context3DProfile::name(profile)),
      mDriver(driver),
      mMaxTextureSize(
          std::min(Context3DProfile::maxTextureSize(profile), mCore->device()->maxTextureSize())),
      mBackBuffer(std::make_unique<BackBuffer>()),
      mChecks(std::make_unique<BindingChecks>()) {}

Context3D::~Context3D() {
    // Returns at once if dispose() has already run.
    releaseGl();
}

ContextCore& Context3D::usable() {
    // A context ends either through its own disposal or because its device died, so both are
    // tested.
    if (mDisposed || !mCore->device()->alive()) {
        throw IllegalOperationError("The Context3D has been disposed.");
    }
    return *mCore;
}

ContextCore& Context3D::prepare() {
    ContextCore& core = usable();
    // Done on each call, since other code on this thread may have made another GL context current
    // in between.
    core.device()->makeCurrent();
    return core;
}

ContextLink Context3D::newLink() {
    // Resources made here carry this link; its state is what checkOwn() later compares with the
    // core's owner to refuse a resource from another context.
    return ContextLink(mCore, mCore->device());
}

bool Context3D::isDisposed() const {
    return mDisposed || !mCore->device()->alive();
}

std::string Context3D::driverInfo() const {
    const GpuDevice& device = *mCore->device();
    if (isDisposed()) return "Disposed";
    // A requested software driver reports Software whatever the device is; ACTUAL asks the device,
    // and other choices report Hardware.
    const bool software =
        mDriver == Driver::SOFTWARE || (mDriver == Driver::ACTUAL && device.isSoftware());
    return std::string("OpenGL ES ") + (software ? "Software" : "Hardware") + " (" +
           device.renderer() + ")";
}

bool Context3D::enableErrorChecking() const {
    // The setting lives in the core, which outlives disposal, so it can be read and changed on a
    // disposed context too.
    return mCore->gl().errorChecking();
}

void Context3D::setEnableErrorChecking(bool value) {
    mCore->gl().setErrorChecking(value);
}

const Context3DCounters& Context3D::counters() const {
    return mCore->total();
}

const Context3DCounters& Context3D::frameCounters() const {
    return mCore->frame();
}

void Context3D::dispose(bool recreate) {
    // A second call does nothing, so the recreate hook is not run again for the same context.
    if (mDisposed) return;
    releaseGl();
    // Runs after the release, so the hook finds this context already disposed.
    if (recreate && mRecreate) mRecreate();
}

void Context3D::releaseGl() {
    if (mDisposed) return;
    // Set before anything is dropped, so a call back into this context during the release finds it
    // disposed.
    mDisposed = true;
    // Destroying the GL context frees every object made in it, with no GL
    // call and without making it current: a foreign context current on this
    // thread stays current. What is dropped afterwards sees a dead device.
    mCore->device()->release();
    mProgram.reset();
    mTarget.reset();
    // Cleared together with mChecks, which holds plain pointers into the link states of these
    // buffers and textures; they would dangle once the owners are gone.
    mAttributes = {};
    *mChecks = {};
    mTextures = {};
    // The state cache forgets its program before the program cache is emptied, so it does not go
    // on naming one that is gone.
    mCore->gl().forgetProgram();
    mCore->programs().clear();
}

// --- Back buffer and targets -----------------------------------------------------------

void Context3D::configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
                                    bool enableDepthAndStencil, bool wantsBestResolution) {
    ContextCore& core = prepare();
    // The size is checked before any GL work, and the call is recorded only once the buffer is
    // configured and GL reports no error, so a failed call leaves no record.
    DrawValidator::checkBackBufferSize(width, height, mMaxTextureSize);
    mBackBuffer->configure(core.gl(), width, height, enableDepthAndStencil);
    core.gl().checkError("configureBackBuffer");
    // antiAlias and wantsBestResolution go only into this record. The final 5 is the argument
    // count, which backBufferOperation() lowers for a four-argument call.
    mBackBufferCalls.push_back(
        {width, height, antiAlias, enableDepthAndStencil, wantsBestResolution, 5});
}

Function Context3D::backBufferOperation() {
    // Read once, when the function value is made; a later change of the feature does not alter a
    // function already handed out.
    const int declared = system::HostFeatures::current().backBufferBestResolution ? 5 : 4;
    // Held weakly: a function value kept somewhere must not keep the context alive.
    std::weak_ptr<Context3D> weak = std::static_pointer_cast<Context3D>(shared_from_this());
    return Function::fromBody(declared, [weak, declared](std::span<const Value> args) {
        const auto context = weak.lock();
        if (!context) throw TypeError::nullReference();
        // A missing argument becomes a default Value and goes through the same conversion as a
        // given one.
        const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : Value(); };
        // With four declared parameters a fifth argument is ignored and counts as false.
        context->configureBackBuffer(arg(0).toInt(), arg(1).toInt(), arg(2).toInt(),
                                     arg(3).toBoolean(), declared >= 5 && arg(4).toBoolean());
        // The call above returned normally, so the last record is the one it just added.
        if (declared < 5) context->mBackBufferCalls.back().arguments = declared;
        return Value();
    });
}

// Called right before a clear or a draw, so switching targets several times in between binds only
// the last one. Serial 0 stands for the back buffer.
void Context3D::bindTarget(ContextCore& core) {
    if (mTarget) {
        core.gl().bindTarget(mTarget->link().serial(), mTarget->framebuffer(), mTarget->width(),
                             mTarget->height());
    } else {
        core.gl().bindTarget(0, mBackBuffer->framebuffer(), mBackBuffer->width(),
                             mBackBuffer->height());
    }
}

void Context3D::setRenderToBackBuffer() {
    ContextCore& core = usable();
    // Already on the back buffer: nothing changes, so no target change is counted.
    if (!mTarget) return;
    mTarget.reset();
    core.count(&Context3DCounters::targetChanges);
}

void Context3D::setRenderToTexture(const std::shared_ptr<textures::TextureBase>& texture,
                                   bool enableDepthAndStencil, std::int32_t,
                                   std::int32_t surfaceSelector, std::int32_t colorOutputIndex) {
    ContextCore& core = prepare();
    if (!texture) throw TypeError::nullReference();
    DrawValidator::checkOwn(texture->link().state(), core.owner(), "texture");
    DrawValidator::checkRenderSurface(surfaceSelector, colorOutputIndex);
    // Done even when the texture is already the target, because enableDepthAndStencil may differ
    // from the last call. Only the change of target and its count are skipped below.
    texture->attachAsRenderTarget(enableDepthAndStencil);
    if (texture == mTarget) return;
    mTarget = texture;
    core.count(&Context3DCounters::targetChanges);
}

void Context3D::clear(double red, double green, double blue, double alpha, double depth,
                      std::uint32_t stencil, std::uint32_t mask) {
    ContextCore& core = prepare();
    // Either the back buffer or the texture target's state is checked before binding, as
    // bindTarget() reads sizes and framebuffers from them.
    DrawValidator::checkTarget("clear", mBackBuffer->exists(),
                               mTarget ? &mTarget->link().state() : nullptr);
    bindTarget(core);
    // Only the low eight bits of the stencil value are used: 300 clears to 44. Colours and depth
    // are clamped to 0..1, with NaN as 0.
    core.gl().clear((mask & CLEAR_COLOR) != 0, (mask & CLEAR_DEPTH) != 0,
                    (mask & CLEAR_STENCIL) != 0, {unit(red), unit(green), unit(blue), unit(alpha)},
                    unit(depth), stencil & 0xFF);
    core.gl().checkError("clear");
}

void Context3D::present() {
    // Held for the call: the presenter is user code, which may run the event
    // loop, where the layer hands out a new context and drops this one.
    const auto self = weak_from_this().lock();
    ContextCore& core = prepare();
    // Checked before the guard below exists, so a present() refused for lack of a back buffer does
    // not start a new frame.
    DrawValidator::checkBackBuffer("present", mBackBuffer->exists());
    // The presenter still sees the frame's counters.
    auto restart = utils::ScopeGuard([&core] { core.startFrame(); });
    // Without a presenter the pixels are not read back, but the guard still starts the next frame.
    if (!mPresenter) return;
    // The frame is this call's while the presenter reads it (a present that
    // the presenter starts gets one of its own), and comes back afterwards.
    std::vector<std::uint8_t> frame = std::move(mFrame);
    // Returns the storage even when the presenter throws, so later frames can reuse it. The guards
    // run in reverse order and before `self` is released, so the members they touch still exist.
    auto giveBack = utils::ScopeGuard([&]() noexcept { mFrame = std::move(frame); });
    const std::int32_t w = mBackBuffer->width(), h = mBackBuffer->height();
    // Widened before multiplying: 32768 by 32768 pixels at four bytes each would overflow 32 bits.
    frame.resize(std::size_t(w) * h * 4);
    core.gl().readPixels(mBackBuffer->framebuffer(), w, h, frame.data());
    core.gl().checkError("present");
    // Held outside the member for the call: a presenter that sets another
    // presenter would otherwise be destroyed while it runs.
    Presenter presenter = std::move(mPresenter);
    const std::uint64_t generation = mPresenterGeneration;
    auto keep = utils::ScopeGuard([&] {
        // A different generation means the presenter was replaced during the call; putting the old
        // one back would undo that.
        if (mPresenterGeneration == generation) mPresenter = std::move(presenter);
    });
    presenter(frame, w, h);
}

void Context3D::drawToBitmapData(const std::shared_ptr<display::BitmapData>& destination) {
    ContextCore& core = prepare();
    if (!destination) throw TypeError::nullReference();
    DrawValidator::checkBackBuffer("drawToBitmapData", mBackBuffer->exists());
    const std::int32_t bitmapWidth = destination->width();
    // Only the overlap is copied: an 800x600 back buffer into a 1024x512 bitmap fills 800x512
    // pixels and leaves the rest of the bitmap as it was.
    const std::int32_t w = std::min(mBackBuffer->width(), bitmapWidth);
    const std::int32_t h = std::min(mBackBuffer->height(), destination->height());
    std::uint8_t* rgba = core.scratchBytes(std::size_t(w) * h * 4);
    core.gl().readPixels(mBackBuffer->framebuffer(), w, h, rgba);
    core.gl().checkError("drawToBitmapData");
    const bool transparent = destination->transparent();
    // Taken after the error check, so a failed read leaves the bitmap's pixels unwritten.
    auto pixels = destination->mutablePixels();
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // The rows read back are w pixels wide, while the bitmap's are bitmapWidth wide, so
            // the two need separate indices.
            const std::uint8_t* p = rgba + (std::size_t(y) * w + x) * 4;
            std::uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
            std::uint32_t argb;
            if (!transparent) {
                // An opaque bitmap keeps the colours as read and gets full alpha.
                argb = 0xFF000000u | (r << 16) | (g << 8) | b;
            } else if (a == 0) {
                // Handled apart because the colours below are divided by alpha.
                argb = 0;
            } else {
                // Colours divided by alpha again, rounded to the nearest.
                r = std::min(255u, (r * 255 + a / 2) / a);
                // With alpha 128 a stored 64 becomes (16320 + 64) / 128 = 128. A colour above its
                // alpha, such as 200, would give 398; the minimum keeps it from spilling into the
                // neighbouring channel.
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
                argb = (a << 24) | (r << 16) | (g << 8) | b;
            }
            pixels[std::size_t(y) * bitmapWidth + x] = argb;
        }
    }
}

// --- Fixed-function state --------------------------------------------------------------

void Context3D::setBlendFactors(std::string_view sourceFactor, std::string_view destinationFactor) {
    // Both names are parsed before the cache is touched, so a rejected second name does not leave
    // the first factor applied.
    const BlendFactor source = Context3DBlendFactor::parse(sourceFactor);
    const BlendFactor destination = Context3DBlendFactor::parse(destinationFactor);
    prepare().gl().setBlendFactors(source, destination);
}

void Context3D::setBlendFactors(BlendFactor source, BlendFactor destination) {
    prepare().gl().setBlendFactors(source, destination);
}

void Context3D::setDepthTest(bool depthMask, std::string_view passCompareMode) {
    const CompareMode compare = Context3DCompareMode::parse(passCompareMode);
    prepare().gl().setDepthTest(depthMask, compare);
}

void Context3D::setCulling(std::string_view triangleFaceToCull) {
    const TriangleFace face = Context3DTriangleFace::parse(triangleFaceToCull);
    prepare().gl().setCulling(face);
}

void Context3D::setScissorRectangle(const std::shared_ptr<geom::Rectangle>& rectangle) {
    // Checked before the context, so a bad rectangle is reported even on a disposed one. Null
    // skips the check and removes the scissor.
    if (rectangle) DrawValidator::checkScissor(*rectangle);
    GlStateCache& gl = prepare().gl();
    if (rectangle) {
        gl.setScissor(rectangle->x, rectangle->y, rectangle->width, rectangle->height);
    } else {
        gl.removeScissor();
    }
}

void Context3D::setStencilReferenceValue(std::uint32_t referenceValue, std::uint32_t readMask,
                                         std::uint32_t writeMask) {
    // Each value keeps its low eight bits: 0x1FF becomes 0xFF and 256 becomes 0.
    prepare().gl().setStencilReference(referenceValue & 0xFF, readMask & 0xFF, writeMask & 0xFF);
}

void Context3D::setStencilActions(std::string_view triangleFace, std::string_view compareMode,
                                  std::string_view actionOnBothPass,
                                  std::string_view actionOnDepthFail,
                                  std::string_view actionOnDepthPassStencilFail) {
    // Names are parsed in parameter order, so the first bad one is the one reported, and nothing
    // is set unless all five pass.
    const TriangleFace face = Context3DTriangleFace::parse(triangleFace);
    const CompareMode compare = Context3DCompareMode::parse(compareMode);
    const StencilAction bothPass = Context3DStencilAction::parse(actionOnBothPass);
    const StencilAction depthFail = Context3DStencilAction::parse(actionOnDepthFail);
    const StencilAction stencilFail = Context3DStencilAction::parse(actionOnDepthPassStencilFail);
    // The pass action comes first here, whereas glStencilOp takes the stencil-fail action first;
    // keep the order when editing.
    prepare().gl().setStencilActions(face, compare, bothPass, depthFail, stencilFail);
}

// --- Programs and constants ------------------------------------------------------------

std::shared_ptr<Program3D> Context3D::createProgram() {
    usable();
    return std::make_shared<Program3D>(newLink());
}

void Context3D::setProgram(const std::shared_ptr<Program3D>& program) {
    ContextCore& core = usable();
    // Null is allowed and unsets the program; a later draw then passes the validator no program.
    if (program) DrawValidator::checkOwn(program->link().state(), core.owner(), "Program3D");
    // Setting the same program again is not counted as a change.
    if (program == mProgram) return;
    mProgram = program;
    core.count(&Context3DCounters::programChanges);
}

void Context3D::setProgramConstantsFromVector(std::string_view programType,
                                              std::int32_t firstRegister,
                                              const std::vector<double>& data,
                                              std::int32_t numRegisters) {
    const ProgramType type = Context3DProgramType::parse(programType);
    usable();
    // Must come before the pointer below is formed: the loop trusts this count and indexes both
    // the data and the register array without further checks.
    const std::int32_t count =
        DrawValidator::constantRegisters(type, firstRegister, numRegisters, data.size());
    const bool vertex = type == ProgramType::VERTEX;
    // A register is four floats, so first register 2 with count 3 writes floats 8 to 19.
    float* constants =
        (vertex ? mVertexConstants.data() : mFragmentConstants.data()) + firstRegister * 4;
    for (std::size_t i = 0; i < std::size_t(count) * 4; ++i) {
        constants[i] = toFloat32(data[i]);
    }
    // The version travels with the constants to uploadConstants() and marks them as changed. Each
    // shader type has its own, so new vertex constants do not mark the fragment ones.
    ++(vertex ? mVertexVersion : mFragmentVersion);
}

void Context3D::setProgramConstantsFromMatrix(std::string_view programType,
                                              std::int32_t firstRegister,
                                              const std::shared_ptr<geom::Matrix3D>& matrix,
                                              bool transposedMatrix) {
    const ProgramType type = Context3DProgramType::parse(programType);
    if (!matrix) throw TypeError::nullReference();
    usable();
    // The matrix fills four registers in a row, so the check covers more than firstRegister
    // itself.
    DrawValidator::checkMatrixRegisters(type, firstRegister);
    // Raw data run column after column: column i in register first + i, or
    // row i when transposed.
    std::array<double, 16> raw{};
    matrix->copyRawDataTo(raw);
    const bool vertex = type == ProgramType::VERTEX;
    float* constants =
        (vertex ? mVertexConstants.data() : mFragmentConstants.data()) + firstRegister * 4;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // raw[12] lands in the first float of register first + 3, or, when transposed, in the
            // last float of the first register.
            constants[i * 4 + j] = toFloat32(transposedMatrix ? raw[j * 4 + i] : raw[i * 4 + j]);
        }
    }
    ++(vertex ? mVertexVersion : mFragmentVersion);
}

// --- Buffers and drawing ---------------------------------------------------------------

std::shared_ptr<VertexBuffer3D> Context3D::createVertexBuffer(std::int32_t numVertices,
                                                              std::int32_t data32PerVertex,
                                                              std::string_view bufferUsage) {
    const BufferUsage usage = Context3DBufferUsage::parse(bufferUsage);
    // Makes the context current before the buffer is constructed; the size is then checked before
    // anything is created.
    prepare();
    DrawValidator::checkVertexBufferSize(numVertices, data32PerVertex);
    return std::make_shared<VertexBuffer3D>(newLink(), numVertices, data32PerVertex, usage);
}

std::shared_ptr<IndexBuffer3D> Context3D::createIndexBuffer(std::int32_t numIndices,
                                                            std::string_view bufferUsage) {
    const BufferUsage usage = Context3DBufferUsage::parse(bufferUsage);
    prepare();
    DrawValidator::checkIndexBufferSize(numIndices);
    return std::make_shared<IndexBuffer3D>(newLink(), numIndices, usage);
}

void Context3D::setVertexBufferAt(std::int32_t index, const std::shared_ptr<VertexBuffer3D>& buffer,
                                  std::int32_t bufferOffset, std::string_view format) {
    // Parsed even when the buffer is null, so a bad format is refused when clearing a register
    // too.
    const VertexBufferFormat parsed = Context3DVertexBufferFormat::parse(format);
    ContextCore& core = usable();
    // Must precede the cast below, which would turn a negative index into a huge one.
    DrawValidator::checkAttributeRegister(index);
    const auto i = static_cast<std::size_t>(index);
    if (!buffer) {
        mAttributes[i] = {};
        mChecks->attributes[i] = {};
        return;
    }
    DrawValidator::checkOwn(buffer->link().state(), core.owner(), "VertexBuffer3D");
    DrawValidator::checkAttributeOffset(parsed, bufferOffset, buffer->data32PerVertex());
    // This entry shares ownership of the buffer and so keeps alive the link state that mChecks
    // points to. The two must change together.
    mAttributes[i] = {buffer, bufferOffset, parsed};
    mChecks->attributes[i] = {&buffer->link().state(), buffer->numVertices()};
}

void Context3D::setTextureAt(std::int32_t sampler,
                             const std::shared_ptr<textures::TextureBase>& texture) {
    ContextCore& core = usable();
    DrawValidator::checkSamplerRegister(sampler);
    if (texture) DrawValidator::checkOwn(texture->link().state(), core.owner(), "texture");
    const auto i = static_cast<std::size_t>(sampler);
    mTextures[i] = texture;
    // A plain pointer, valid because mTextures holds the same texture; null empties the sampler in
    // both arrays.
    mChecks->textures[i] = texture ? &texture->link().state() : nullptr;
}

void Context3D::drawTriangles(const std::shared_ptr<IndexBuffer3D>& indexBuffer,
                              std::int32_t firstIndex, std::int32_t numTriangles) {
    ContextCore& core = prepare();
    // Null both when no program is set and when the set one has nothing linked; draw.program and
    // draw.uploaded below tell the validator which it is.
    GlProgram* program = mProgram ? mProgram->linked().get() : nullptr;
    DrawValidator::Draw draw;
    draw.owner = core.owner();
    draw.hasBackBuffer = mBackBuffer->exists();
    draw.target = mTarget ? &mTarget->link().state() : nullptr;
    draw.indexBuffer = indexBuffer ? &indexBuffer->link().state() : nullptr;
    draw.indices = indexBuffer ? &indexBuffer->indices() : nullptr;
    draw.firstIndex = firstIndex;
    draw.numTriangles = numTriangles;
    draw.program = mProgram ? &mProgram->link().state() : nullptr;
    draw.uploaded = program != nullptr;
    draw.attributesRead = program ? program->attributesRead() : 0;
    draw.samplersUsed = program ? program->samplersUsed() : 0;
    draw.attributes = mChecks->attributes;
    draw.textures = mChecks->textures;
    // All checks happen here, before any binding. The code below dereferences the program, index
    // buffer, attributes and textures without null tests and relies on this call. It returns the
    // number of indices to draw.
    const std::int32_t count = DrawValidator::checkDraw(draw);
    core.count(&Context3DCounters::drawCalls);
    // Three indices make a triangle: a count of 12 adds 4.
    core.count(&Context3DCounters::triangles, static_cast<std::uint64_t>(count / 3));
    // An empty draw still counts as a draw call but binds nothing.
    if (count == 0) return;

    GlStateCache& gl = core.gl();
    bindTarget(core);
    gl.useProgram(*program);
    gl.uploadConstants(*program, mVertexConstants.data(), mVertexVersion, mFragmentConstants.data(),
                       mFragmentVersion);
    for (std::uint32_t i = 0; i < mAttributes.size(); ++i) {
        // One bit per register: a mask of 5 means registers 0 and 2 are read. The others are
        // disabled so that arrays enabled by an earlier draw do not stay on.
        if ((program->attributesRead() & (1u << i)) == 0) {
            gl.disableAttribute(i);
            continue;
        }
        const Attribute& attribute = mAttributes[i];
        const VertexBuffer3D& buffer = *attribute.buffer;
        gl.enableAttribute(i, buffer.link().serial(), buffer.glBuffer(),
                           Context3DVertexBufferFormat::components(attribute.format),
                           attribute.offset, buffer.data32PerVertex());
    }
    const auto& bindings = program->samplers();
    for (std::uint32_t unit = 0; unit < bindings.size(); ++unit) {
        // The unit is the position in the program's sampler list, not the register: if its first
        // entry has index 3, the texture set at sampler 3 goes to unit 0.
        const textures::TextureBase& texture = *mTextures[bindings[unit].index];
        gl.bindTexture(unit, texture.link().serial(), texture.glTexture(), bindings[unit]);
    }
    gl.drawTriangles(indexBuffer->link().serial(), indexBuffer->glBuffer(), firstIndex, count);
    gl.checkError("drawTriangles");
}

// --- Textures --------------------------------------------------------------------------

std::shared_ptr<textures::Texture> Context3D::createTexture(std::int32_t width, std::int32_t height,
                                                            std::string_view format, bool,
                                                            std::int32_t streamingLevels) {
    const TextureFormat parsed = Context3DTextureFormat::parse(format);
    prepare();
    DrawValidator::checkTextureSize(width, height, mMaxTextureSize);
    // The streaming level count is validated but not passed to the texture.
    DrawValidator::checkStreamingLevels(streamingLevels);
    return std::make_shared<textures::Texture>(newLink(), width, height, parsed);
}

std::shared_ptr<textures::RectangleTexture> Context3D::createRectangleTexture(
    std::int32_t width, std::int32_t height, std::string_view format, bool) {
    // The format is only checked, since the texture is built from its size alone; this comes
    // before the context check, so a bad format is reported first.
    DrawValidator::checkRectangleTextureFormat(format);
    prepare();
    DrawValidator::checkRectangleTextureSize(width, height, mMaxTextureSize);
    return std::make_shared<textures::RectangleTexture>(newLink(), width, height);
}

}  // namespace velmora::native::display3D
