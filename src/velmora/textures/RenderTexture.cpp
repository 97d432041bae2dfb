#include "velmora/textures/RenderTexture.h"

#include <utility>

#include "velmora/core/ClipRectScope.h"
#include "velmora/core/ContextClipScope.h"
#include "velmora/core/ContextData.h"
#include "velmora/core/FrameMark.h"
#include "velmora/core/MaskScope.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/RenderTargetScope.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Image.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/VertexBuffer3D.h"
#include "velmora/native/display3D/textures/RectangleTexture.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/TextureSmoothing.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/SystemUtil.h"
#include "velmora/utils/execute.h"
#include "velmora/utils/getNextPowerOfTwo.h"
#include "velmora/utils/quietly.h"

namespace velmora::textures {

namespace {

using core::Velmora;

bool& optimizePersistent() {
    static bool value = false;
    static const bool registered = native::ClassState::addResetHook([] { value = false; });
    (void)registered;
    return value;
}

double resolvedScale(double scale) {
    return scale <= 0 ? Velmora::currentContentScaleFactor() : scale;
}

}  // namespace

bool RenderTexture::optimizePersistentBuffers() {
    return optimizePersistent();
}
void RenderTexture::setOptimizePersistentBuffers(bool value) {
    optimizePersistent() = value;
}

std::shared_ptr<Texture> RenderTexture::makeTexture(double width, double height, double scale,
                                                    const std::string& format, bool repeat) {
    return Texture::empty(width, height, PMA, false, true, scale, format, repeat);
}

std::shared_ptr<Texture> RenderTexture::makeActiveTexture(std::int32_t width, std::int32_t height,
                                                          double scale, const std::string& format,
                                                          bool repeat) {
    if (!Velmora::currentContext()) throw utils::MissingContextError::tooEarly();
    const double pixelsPerPoint = resolvedScale(scale);
    double legalWidth = width;
    double legalHeight = height;
    if (!supportsNonPotDimensions()) {
        legalWidth = utils::getNextPowerOfTwo(width * pixelsPerPoint) / pixelsPerPoint;
        legalHeight = utils::getNextPowerOfTwo(height * pixelsPerPoint) / pixelsPerPoint;
    }
    return makeTexture(legalWidth, legalHeight, pixelsPerPoint, format, repeat);
}

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height, bool persistent, double scale,
                             const std::string& format, bool repeat)
    : SubTexture(makeActiveTexture(width, height, scale, format, repeat),
                 std::make_shared<Rectangle>(0, 0, width, height), true),
      mActiveTexture(parent()),
      mIsPersistent(persistent) {
    // A failure past this point would leave the GPU texture to its owner's
    // destructor; dispose it at once instead.
    // Setting up a support hands its clip state to the context; a frame
    // that makes a render texture goes on with its own.
    core::ContextClipScope frameClip;
    try {
        const double pixelsPerPoint = resolvedScale(scale);
        mSupport = std::make_unique<core::RenderSupport>();
        const auto root = mActiveTexture->root();
        mSupport->setProjectionMatrix(0, 0, root->width(), root->height(), width, height);
        if (persistent && (!optimizePersistentBuffers() ||
                           !utils::SystemUtil::supportsRelaxedTargetClearRequirement())) {
            mBufferTexture = makeTexture(mActiveTexture->width(), mActiveTexture->height(),
                                         pixelsPerPoint, format, repeat);
            mHelperImage = std::make_shared<display::Image>(mBufferTexture);
            mHelperImage->setSmoothing(TextureSmoothing::NONE);
        }
        frameClip.restore();
    } catch (...) {
        dispose();
        throw;
    }
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::dispose() {
    if (mDisposed) return;
    mDisposed = true;
    if (mSupport) mSupport->dispose();
    mActiveTexture->dispose();
    if (mBufferTexture) {
        mBufferTexture->dispose();
        if (mHelperImage) mHelperImage->dispose();
    }
    // The parent is one of the two textures, disposed above: the sub-texture
    // part has nothing more to release.
}

// --- Size probe ------------------------------------------------------------------------------

bool RenderTexture::supportsNonPotDimensions() {
    const auto& current = Velmora::current();
    const auto& context = Velmora::currentContext();
    if (!current || !context) throw utils::MissingContextError();
    core::ContextData* data = current->contextData();
    if (!data) throw native::TypeError::nullReference();
    if (data->supportsNonPotDimensions) return *data->supportsNonPotDimensions;

    bool answer = false;
    const bool constrained = current->profile() && *current->profile() == "baselineConstrained";
    if (!constrained && native::system::HostFeatures::current().rectangleTextures) {
        std::shared_ptr<native::display3D::textures::RectangleTexture> texture;
        std::shared_ptr<native::display3D::VertexBuffer3D> buffer;
        {
            // Drawing goes back where it went before the probe, also after a
            // failed step, and what the probe made is released either way.
            auto restore = native::utils::ScopeGuard([&]() noexcept {
                utils::quietly([] { core::RenderSupport::restoreRenderTarget(); });
                if (texture) texture->dispose();
                if (buffer) buffer->dispose();
            });
            try {
                texture = context->createRectangleTexture(2, 3, "bgra", true);
                context->setRenderToTexture(texture, false, 0, 0, 0);
                context->clear();
                buffer = context->createVertexBuffer(1, 1, "staticDraw");
                answer = true;
            } catch (const native::Error&) {
                answer = false;
            }
        }
    }
    data->supportsNonPotDimensions = answer;
    return answer;
}

// --- Drawing -----------------------------------------------------------------------------------

void RenderTexture::draw(display::DisplayObjectRef object, const native::geom::Matrix* matrix,
                         double alpha, std::int32_t antiAliasing) {
    if (!object) return;
    renderBundled(nullptr, object, matrix, alpha, antiAliasing);
}

void RenderTexture::drawBundled(const native::Function& drawingBlock, std::int32_t antiAliasing) {
    renderBundled(&drawingBlock, nullptr, nullptr, 1.0, antiAliasing);
}

void RenderTexture::render(display::DisplayObject& object, const native::geom::Matrix* matrix,
                           double alpha) {
    const auto filter = object.filter();
    const auto mask = object.mask();
    core::RenderSupport& support = *mSupport;
    support.loadIdentity();
    const std::string& mode = object.blendMode();
    support.setBlendMode(mode == display::BlendMode::AUTO ? display::BlendMode::NORMAL : mode);
    if (matrix) {
        support.prependMatrix(*matrix);
    } else {
        support.transformMatrix(object);
    }
    // Popped also when the drawing raises: the stencil reference value of
    // this texture's support stays right for its next pass.
    core::MaskScope masked(support, mask.get());
    if (filter) {
        filter->render(object, support, alpha);
    } else {
        object.render(support, alpha);
    }
    masked.pop();
}

void RenderTexture::renderBundled(const native::Function* block, display::DisplayObjectRef object,
                                  const native::geom::Matrix* matrix, double alpha,
                                  std::int32_t antiAliasing) {
    // Held for the pass: the block or the object's drawing may let go of this
    // texture, whose support and textures the pass's end still uses.
    const auto keep = weak_from_this().lock();
    const auto drawContent = [&] {
        if (block) {
            utils::execute(*block, nullptr, nullptr, 1.0);
        } else {
            render(*object, matrix, alpha);
        }
    };
    // Inside a pass of this texture (a draw or a bundle in its block) the
    // drawing joins that pass: another would swap or clear what it holds.
    if (mDrawing) {
        drawContent();
        return;
    }
    if (!Velmora::currentContext()) throw utils::MissingContextError();
    // Held: the drawing may dispose the instance, which then leaves current().
    const auto current = Velmora::current();
    if (!current->contextValid()) return;
    // A frame of the current instance meanwhile, unless inside one already:
    // the pass reaches its context through current(), which no other
    // instance's code run by the drawing may keep.
    const core::FrameMark frame(*current);
    core::RenderSupport& support = *mSupport;

    if (isDoubleBuffered()) {
        std::swap(mActiveTexture, mBufferTexture);
        mHelperImage->setTexture(mBufferTexture);
    }
    // Put back at the pass's end, also when the drawing raises: the
    // support's target and clip, then the scissor and stencil reference
    // value of the frame around this pass (when there is one).
    core::ContextClipScope frameClip;
    core::ClipRectScope clip(support, core::RenderSupport::Rect2D{0, 0, mActiveTexture->width(),
                                                                  mActiveTexture->height()});
    core::RenderTargetScope target(support);
    {
        // The pass's quads go into this texture and the support starts the
        // next pass afresh, also after a failed drawing.
        auto endDrawing = native::utils::ScopeGuard([&]() noexcept {
            mDrawing = false;
            utils::quietly([&] { support.finishQuadBatch(); });
            utils::quietly([&] { support.nextFrame(); });
        });
        support.setRenderTarget(mActiveTexture, antiAliasing);
        // This target's own stencil buffer starts at 0, whatever the frame's
        // masks raised the reference to.
        support.setStencilReferenceValue(support.stencilReferenceValue());
        if (isDoubleBuffered() || !mIsPersistent || !mBufferReady) core::RenderSupport::clear();
        if (isDoubleBuffered() && mBufferReady) {
            mHelperImage->render(support, 1.0);
        } else {
            mBufferReady = true;
        }
        mDrawing = true;
        drawContent();
        mDrawing = false;
        support.finishQuadBatch();
        support.nextFrame();
        endDrawing.dismiss();
    }
    target.restore();
    clip.pop();
    frameClip.restore();
}

void RenderTexture::clear(std::uint32_t rgb, double alpha) {
    const auto& current = Velmora::current();
    if (!current || !current->contextValid()) return;
    // The GPU texture's own clear premultiplies the colour and puts the
    // stored render target back afterwards.
    mActiveTexture->root()->clear(rgb, alpha);
    mBufferReady = true;
}

}  // namespace velmora::textures
