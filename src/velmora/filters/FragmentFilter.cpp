#include "velmora/filters/FragmentFilter.h"

#include <cmath>

#include "velmora/core/BlendModeScope.h"
#include "velmora/core/ClipRectScope.h"
#include "velmora/core/ContextClipScope.h"
#include "velmora/core/Matrix3DScope.h"
#include "velmora/core/MatrixScope.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/RenderTargetScope.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Image.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Stage.h"
#include "velmora/filters/FragmentFilterMode.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/IndexBuffer3D.h"
#include "velmora/native/display3D/VertexBuffer3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/RectangleUtil.h"
#include "velmora/utils/SystemUtil.h"
#include "velmora/utils/getNextPowerOfTwo.h"
#include "velmora/utils/quietly.h"

namespace velmora::filters {

namespace {

using core::RenderSupport;
using core::Velmora;

// Whether both name the same context (or none), compared without touching
// the reference counts: every render asks it.
bool sameOwner(const std::weak_ptr<native::display3D::Context3D>& made,
               const std::shared_ptr<native::display3D::Context3D>& current) {
    return !made.owner_before(current) && !current.owner_before(made);
}

constexpr const char* NOT_IMPLEMENTED = "Method has to be implemented in subclass!";
constexpr const char* NO_PASS = "At least one pass is required.";
constexpr const char* TOO_MANY_PASSES = "At most 1024 passes are allowed.";
static_assert(FragmentFilter::MAX_PASSES == 1024, "the message names the bound");
constexpr const char* BAD_RESOLUTION = "Resolution must be > 0";

// NaN fails the test too.
void checkResolution(double value) {
    if (!(value > 0)) throw native::ArgumentError(BAD_RESOLUTION);
}

// No pass would leave the object drawn into a pass texture and nothing on
// the target; a huge count, a frame that never ends.
void checkNumPasses(std::int32_t value) {
    if (value < 1) throw native::ArgumentError(NO_PASS);
    if (value > FragmentFilter::MAX_PASSES) throw native::ArgumentError(TOO_MANY_PASSES);
}

}  // namespace

FragmentFilter::FragmentFilter(std::int32_t numPasses, double resolution)
    : mNumPasses(numPasses),
      mMode(FragmentFilterMode::REPLACE),
      mResolution(resolution),
      mVertexData(4, false),
      mIndexData{0, 1, 2, 1, 3, 2},
      mMvpMatrix(std::make_shared<native::geom::Matrix3D>()) {
    checkNumPasses(numPasses);
    checkResolution(resolution);
    mVertexData.setTexCoords(0, 0, 0);
    mVertexData.setTexCoords(1, 1, 0);
    mVertexData.setTexCoords(2, 0, 1);
    mVertexData.setTexCoords(3, 1, 1);
}

FragmentFilter::~FragmentFilter() {
    stopListening();
}

void FragmentFilter::setUp() {
    {
        const auto& current = Velmora::current();
        if (!current || !current->stage3D()) throw native::TypeError::nullReference();
        if (current->contextValid()) {
            mProgramsContext = current->context();
            createPrograms();
        }
    }
    // Asked again: createPrograms may have disposed the instance (or made
    // another one current).
    const auto current = Velmora::current();
    if (!current || !current->stage3D()) throw native::TypeError::nullReference();
    // Registered last, so that a failure above leaves nothing behind.
    mContextListener = std::make_shared<ContextListener>(ContextListener{this});
    current->stage3D()->addEventListener(
        native::events::Event::CONTEXT3D_CREATE,
        native::Function::bindWeak(mContextListener, &ContextListener::onContextCreated), false, 0,
        true);
    mLayer = current->stage3D();
    mSetUp = true;
}

void FragmentFilter::stopListening() {
    if (!mContextListener) return;
    if (const auto layer = mLayer.lock()) {
        layer->removeEventListener(
            native::events::Event::CONTEXT3D_CREATE,
            native::Function::bindWeak(mContextListener, &ContextListener::onContextCreated));
    }
    mLayer.reset();
    mContextListener.reset();
}

void FragmentFilter::ContextListener::onContextCreated() {
    // Held for the call: the subclass's createPrograms may let go of the
    // filter, whose own steps come after it.
    const auto keep = filter->weak_from_this().lock();
    // A render since the context came has caught up already.
    if (sameOwner(filter->mProgramsContext, Velmora::currentContext())) return;
    filter->onContextCreated();
}

void FragmentFilter::onContextCreated() {
    mProgramsContext = Velmora::currentContext();
    // They belonged to the lost context: dropped, not disposed.
    mVertexBuffer = nullptr;
    mIndexBuffer = nullptr;
    disposePassTextures();
    // Asked for again before the subclass's code runs, so that a
    // createPrograms that raises does not leave the lost context's cache
    // drawn for good.
    if (mCache) cache();
    createPrograms();
}

void FragmentFilter::dispose() {
    stopListening();
    disposeBuffers();
    disposePassTextures();
    disposeCache();
}

// --- Properties ------------------------------------------------------------------------------

bool FragmentFilter::isCached() const {
    return mCache != nullptr || mCacheRequested;
}

void FragmentFilter::cache() {
    mCacheRequested = true;
    disposeCache();
}

void FragmentFilter::clearCache() {
    mCacheRequested = false;
    disposeCache();
}

void FragmentFilter::setResolution(double value) {
    checkResolution(value);
    mResolution = value;
}

void FragmentFilter::setNumPasses(std::int32_t value) {
    checkNumPasses(value);
    mNumPasses = value;
}

// --- Steps of subclasses ------------------------------------------------------------------------

void FragmentFilter::createPrograms() {
    throw native::Error(NOT_IMPLEMENTED);
}

void FragmentFilter::activate(std::int32_t, Context3D&, textures::Texture&) {
    throw native::Error(NOT_IMPLEMENTED);
}

void FragmentFilter::deactivate(std::int32_t, Context3D&, textures::Texture&) {}

std::shared_ptr<FragmentFilter::Program3D> FragmentFilter::assembleProgram(
    const native::NullableString& fragmentShader, const native::NullableString& vertexShader) {
    return RenderSupport::assembleProgram(vertexShader ? *vertexShader : STD_VERTEX_SHADER,
                                          fragmentShader ? *fragmentShader : STD_FRAGMENT_SHADER);
}

// --- Resources ---------------------------------------------------------------------------------

void FragmentFilter::updateBuffers(Context3D& context, const Rect2D& bounds) {
    mVertexData.setPosition(0, bounds.x, bounds.y);
    mVertexData.setPosition(1, bounds.right(), bounds.y);
    mVertexData.setPosition(2, bounds.x, bounds.bottom());
    mVertexData.setPosition(3, bounds.right(), bounds.bottom());
    if (!mVertexBuffer) {
        auto vertexBuffer =
            context.createVertexBuffer(4, utils::VertexData::ELEMENTS_PER_VERTEX, "staticDraw");
        auto indexBuffer = context.createIndexBuffer(6, "staticDraw");
        indexBuffer->uploadFromVector(mIndexData, 0, 6);
        mVertexBuffer = std::move(vertexBuffer);
        mIndexBuffer = std::move(indexBuffer);
    }
    mVertexBuffer->uploadFromVector(mVertexData.rawData(), 0, 4);
}

void FragmentFilter::updatePassTextures(double width, double height, double scale) {
    const std::size_t count = mNumPasses > 1 ? 2 : 1;
    const bool rebuild = mPassTextures.size() != count ||
                         std::fabs(mPassTextures[0]->nativeWidth() - width * scale) > 0.1 ||
                         std::fabs(mPassTextures[0]->nativeHeight() - height * scale) > 0.1;
    if (!rebuild) return;
    disposePassTextures();
    for (std::size_t i = 0; i < count; ++i) {
        mPassTextures.push_back(
            textures::Texture::empty(width, height, PMA, false, true, scale, "bgra", false));
    }
}

std::shared_ptr<textures::Texture> FragmentFilter::getPassTexture(std::int32_t pass) const {
    const auto index = static_cast<std::size_t>(pass % 2);
    return index < mPassTextures.size() ? mPassTextures[index] : nullptr;
}

void FragmentFilter::calculateBounds(display::DisplayObject& object,
                                     display::DisplayObject* targetSpace, double scale,
                                     bool intersectWithStage) {
    double marginX = mMarginX;
    double marginY = mMarginY;
    if (auto* stage = dynamic_cast<display::Stage*>(targetSpace)) {
        if (&object == stage || object.root() == &object) {
            // A filter on the root covers the whole stage, margins left out.
            mBounds = Rect2D{0, 0, static_cast<double>(stage->stageWidth()),
                             static_cast<double>(stage->stageHeight())};
            marginX = 0;
            marginY = 0;
        } else {
            mBounds = object.boundsIn(stage);
        }
        if (intersectWithStage) {
            const Rect2D stageBounds{0, 0, static_cast<double>(stage->stageWidth()),
                                     static_cast<double>(stage->stageHeight())};
            mBounds = utils::RectangleUtil::intersect(mBounds, stageBounds);
        }
    } else {
        mBounds = object.boundsIn(targetSpace);
    }
    // NaN sizes count as empty.
    if (!(mBounds.width > 0 && mBounds.height > 0)) return;

    mBounds.x -= marginX;
    mBounds.y -= marginY;
    mBounds.width += 2 * marginX;
    mBounds.height += 2 * marginY;

    const double minSize = native::toInt32(MIN_TEXTURE_SIZE / scale);
    const double width = mBounds.width > minSize ? mBounds.width : minSize;
    const double height = mBounds.height > minSize ? mBounds.height : minSize;
    mPotBounds = Rect2D{mBounds.x, mBounds.y, utils::getNextPowerOfTwo(width * scale) / scale,
                        utils::getNextPowerOfTwo(height * scale) / scale};
}

void FragmentFilter::disposePassTextures() {
    for (const auto& texture : mPassTextures)
        texture->dispose();
    mPassTextures.clear();
}

void FragmentFilter::disposeBuffers() {
    if (mVertexBuffer) mVertexBuffer->dispose();
    if (mIndexBuffer) mIndexBuffer->dispose();
    mVertexBuffer = nullptr;
    mIndexBuffer = nullptr;
}

void FragmentFilter::disposeCache() {
    if (!mCache) return;
    // Taken out first: a second dispose, even from inside this one, finds nothing.
    const auto cache = std::move(mCache);
    mCache = nullptr;
    cache->dispose();
}

// --- Drawing ------------------------------------------------------------------------------------

void FragmentFilter::render(display::DisplayObject& object, core::RenderSupport& support,
                            double parentAlpha) {
    // Held for the call: the object's drawing may let go of either, and both
    // are used after it.
    const auto keepFilter = weak_from_this().lock();
    const auto keepObject = object.weak_from_this().lock();
    // Drawn on a context that came after the one its programs and cache were
    // made on (a context3DCreate listener runs before the filter hears of the
    // new context): catch up first, or the lost context's cache is drawn.
    const auto contextHandle = Velmora::currentContext();
    if (mSetUp && contextHandle && !sameOwner(mProgramsContext, contextHandle)) {
        onContextCreated();
    }
    if (mode() == FragmentFilterMode::ABOVE) object.render(support, parentAlpha);
    if (mCacheRequested) {
        // A failed fill stays requested, so the next frame tries again.
        mCache = renderPasses(object, support, 1.0, true);
        mCacheRequested = false;
        disposePassTextures();
    }
    if (mCache) {
        mCache->render(support, parentAlpha);
    } else {
        renderPasses(object, support, parentAlpha, false);
    }
    if (mode() == FragmentFilterMode::BELOW) object.render(support, parentAlpha);
}

std::shared_ptr<display::QuadBatch> FragmentFilter::renderPasses(display::DisplayObject& object,
                                                                 core::RenderSupport& support,
                                                                 double parentAlpha,
                                                                 bool intoCache) {
    const auto& current = Velmora::current();
    // Held: the object's drawing may let go of the instance that owns it.
    const auto contextHandle = Velmora::currentContext();
    if (!contextHandle) throw utils::MissingContextError();
    if (!mSetUp) {
        throw native::IllegalOperationError(
            "Filter was not set up: make it with FragmentFilter::create");
    }
    if (!sameOwner(mProgramsContext, contextHandle)) onContextCreated();
    Context3D& context = *contextHandle;
    display::Stage* stage = object.stage();
    // Both held: the object's bounds or drawing may dispose the instance and
    // let go of it, and with it of its stage.
    const auto keepStage = stage ? stage->sharedSelf() : nullptr;
    const auto mainStage = current->stage();
    if (!mainStage) throw native::TypeError::nullReference();
    const double scale = current->contentScaleFactor() * mResolution;

    calculateBounds(object, stage, scale, !intoCache && mOffsetX == 0 && mOffsetY == 0);
    if (!(mBounds.width > 0 && mBounds.height > 0)) {
        disposePassTextures();
        return intoCache ? std::make_shared<display::QuadBatch>() : nullptr;
    }

    // Tested before anything is drawn or pushed, so a refusal changes nothing.
    if (support.renderTarget() && !utils::SystemUtil::supportsRelaxedTargetClearRequirement()) {
        throw native::IllegalOperationError(
            "To nest filters, you need at least host runtime version 15.");
    }

    updateBuffers(context, mPotBounds);
    updatePassTextures(mPotBounds.width, mPotBounds.height, scale);
    // Held for the passes: the object may dispose the filter or change its
    // passes while it draws, and the passes then end in an error of the
    // context, not in freed or missing textures and buffers.
    const std::int32_t numPasses = mNumPasses;
    const std::shared_ptr<textures::Texture> passTextures[2] = {mPassTextures[0],
                                                                getPassTexture(1)};
    const auto vertexBuffer = mVertexBuffer;
    const auto indexBuffer = mIndexBuffer;

    support.finishQuadBatch();
    support.raiseDrawCount(static_cast<std::uint32_t>(numPasses));
    // A cache texture that was not handed out goes when the pass fails, after
    // the scopes below have sent drawing back to the target it replaced.
    std::shared_ptr<textures::Texture> cacheTexture;
    auto disposeCacheTexture = native::utils::ScopeGuard([&]() noexcept {
        if (cacheTexture) utils::quietly([&] { cacheTexture->dispose(); });
    });
    // Everything the passes push or change on the support is put back by
    // these scopes, also when a pass or the object's drawing raises.
    core::MatrixScope matrix(support);
    core::Matrix3DScope matrix3D(support);
    core::ClipRectScope clip(support, mPotBounds, false);
    core::RenderTargetScope target(support);
    core::BlendModeScope blendMode(support);
    // The context's bindings.
    const auto unbind = [&] {
        context.setVertexBufferAt(mVertexPosAtID, nullptr, 0, "float4");
        context.setVertexBufferAt(mTexCoordsAtID, nullptr, 0, "float4");
        context.setTextureAt(mBaseTextureID, nullptr);
    };
    auto release = native::utils::ScopeGuard([&]() noexcept { utils::quietly(unbind); });

    if (intoCache) {
        cacheTexture = textures::Texture::empty(mPotBounds.width, mPotBounds.height, PMA, false,
                                                true, scale, "bgra", false);
    }

    // The object into pass texture 0.
    support.setRenderTarget(passTextures[0]);
    RenderSupport::clear(0, 0);
    support.setBlendMode(display::BlendMode::NORMAL);
    support.setStencilReferenceValue(0);
    support.setProjectionMatrix(mBounds.x, mBounds.y, mPotBounds.width, mPotBounds.height,
                                mainStage->stageWidth(), mainStage->stageHeight(),
                                mainStage->cameraPosition());
    object.render(support, parentAlpha);
    support.finishQuadBatch();

    // The passes, each from one pass texture into the other, the last onto the target.
    RenderSupport::setBlendFactors(PMA, display::BlendMode::NORMAL);
    support.loadIdentity();
    context.setVertexBufferAt(mVertexPosAtID, vertexBuffer, utils::VertexData::POSITION_OFFSET,
                              "float2");
    context.setVertexBufferAt(mTexCoordsAtID, vertexBuffer, utils::VertexData::TEXCOORD_OFFSET,
                              "float2");
    for (std::int32_t i = 0; i < numPasses; ++i) {
        if (i < numPasses - 1) {
            support.setRenderTarget(passTextures[(i + 1) % 2]);
            RenderSupport::clear(0, 0);
        } else if (intoCache) {
            support.setRenderTarget(cacheTexture);
            RenderSupport::clear(0, 0);
        } else {
            clip.pop();
            target.restore();
            support.translateMatrix(mOffsetX, mOffsetY);
            // The mode the object was handed with: its own, or the one it inherits.
            blendMode.restore();
            support.applyBlendMode(PMA);
        }
        textures::Texture& input = *passTextures[i % 2];
        mMvpMatrix->copyFrom(support.mvpMatrix3D());
        context.setProgramConstantsFromMatrix("vertex", mMvpConstantID, mMvpMatrix, true);
        context.setTextureAt(mBaseTextureID, input.base());
        activate(i, context, input);
        {
            // What activate bound is undone also when the draw fails.
            auto undoActivate = native::utils::ScopeGuard(
                [&]() noexcept { utils::quietly([&] { deactivate(i, context, input); }); });
            context.drawTriangles(indexBuffer, 0, 2);
            undoActivate.dismiss();
        }
        deactivate(i, context, input);
    }
    unbind();
    matrix.pop();
    matrix3D.pop();

    if (!intoCache) {
        release.dismiss();
        disposeCacheTexture.dismiss();
        return nullptr;
    }

    // The cache: back to the state the filter was handed, stencil value and
    // blend mode included, as after the passes onto the target.
    target.restore();
    clip.pop();
    blendMode.restore();

    // The batch holds the cache texture, which goes with its last holder: a
    // flattened sprite that copied the cache keeps drawing it after the
    // filter let the cache go.
    auto batch = std::make_shared<display::QuadBatch>();
    auto image = std::make_shared<display::Image>(cacheTexture);
    // The image's corner at the bounds' corner moved by the offsets, in the
    // object's own space, so that the cache follows the object.
    geom::Matrix2D toLocal = object.transformationTo(stage);
    toLocal.invert();
    utils::MatrixUtil::prependTranslation(toLocal, mBounds.x + mOffsetX, mBounds.y + mOffsetY);
    native::geom::Matrix placement;
    toLocal.copyTo(placement);
    batch->addImage(*image, 1.0, &placement);
    release.dismiss();
    disposeCacheTexture.dismiss();
    return batch;
}

std::shared_ptr<display::QuadBatch> FragmentFilter::compile(display::DisplayObject& object) {
    if (mCache) return mCache;
    // Held for the call, as in render.
    const auto keepFilter = weak_from_this().lock();
    const auto keepObject = object.weak_from_this().lock();
    // This support and its passes hand the context a scissor and stencil
    // value of their own; the frame that flattens goes on with its own.
    const core::ContextClipScope frameClip;
    RenderSupport support;
    auto disposeSupport =
        native::utils::ScopeGuard([&] { utils::quietly([&] { support.dispose(); }); });
    object.transformationTo(object.stage()).copyTo(support.modelViewMatrix());
    return renderPasses(object, support, 1.0, true);
}

}  // namespace velmora::filters
