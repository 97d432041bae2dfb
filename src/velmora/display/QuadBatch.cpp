/*
 * Gathers quads that share one render state into a single list of vertices and draws them with one
 * call. The first quad or batch added to an empty one sets texture, smoothing, blend mode and
 * tint; later ones are drawn with that state, so a caller asks for a state change before it adds.
 * Vertices exist as doubles for calculation and as floats for upload; one of the two is always
 * current, and flags tell which. Adding only writes this data and marks it for upload; the next
 * draw creates or refreshes the buffers, picks a shader program and binds it all. Resetting keeps
 * capacity and buffers, so a batch can be refilled every frame.
 */
#include "velmora/display/QuadBatch.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatchCompiler.h"
#include "velmora/display/checkTextureNotDisposed.h"
#include "velmora/native/Error.h"
#include "velmora/native/PerThread.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/IndexBuffer3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/display3D/VertexBuffer3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/quietly.h"

namespace velmora::display {

namespace {

using core::Velmora;

// Whether both name the same context (or none), compared without touching
// the reference counts: the draw asks it every frame.
bool sameOwner(const std::weak_ptr<native::display3D::Context3D>& made,
               const std::shared_ptr<native::display3D::Context3D>& current) {
    // Neither ordered before the other means one shared control block, or none on both sides. The
    // weak pointer keeps the control block of a destroyed context reserved, so a new context
    // cannot pass for the old one.
    return !made.owner_before(current) && !current.owner_before(made);
}

// Scratch objects of drawing and bounds, one set per thread; each use
// completes inside one call.
struct Scratch {
    // Goes into constant vc0 as red, green, blue and alpha; each draw overwrites all four entries.
    std::vector<double> renderAlpha{1.0, 1.0, 1.0, 1.0};
    // The context takes its matrix constants through a shared object.
    std::shared_ptr<native::geom::Matrix3D> mvpMatrix = std::make_shared<native::geom::Matrix3D>();
    std::unique_ptr<native::geom::Matrix> helperMatrix = std::make_unique<native::geom::Matrix>();
};

Scratch& scratch() {
    return native::PerThread<Scratch>::get();
}

constexpr const char* EXCEEDED = "Exceeded maximum number of quads!";

// The shader texts; the spaces belong to them.
constexpr const char* VERTEX_POSITION = "m44 op, va0, vc1 \n";
// Vertex colour times vc0, where draw puts the alpha: fading a whole batch changes a constant and
// needs no new upload of vertices.
constexpr const char* VERTEX_COLOR = "mul v0, va1, vc0 \n";
constexpr const char* VERTEX_TEXCOORDS = "mov v1, va2      \n";
constexpr const char* FRAGMENT_COLOR = "mov oc, v0       \n";
// The backslashes keep the compiler from reading the question marks and the bracket as a trigraph.
// The text itself holds a placeholder of five characters, which getProgram replaces with the
// lookup flags of the texture.
constexpr const char* FRAGMENT_TINTED_1 = "tex ft1,  v1, fs0 <?\?\?> \n";
constexpr const char* FRAGMENT_TINTED_2 = "mul  oc, ft1,  v0       \n";
constexpr const char* FRAGMENT_UNTINTED = "tex  oc,  v1, fs0 <?\?\?> \n";

// Replaces the first placeholder only, which is enough because each fragment source holds one; a
// text without it comes back as it was.
std::string replacePlaceholder(std::string text, const std::string& flags) {
    const auto at = text.find("<?\?\?>");
    if (at != std::string::npos) text.replace(at, 5, flags);
    return text;
}

}  // namespace

// Starts with room for no quads; the first one added makes the room. Without a current instance
// and its stage layer it throws before any listener is registered.
QuadBatch::QuadBatch() : mVertexData(0, true) {
    const auto& current = Velmora::current();
    if (!current || !current->stage3D()) {
        // Still the null-reference error; the advice says why, for a batch
        // made in the main class's factory, before any instance.
        throw native::TypeError(native::TypeError::nullReference().message() +
                                    " A quad batch needs a Velmora instance, and there is none "
                                    "yet (or the current one was disposed): make quad batches, "
                                    "and the display objects that hold them, in the root class's "
                                    "factory or later",
                                native::TypeError::NULL_REFERENCE_ID);
    }
    mLayer = current->stage3D();
    // The listener object holds a plain pointer back to this batch, so it must not be called after
    // the batch is gone. The batch owns it and others bind it weakly; releasing it therefore ends
    // the callbacks.
    mContextListener = std::make_shared<ContextListener>(ContextListener{this});
    current->stage3D()->addEventListener(native::events::Event::CONTEXT3D_CREATE, contextListener(),
                                         false, 0, true);
}

QuadBatch::~QuadBatch() {
    utils::quietly([this] { stopListening(); });  // may allocate; the layer drops weak listeners
}

// Adding and removing each make a new binding, so removal relies on two bindings of the same
// object and method being equal.
native::Function QuadBatch::contextListener() const {
    return native::Function::bindWeak(mContextListener, &ContextListener::onContextCreated);
}

// Both dispose and the destructor come here. The first call clears mContextListener, which turns a
// second one into a no-op.
void QuadBatch::stopListening() {
    if (!mContextListener) return;
    // The layer is held weakly and may be gone already; then there is nothing to remove the
    // listener from.
    if (auto layer = mLayer.lock()) {
        layer->removeEventListener(native::events::Event::CONTEXT3D_CREATE, contextListener());
    }
    mLayer.reset();
    mContextListener.reset();
}

// The listener goes first, so that a new context no longer reaches this batch. With no quads left
// both vertex forms count as current. The indices are cleared along with the vertices, because
// setCapacity writes indices only from the old capacity on and would otherwise start from a wrong
// count.
void QuadBatch::dispose() {
    stopListening();
    destroyBuffers();
    mVertexData.setNumVertices(0);
    mGpuData.clear();
    mGpuDataCurrent = mDoublesCurrent = true;
    mIndexData.clear();
    mNumQuads = 0;
    DisplayObject::dispose();
}

// Buffers belong to the context that made them, so a new context needs new ones, filled from the
// vertices kept in memory. A batch with no vertices creates nothing.
void QuadBatch::ContextListener::onContextCreated() {
    batch->createBuffers();
}

// --- Copy ----------------------------------------------------------------------------------

std::shared_ptr<QuadBatch> QuadBatch::clone() {
    // Goes through the normal constructor, so cloning too needs a current instance. The copy has
    // room for exactly the live quads, not for the spare capacity of this batch.
    auto copy = std::make_shared<QuadBatch>();
    const std::int32_t vertices = mNumQuads * 4;
    // The flag is set without converting values: there are none yet, and those copied next are
    // already in the form the flag describes.
    copy->mVertexData.setPremultipliedAlpha(mVertexData.premultipliedAlpha(), false);
    copy->mVertexData.setNumVertices(vertices);
    // Read through doubles() because the stored doubles may be behind the floats.
    doubles().copyTo(copy->mVertexData, 0, 0, vertices);
    // Six indices per quad. They depend only on the quad's number, so the leading part of the list
    // is valid for a smaller batch.
    copy->mIndexData.assign(mIndexData.begin(),
                            mIndexData.begin() + static_cast<std::ptrdiff_t>(mNumQuads) * 6);
    copy->mNumQuads = mNumQuads;
    copy->mTinted = mTinted;
    copy->mTexture = mTexture;
    copy->mSmoothing = mSmoothing;
    copy->onVertexDataChanged();
    // Of the display properties only blend mode and alpha are carried over; position, scale and
    // rotation stay those of a new object.
    copy->setBlendMode(blendMode());
    copy->setAlpha(alpha());
    return copy;
}

// --- Capacity and buffers --------------------------------------------------------------------

void QuadBatch::setCapacity(std::int32_t value) {
    const std::int32_t old = capacity();
    if (value == old) return;
    // Reached only when the value differs from the present capacity, so asking an empty batch for
    // 0 returns quietly instead of throwing.
    if (value < 1) throw native::Error("Capacity must be > 0");
    value = std::min(value, MAX_NUM_QUADS);
    // Shrinking below the live quads drops the last ones added.
    if (mNumQuads > value) mNumQuads = value;
    mVertexData.setNumVertices(value * 4);
    // Doubles, floats and indices must all cover the same number of quads, since the adding
    // methods check the capacity only once and then write to any of them.
    mGpuData.resize(static_cast<std::size_t>(value) * 4 * utils::VertexData::ELEMENTS_PER_VERTEX);
    mIndexData.resize(static_cast<std::size_t>(value) * 6);
    // Writes the indices of new quads only; when the capacity shrinks, the loop does not run.
    for (std::int32_t i = old; i < value; ++i) {
        const auto q = static_cast<std::uint32_t>(i) * 4;
        std::uint32_t* entry = &mIndexData[static_cast<std::size_t>(i) * 6];
        // Two triangles that share the diagonal from top right to bottom left. Quad 2 starts at
        // vertex 8 and gets 8, 9, 10 and 9, 11, 10.
        entry[0] = q;
        entry[1] = q + 1;
        entry[2] = q + 2;
        entry[3] = q + 1;
        entry[4] = q + 3;
        entry[5] = q + 2;
    }
    // The buffers were created for the old capacity. With them gone and the sync flag set, the
    // next draw finds no vertex buffer and creates both anew.
    destroyBuffers();
    mSyncRequired = true;
}

// Doubling keeps regrowth rare while quads are added one by one: 0 becomes 16, then 32, then 64. A
// doubled value above the maximum is cut down by setCapacity; only a batch already at the maximum
// throws.
void QuadBatch::expand() {
    const std::int32_t old = capacity();
    if (old >= MAX_NUM_QUADS) throw native::Error(EXCEEDED);
    setCapacity(old < 8 ? 16 : old * 2);
}

void QuadBatch::createBuffers() {
    destroyBuffers();
    const std::int32_t numVertices = mVertexData.numVertices();
    const auto numIndices = static_cast<std::int32_t>(mIndexData.size());
    const auto& context = Velmora::currentContext();
    // Tested before the context, so that an empty batch does not raise the missing-context error.
    if (numVertices == 0) return;
    if (!context) throw utils::MissingContextError();
    // Sized for the full capacity, not for the live quads: later uploads of more quads fit without
    // a new buffer until the capacity changes.
    mVertexBuffer = context->createVertexBuffer(numVertices, utils::VertexData::ELEMENTS_PER_VERTEX,
                                                "staticDraw");
    // Uploads from whichever form is current; quads added as floats only would be missing from the
    // doubles.
    if (mDoublesCurrent) {
        mVertexBuffer->uploadFromVector(mVertexData.rawData(), 0, numVertices);
    } else {
        mVertexBuffer->uploadFromFloats(mGpuData, 0, numVertices);
    }
    mIndexBuffer = context->createIndexBuffer(numIndices, "staticDraw");
    mIndexBuffer->uploadFromVector(mIndexData, 0, numIndices);
    // Remembered so that draw can tell when the current context is no longer the one these buffers
    // came from.
    mBuffersContext = context;
    mSyncRequired = false;
}

// Either buffer may be absent. mBuffersContext keeps its old value, which draw looks at only while
// there is a vertex buffer.
void QuadBatch::destroyBuffers() {
    if (mVertexBuffer) {
        mVertexBuffer->dispose();
        mVertexBuffer.reset();
    }
    if (mIndexBuffer) {
        mIndexBuffer->dispose();
        mIndexBuffer.reset();
    }
}

// Const because reading methods such as boundsIn need it. The floats stay current, so afterwards
// both forms are; the doubles then carry only the precision of the floats.
void QuadBatch::fillDoubles() const {
    // The floats hold every live quad here (one copy is always current).
    const std::span<double> values = mVertexData.writableRawData();
    const std::size_t count =
        static_cast<std::size_t>(mNumQuads) * 4 * utils::VertexData::ELEMENTS_PER_VERTEX;
    std::copy(mGpuData.begin(), mGpuData.begin() + static_cast<std::ptrdiff_t>(count),
              values.begin());
    mDoublesCurrent = true;
}

// Only vertices are uploaded to an existing buffer. The indices change with the capacity alone,
// and that discards both buffers.
void QuadBatch::syncBuffers() {
    if (!mVertexBuffer) {
        createBuffers();
    } else {
        // The live quads only: a draw never reads the vertices beyond them,
        // and a batch reused every frame is often far from full. Their floats
        // are mostly written as the quads are added.
        if (!mGpuDataCurrent) {
            mVertexData.toFloats(mGpuData, 0, mNumQuads * 4);
            mGpuDataCurrent = true;
        }
        mVertexBuffer->uploadFromFloats(mGpuData, 0, mNumQuads * 4);
        mSyncRequired = false;
    }
}

// --- Drawing ---------------------------------------------------------------------------------

void QuadBatch::render(core::RenderSupport& support, double parentAlpha) {
    // A batchable batch is merged into the support's current one, and its own alpha is applied
    // there. Otherwise it is drawn by itself.
    if (mNumQuads == 0) return;
    if (mBatchable) {
        support.batchQuadBatch(*this, parentAlpha);
    } else {
        checkTextureNotDisposed(mTexture.get(), *this);
        // Quads collected so far come earlier in the display order, so they must be drawn before
        // this batch.
        support.finishQuadBatch();
        support.raiseDrawCount(1);
        // draw does not look at the object's own alpha, so it is multiplied in here.
        draw(support.mvpMatrix3D(), alpha() * parentAlpha, support.blendModeId(),
             support.blendMode());
    }
}

void QuadBatch::renderCustom(const Matrix3D& mvpMatrix, double parentAlpha,
                             std::string_view blendMode) {
    // An empty name selects the batch's own blend mode. The alpha given is used as it is, without
    // the batch's own.
    if (blendMode.empty()) {
        draw(mvpMatrix, parentAlpha, blendModeId(), this->blendMode());
    } else {
        draw(mvpMatrix, parentAlpha, BlendMode::idOf(blendMode), blendMode);
    }
}

void QuadBatch::draw(const Matrix3D& mvpMatrix, double parentAlpha, BlendMode::Id blendModeId,
                     std::string_view blendMode) {
    if (mNumQuads == 0) return;
    // Buffers from another context cannot be used, so they are replaced even when the data has not
    // changed. A batch that has no buffers yet goes through the sync branch.
    if (mVertexBuffer && !sameOwner(mBuffersContext, Velmora::currentContext())) {
        createBuffers();
    } else if (mSyncRequired) {
        syncBuffers();
    }

    const bool pma = mVertexData.premultipliedAlpha();
    const auto& context = Velmora::currentContext();
    if (!context) throw native::TypeError::nullReference();
    // An alpha other than 1 needs the program that multiplies by vc0, even when every vertex is
    // white and opaque.
    const bool tinted = mTinted || parentAlpha != 1.0;

    Scratch& s = scratch();
    // Premultiplied colours must fade together with their alpha. For 0.5 the constant is 0.5, 0.5,
    // 0.5, 0.5 with premultiplied alpha, and 1, 1, 1, 0.5 without.
    s.renderAlpha[0] = s.renderAlpha[1] = s.renderAlpha[2] = pma ? parentAlpha : 1.0;
    s.renderAlpha[3] = parentAlpha;
    s.mvpMatrix->copyFrom(mvpMatrix);

    core::RenderSupport::setBlendFactors(pma, blendModeId, blendMode);
    context->setProgram(getProgram(tinted));
    context->setProgramConstantsFromVector("vertex", 0, s.renderAlpha, 1);
    // Starts at register 1 because the alpha occupies register 0; the vertex shader reads the
    // matrix from vc1 on.
    context->setProgramConstantsFromMatrix("vertex", 1, s.mvpMatrix, true);
    context->setVertexBufferAt(0, mVertexBuffer, utils::VertexData::POSITION_OFFSET, "float2");
    // The program for an untinted texture does not read va1, so the colours are bound only for the
    // others.
    if (!mTexture || tinted) {
        context->setVertexBufferAt(1, mVertexBuffer, utils::VertexData::COLOR_OFFSET, "float4");
    }
    if (mTexture) {
        context->setTextureAt(0, mTexture->base());
        context->setVertexBufferAt(2, mVertexBuffer, utils::VertexData::TEXCOORD_OFFSET, "float2");
    }
    // Unbound also when the context refuses the draw, so that it keeps no
    // texture or buffer of this batch alive past it.
    const auto unbind = native::utils::ScopeGuard([&]() noexcept {
        // The guard is noexcept, so an exception escaping from it would end the program; errors
        // while unbinding are swallowed instead.
        utils::quietly([&] {
            if (mTexture) {
                context->setTextureAt(0, nullptr);
                context->setVertexBufferAt(2, nullptr, 0, "float4");
            }
            context->setVertexBufferAt(1, nullptr, 0, "float4");
            context->setVertexBufferAt(0, nullptr, 0, "float4");
        });
    });
    // Two triangles per live quad, so the spare capacity behind them is not drawn.
    context->drawTriangles(mIndexBuffer, 0, mNumQuads * 2);
}

// Forgets the quads but keeps capacity, indices and buffers for refilling. With no live quads
// neither vertex form can be out of date. The texture is released at once; blend mode and tint
// stay until the next first quad replaces them.
void QuadBatch::reset() {
    mNumQuads = 0;
    mGpuDataCurrent = mDoublesCurrent = true;
    mTexture.reset();
    mSmoothing.reset();
    mSyncRequired = true;
}

// --- Adding content --------------------------------------------------------------------------

void QuadBatch::takeState(std::string_view blendMode, BlendMode::Id blendModeId,
                          const std::shared_ptr<textures::Texture>& texture,
                          const native::NullableString& smoothing, bool tinted) {
    storeBlendMode(blendMode, blendModeId);
    mTexture = texture;
    mSmoothing = smoothing;
    // A batch forced to be tinted stays so whatever its first quad says.
    mTinted = mForceTinted || tinted;
}

void QuadBatch::addQuad(Quad& quad, double parentAlpha,
                        const std::shared_ptr<textures::Texture>& texture,
                        const native::NullableString& smoothing, const Matrix* modelViewMatrix,
                        std::string_view blendMode) {
    const Matrix2D matrix = modelViewMatrix ? Matrix2D::of(*modelViewMatrix) : quad.matrix();
    // The id for an empty name is only a filler: the first quad then brings its own mode, and
    // later quads do not change the mode.
    const BlendMode::Id id = blendMode.empty() ? BlendMode::AUTO_ID : BlendMode::idOf(blendMode);
    addQuadPlaced(quad, parentAlpha, texture, smoothing, matrix, blendMode, id);
}

void QuadBatch::addImage(Image& image, double parentAlpha, const Matrix* modelViewMatrix,
                         std::string_view blendMode) {
    addQuad(image, parentAlpha, image.texture(), image.smoothing(), modelViewMatrix, blendMode);
}

// The two alphas differ in purpose: alpha is what gets multiplied into the vertices, while
// parentAlpha only helps to decide whether the batch counts as tinted.
void QuadBatch::addQuadWithAlpha(Quad& quad, double parentAlpha, double alpha,
                                 const std::shared_ptr<textures::Texture>& texture,
                                 const native::NullableString& smoothing,
                                 const Matrix2D& modelViewMatrix, std::string_view blendMode,
                                 BlendMode::Id blendModeId) {
    const utils::VertexData& vertices = quad.batchVertexData();
    // Refused before anything changes: a copy of fewer would add a quad of
    // stale vertices.
    if (vertices.numVertices() < 4) {
        throw native::RangeError("A quad needs 4 vertices; its data holds " +
                                 std::to_string(vertices.numVertices()));
    }
    // Growing comes before the state is taken, so a full batch throws with its state untouched.
    if (mNumQuads + 1 > mVertexData.numVertices() / 4) expand();
    // Later quads skip this block, and their texture, smoothing and blend mode are ignored.
    if (mNumQuads == 0) {
        // No mode given: the quad's own.
        const bool own = blendMode.empty();
        takeState(own ? quad.blendMode() : blendMode, own ? quad.blendModeId() : blendModeId,
                  texture, smoothing, quad.tinted() || parentAlpha != 1.0);
        // An empty draw-only batch holds no values worth converting.
        mVertexData.setPremultipliedAlpha(quad.premultipliedAlpha(), !mDrawOnly);
    }
    if (floatsOnly(alpha)) {
        appendQuadFloats(vertices, modelViewMatrix);
        return;
    }
    // Written in both forms; the range's doubles are then current even where
    // the others are not, for the alpha to scale.
    const std::int32_t vertexID = mNumQuads * 4;
    vertices.copyTransformedTo(mVertexData, vertexID, modelViewMatrix, 0, 4, floatsIfCurrent());
    // Scales just the four vertices written above, leaving earlier quads as they are.
    if (alpha != 1.0) scaleAlpha(vertexID, alpha, 4);
    ++mNumQuads;
    mSyncRequired = true;
}

void QuadBatch::addQuadBatch(QuadBatch& quadBatch, double parentAlpha,
                             const Matrix* modelViewMatrix, std::string_view blendMode) {
    const Matrix2D matrix = modelViewMatrix ? Matrix2D::of(*modelViewMatrix) : quadBatch.matrix();
    const BlendMode::Id id = blendMode.empty() ? BlendMode::AUTO_ID : BlendMode::idOf(blendMode);
    addQuadBatchPlaced(quadBatch, parentAlpha, matrix, blendMode, id);
}

void QuadBatch::addQuadBatchPlaced(QuadBatch& quadBatch, double parentAlpha,
                                   const Matrix2D& modelViewMatrix, std::string_view blendMode,
                                   BlendMode::Id blendModeId) {
    const std::int32_t count = quadBatch.mNumQuads;
    // Checked before anything changes: the data could not hold the copy.
    if (mNumQuads + count > MAX_NUM_QUADS) throw native::Error(EXCEEDED);
    // The added batch's own alpha ends up in the copied vertices, because it is not drawn as an
    // object of its own.
    const double alpha = parentAlpha * quadBatch.alpha();
    const std::int32_t vertexID = mNumQuads * 4;
    // Grows to the exact need, unlike expand. With room for 16, 10 live quads and 20 to add, the
    // capacity becomes 30; the next single quad doubles it to 60.
    if (mNumQuads + count > capacity()) setCapacity(mNumQuads + count);
    // Runs even when the added batch is empty, so an empty batch still passes on its state.
    if (mNumQuads == 0) {
        const bool own = blendMode.empty();
        takeState(own ? quadBatch.blendMode() : blendMode,
                  own ? quadBatch.blendModeId() : blendModeId, quadBatch.mTexture,
                  quadBatch.mSmoothing, quadBatch.mTinted || parentAlpha != 1.0);
        // Nothing is live yet, so only the flag changes; converting old values would be wasted
        // work.
        mVertexData.setPremultipliedAlpha(quadBatch.mVertexData.premultipliedAlpha(), false);
    }
    // Brings the other batch's doubles up to date first when it was filled through floats only.
    const utils::VertexData& source = quadBatch.doubles();
    if (floatsOnly(alpha)) {
        // Transforms straight into the upload form and leaves the doubles behind; the next reader
        // of doubles() has them refilled from the floats.
        source.copyTransformedToFloats(mGpuData, vertexID, modelViewMatrix, 0, count * 4);
        mDoublesCurrent = false;
    } else {
        source.copyTransformedTo(mVertexData, vertexID, modelViewMatrix, 0, count * 4,
                                 floatsIfCurrent());
        if (alpha != 1.0) scaleAlpha(vertexID, alpha, count * 4);
    }
    mNumQuads += count;
    mSyncRequired = true;
}

bool QuadBatch::isStateChange(bool tinted, double parentAlpha, const textures::Texture* texture,
                              const native::NullableString& smoothing, std::string_view blendMode,
                              std::int32_t numQuads) const {
    return isStateChangeFor(tinted, parentAlpha, texture, smoothing, blendMode,
                            BlendMode::idOf(blendMode), numQuads);
}

// Compares what a shared draw cannot vary between quads. An untinted batch meeting an untinted
// quad with alpha 0.5 is a change, since that quad needs the multiplying program.
bool QuadBatch::isTextureStateChange(bool tinted, double parentAlpha,
                                     const textures::Texture* texture,
                                     const native::NullableString& smoothing) const {
    // Two untextured sides also give true here, so a caller has to settle that case beforehand.
    if (!mTexture || !texture) return true;
    // Compares the underlying textures, so different regions of one atlas can share a batch.
    if (mTexture->base() != texture->base()) return true;
    if (mTexture->repeat() != texture->repeat()) return true;
    if (mSmoothing != smoothing) return true;
    // A NaN alpha is not 1 either.
    return mTinted != (mForceTinted || tinted || parentAlpha != 1.0);
}

// --- Bounds ------------------------------------------------------------------------------------

DisplayObject::Rect2D QuadBatch::boundsIn(DisplayObjectRef targetSpace) {
    Scratch& s = scratch();
    const Matrix* matrix = nullptr;
    // In the batch's own space no matrix is needed, and null leaves the positions as they are.
    if (targetSpace.get() != this) {
        transformationTo(targetSpace).copyTo(*s.helperMatrix);
        matrix = s.helperMatrix.get();
    }
    Rectangle bounds;
    // Measures only live quads; the vertices behind them may be left over from earlier use.
    doubles().getBounds(matrix, 0, mNumQuads * 4, bounds);
    return Rect2D::of(bounds);
}

// --- Programs ----------------------------------------------------------------------------------

const std::string& QuadBatch::getImageProgramName(bool tinted, bool mipMap, bool repeat,
                                                  std::string_view format,
                                                  const native::NullableString& smoothing) {
    // Each setting has its own bit, so different combinations cannot share a name. Tinted,
    // repeating and trilinear gives 1 + 4 + 16 = 21. Bilinear smoothing and formats other than the
    // two compressed ones set no bit.
    std::uint32_t bits = 0;
    if (tinted) bits |= 1;
    if (mipMap) bits |= 2;
    if (repeat) bits |= 4;
    if (smoothing == "none") {
        bits |= 8;
    } else if (smoothing == "trilinear") {
        bits |= 16;
    }
    if (format == "compressed") {
        bits |= 32;
    } else if (format == "compressedAlpha") {
        bits |= 64;
    }
    // Built once per settings for the life of the process.
    static std::array<std::string, 128> names;
    // An empty entry means not built yet. Seven bits give indices from 0 to 127, which the array
    // covers, and the returned reference stays valid because the array is static.
    std::string& name = names[bits];
    if (name.empty()) name = "QB_i." + native::toHexString(bits);
    return name;
}

std::shared_ptr<native::display3D::Program3D> QuadBatch::getProgram(bool tinted) {
    const auto& current = Velmora::current();
    if (!current) throw native::TypeError::nullReference();
    // Without a texture the vertex colours are the picture, so one program serves both tinted and
    // untinted batches.
    if (!mTexture) {
        auto program = current->getProgram(QUAD_PROGRAM_NAME);
        if (program) return program;
        return current->registerProgramFromSource(
            QUAD_PROGRAM_NAME, std::string(VERTEX_POSITION) + VERTEX_COLOR, FRAGMENT_COLOR);
    }
    const std::string format = mTexture->format();
    const bool mipMapping = mTexture->mipMapping();
    const bool repeat = mTexture->repeat();
    // The name covers every setting that shapes the source below. A new setting that affects the
    // shader must enter the name too, or a program built for other settings would be returned.
    const std::string& name = getImageProgramName(tinted, mipMapping, repeat, format, mSmoothing);
    auto program = current->getProgram(name);
    if (program) return program;

    const std::string flags = core::RenderSupport::getTextureLookupFlags(
        format, mipMapping, repeat,
        mSmoothing ? std::string_view(*mSmoothing) : std::string_view());
    // Colour is passed on only when tinted, to match the fragment source that reads v0 and the
    // buffers that draw binds.
    std::string vertex =
        std::string(VERTEX_POSITION) + (tinted ? VERTEX_COLOR : "") + VERTEX_TEXCOORDS;
    std::string fragment =
        tinted ? replacePlaceholder(std::string(FRAGMENT_TINTED_1) + FRAGMENT_TINTED_2, flags)
               : replacePlaceholder(FRAGMENT_UNTINTED, flags);
    return current->registerProgramFromSource(name, vertex, fragment);
}

// Flattening lives in QuadBatchCompiler.
void QuadBatch::compile(DisplayObject& object,
                        std::vector<std::shared_ptr<QuadBatch>>& quadBatches) {
    QuadBatchCompiler::compile(object, quadBatches);
}

void QuadBatch::optimize(std::vector<std::shared_ptr<QuadBatch>>& quadBatches) {
    QuadBatchCompiler::optimize(quadBatches);
}

}  // namespace velmora::display
