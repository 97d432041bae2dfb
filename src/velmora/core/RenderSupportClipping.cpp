// RenderSupport: clipping (the clip-rectangle stack and the scissor handed
// to the context) and stencil masks.
#include <memory>
#include <string>

#include "velmora/core/BlendModeScope.h"
#include "velmora/core/MatrixScope.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Stage.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/geom/Point2D.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/RectangleUtil.h"
#include "velmora/utils/quietly.h"

namespace velmora::core {

namespace {

using utils::MatrixUtil;

// Shared by every instance; each use completes inside one call.
struct Scratch {
    // The object handed to the context as the scissor rectangle.
    std::shared_ptr<native::geom::Rectangle> scissorRect =
        std::make_shared<native::geom::Rectangle>();
    // Names handed to the context, made once.
    const std::string frontAndBack = "frontAndBack";
    const std::string equal = "equal";
    const std::string keep = "keep";
    const std::string incrementSaturate = "incrementSaturate";
    const std::string decrementSaturate = "decrementSaturate";
    // What the supports last handed to the context: the scissor and the
    // stencil reference value.
    RenderSupport::ContextClipState handed;
};

Scratch& scratch() {
    static Scratch s;
    static const bool registered =
        native::ClassState::addResetHook([] { s.handed = RenderSupport::ContextClipState{}; });
    (void)registered;
    return s;
}

}  // namespace

// --- Clipping --------------------------------------------------------------------------------

const RenderSupport::Rect2D& RenderSupport::pushClipRect(const Rect2D& rectangle,
                                                         bool intersectWithCurrent) {
    if (mClipRectStack.size() <= static_cast<std::size_t>(mClipRectStackSize)) {
        mClipRectStack.emplace_back();
    }
    const auto index = static_cast<std::size_t>(mClipRectStackSize);
    Rect2D& entry = mClipRectStack[index];
    entry = rectangle;
    if (intersectWithCurrent && mClipRectStackSize > 0) {
        entry = utils::RectangleUtil::intersect(entry, mClipRectStack[index - 1]);
    }
    ++mClipRectStackSize;
    applyClipRect();
    return entry;
}

void RenderSupport::popClipRect() {
    if (mClipRectStackSize <= 0) return;
    --mClipRectStackSize;
    applyClipRect();
}

void RenderSupport::applyClipRect() {
    finishQuadBatch();
    const auto& context = Velmora::currentContext();
    if (!context) return;
    if (mClipRectStackSize <= 0) {
        context->setScissorRectangle(nullptr);
        scratch().handed.scissored = false;
        return;
    }
    const Rect2D& clip = mClipRectStack[static_cast<std::size_t>(mClipRectStackSize - 1)];

    double width = 0;
    double height = 0;
    const auto target = renderTarget();
    if (target) {
        // The whole GPU texture under the target.
        const auto root = target->root();
        if (!root) throw native::TypeError::nullReference();
        width = native::toInt32(root->nativeWidth());
        height = native::toInt32(root->nativeHeight());
    } else {
        width = Velmora::current()->backBufferWidth();
        height = Velmora::current()->backBufferHeight();
    }

    const auto projection = geom::Matrix2D::of(mProjectionMatrix);
    const geom::Point2D topLeft = MatrixUtil::transformCoords(projection, clip.x, clip.y);
    const geom::Point2D bottomRight =
        MatrixUtil::transformCoords(projection, clip.right(), clip.bottom());
    const double left = width * (0.5 * topLeft.x + 0.5);
    const double top = height * (0.5 - 0.5 * topLeft.y);
    const Rect2D pixels{left, top, width * (0.5 * bottomRight.x + 0.5) - left,
                        height * (0.5 - 0.5 * bottomRight.y) - top};
    Rect2D scissor = utils::RectangleUtil::intersect(pixels, Rect2D{0, 0, width, height});
    // Nothing of an empty clip may show; a sub-pixel one keeps its fractions
    // and the context draws the pixels whose centres it holds.
    if (!(scissor.width > 0 && scissor.height > 0)) scissor = Rect2D{};
    handScissor(*context, scissor);
}

void RenderSupport::handScissor(native::display3D::Context3D& context, const Rect2D& scissor) {
    Scratch& s = scratch();
    scissor.copyTo(*s.scissorRect);
    context.setScissorRectangle(s.scissorRect);
    s.handed.scissored = true;
    s.handed.scissor = scissor;
}

const RenderSupport::Rectangle& RenderSupport::handedScissorRectangle() {
    return *scratch().scissorRect;
}

RenderSupport::ContextClipState RenderSupport::contextClipState() {
    return scratch().handed;
}

void RenderSupport::restoreContextClipState(const ContextClipState& state) {
    const auto& context = Velmora::currentContext();
    if (!context) return;
    if (state.scissored) {
        handScissor(*context, state.scissor);
    } else {
        context->setScissorRectangle(nullptr);
        scratch().handed.scissored = false;
    }
    context->setStencilReferenceValue(state.stencilReference, 0xFF, 0xFF);
    scratch().handed.stencilReference = state.stencilReference;
}

// --- Stencil masks ---------------------------------------------------------------------------

void RenderSupport::pushMask(display::DisplayObject& mask) {
    const std::size_t depth = mMasks.size();
    const std::uint32_t reference = mStencilReferenceValue;
    mMasks.push_back(&mask);
    ++mStencilReferenceValue;
    // A mask whose drawing raises is taken off again, and whatever part of
    // it reached the stencil goes back down: the push never happened.
    auto undo = native::utils::ScopeGuard([this, depth, reference]() noexcept {
        // Only ever shrinks: a drawing that reset the support (nextFrame) left
        // fewer masks, and growing back would push null ones.
        if (mMasks.size() > depth) mMasks.resize(depth);
        mStencilReferenceValue = reference;
        utils::quietly([this, reference] { lowerStencilLevel(reference + 1); });
    });
    // Pixels inside every earlier mask that this one covers go up by one.
    stencilMask(mask, scratch().incrementSaturate);
    undo.dismiss();
}

void RenderSupport::popMask() {
    if (mMasks.empty()) throw native::IllegalOperationError("popMask: no mask is pushed");
    display::DisplayObject& mask = *mMasks.back();
    mMasks.pop_back();
    --mStencilReferenceValue;
    // A mask whose drawing raises now still leaves the stencil as it was
    // before its push.
    auto complete = native::utils::ScopeGuard([this]() noexcept {
        utils::quietly([this] { lowerStencilLevel(mStencilReferenceValue + 1); });
    });
    // Its pixels go back down by one.
    stencilMask(mask, scratch().decrementSaturate);
    complete.dismiss();
}

void RenderSupport::stencilMask(display::DisplayObject& mask, const std::string& action) {
    // Held: the mask's drawing may let go of the instance that owns it.
    const auto context = Velmora::currentContext();
    if (!context) return;
    const Scratch& s = scratch();
    finishQuadBatch();
    context->setStencilActions(s.frontAndBack, s.equal, action, s.keep, s.keep);
    drawMask(mask);
    // From now on only pixels inside all masks in force are drawn, and the
    // stencil buffer stays as it is.
    context->setStencilReferenceValue(mStencilReferenceValue, 0xFF, 0xFF);
    scratch().handed.stencilReference = mStencilReferenceValue;
    context->setStencilActions(s.frontAndBack, s.equal, s.keep, s.keep, s.keep);
}

void RenderSupport::drawMask(display::DisplayObject& mask) {
    // Popped also when the mask's drawing raises.
    MatrixScope matrix(*this);
    if (display::Stage* stage = mask.stage()) {
        setModelView(mask.transformationTo(stage));
    } else {
        transformMatrix(mask);
    }
    // Parent alpha 0: invisible, while its fragments still mark the stencil.
    // That holds under "normal" only: "none" would write the transparent
    // colour and "mask" multiply the colour by 0, blackening the mask's area.
    // So the mask and its children draw under "normal", whatever modes the
    // masked object or they name.
    {
        BlendModeScope blendMode(*this);
        setBlendMode(display::BlendMode::NORMAL, display::BlendMode::NORMAL_ID);
        ++mMaskDrawings;
        const auto leave = native::utils::ScopeGuard([this] { --mMaskDrawings; });
        mask.drawAsMask([&] { mask.render(*this, 0.0); });
        finishQuadBatch();
    }
    matrix.pop();
}

void RenderSupport::lowerStencilLevel(std::uint32_t level) {
    const auto context = Velmora::currentContext();
    if (!context) return;
    // The failed drawing's quads: drawn now, they would mark the stencil
    // with whatever action is in force.
    currentBatch().reset();
    if (!mStencilCover) {
        mStencilCover = std::make_shared<display::QuadBatch>();
        display::Quad cover(2, 2);
        const native::geom::Matrix corner(1, 0, 0, 1, -1, -1);
        mStencilCover->addQuad(cover, 1.0, nullptr, std::nullopt, &corner,
                               display::BlendMode::NORMAL);
    }
    const Scratch& s = scratch();
    context->setScissorRectangle(nullptr);
    scratch().handed.scissored = false;
    context->setStencilReferenceValue(level, 0xFF, 0xFF);
    context->setStencilActions(s.frontAndBack, s.equal, s.decrementSaturate, s.keep, s.keep);
    // Under the identity the quad spans clip space, the whole target; parent
    // alpha 0 leaves the colour as it is.
    static const native::geom::Matrix3D identity;
    mStencilCover->renderCustom(identity, 0.0, display::BlendMode::NORMAL);
    context->setStencilActions(s.frontAndBack, s.equal, s.keep, s.keep, s.keep);
    context->setStencilReferenceValue(mStencilReferenceValue, 0xFF, 0xFF);
    scratch().handed.stencilReference = mStencilReferenceValue;
    applyClipRect();
}

void RenderSupport::setStencilReferenceValue(std::uint32_t value) {
    const auto& current = Velmora::current();
    if (!current) throw native::TypeError::nullReference();
    mStencilReferenceValue = value;
    if (current->contextValid()) {
        current->context()->setStencilReferenceValue(value, 0xFF, 0xFF);
        scratch().handed.stencilReference = value;
    }
}

}  // namespace velmora::core
