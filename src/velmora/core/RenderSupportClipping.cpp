// RenderSupport: clipping (the clip-rectangle stack and the scissor handed
// to the context) and stencil masks.
#include <memory>
#include <string>

#include "native/ClassState.h"
#include "native/IllegalOperationError.h"
#include "native/Number.h"
#include "native/TypeError.h"
#include "native/display3D/Context3D.h"
#include "native/geom/Rectangle.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Stage.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/geom/Point2D.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/RectangleUtil.h"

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
    mMasks.push_back(&mask);
    ++mStencilReferenceValue;
    // Pixels inside every earlier mask that this one covers go up by one.
    stencilMask(mask, scratch().incrementSaturate);
}

void RenderSupport::popMask() {
    if (mMasks.empty()) throw native::IllegalOperationError("popMask: no mask is pushed");
    display::DisplayObject& mask = *mMasks.back();
    mMasks.pop_back();
    --mStencilReferenceValue;
    // Its pixels go back down by one.
    stencilMask(mask, scratch().decrementSaturate);
}

void RenderSupport::stencilMask(display::DisplayObject& mask, const std::string& action) {
    const auto& context = Velmora::currentContext();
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
    pushMatrix();
    if (display::Stage* stage = mask.stage()) {
        setModelView(mask.transformationTo(stage));
    } else {
        transformMatrix(mask);
    }
    // Parent alpha 0: invisible, while its fragments still mark the stencil.
    mask.drawAsMask([&] { mask.render(*this, 0.0); });
    finishQuadBatch();
    popMatrix();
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
