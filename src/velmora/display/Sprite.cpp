#include "velmora/display/Sprite.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "velmora/core/ClipRectScope.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Stage.h"
#include "velmora/display/checkTextureNotDisposed.h"
#include "velmora/events/Event.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/RectangleUtil.h"
#include "velmora/utils/quietly.h"

namespace velmora::display {

Sprite::Sprite() = default;
Sprite::~Sprite() = default;

void Sprite::dispose() {
    disposeFlattenedContents();
    DisplayObjectContainer::dispose();
}

void Sprite::flatten(bool ignoreChildOrder) {
    mFlattenRequested = true;
    mFlattenOptimized = ignoreChildOrder;
    broadcastEventWith(events::Event::FLATTEN);
}

void Sprite::unflatten() {
    mFlattenRequested = false;
    disposeFlattenedContents();
}

void Sprite::disposeFlattenedContents() {
    if (!mFlattenedContents) return;
    const auto batches = std::move(mFlattenedContents);
    // The running compile writes into them; it disposes them when it ends.
    if (batches.get() == mCompiling) return;
    for (const auto& batch : *batches)
        batch->dispose();
}

void Sprite::setClipRect(const std::shared_ptr<Rectangle>& value) {
    if (mClipRect && value) {
        mClipRect->copyFrom(*value);
    } else {
        mClipRect = value ? value->clone() : nullptr;
    }
}

DisplayObject::Rect2D Sprite::clipBoxIn(DisplayObjectRef targetSpace) {
    const Matrix2D matrix = transformationTo(targetSpace);
    double minX = DBL_MAX;
    double minY = DBL_MAX;
    double maxX = -DBL_MAX;
    double maxY = -DBL_MAX;
    const Rectangle& clip = *mClipRect;
    for (const auto& [x, y] :
         {std::pair{clip.x, clip.y}, std::pair{clip.x, clip.bottom()},
          std::pair{clip.right(), clip.y}, std::pair{clip.right(), clip.bottom()}}) {
        const Point2D corner = utils::MatrixUtil::transformCoords(matrix, x, y);
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::shared_ptr<DisplayObject::Rectangle> Sprite::getClipRect(
    DisplayObjectRef targetSpace, const std::shared_ptr<Rectangle>& resultRect) {
    if (!mClipRect) return nullptr;
    auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
    clipBoxIn(targetSpace).copyTo(*result);
    return result;
}

DisplayObject::Rect2D Sprite::boundsIn(DisplayObjectRef targetSpace) {
    if (!mClipRect) return DisplayObjectContainer::boundsIn(targetSpace);
    // Held past the children's measuring, whose user code may drop its last
    // other owner, for the clip box.
    const auto keepTarget = targetSpace ? targetSpace->weak_from_this().lock() : nullptr;
    const Rect2D bounds = DisplayObjectContainer::boundsIn(targetSpace);
    return utils::RectangleUtil::intersect(bounds, clipBoxIn(targetSpace));
}

DisplayObject* Sprite::hitTestAt(Point2D localPoint, bool forTouch) {
    if (mClipRect && !Rect2D::of(*mClipRect).contains(localPoint)) return nullptr;
    return DisplayObjectContainer::hitTestAt(localPoint, forTouch);
}

void Sprite::render(core::RenderSupport& support, double parentAlpha) {
    if (!mClipRect) {
        if (isFlattened()) {
            renderFlattened(support, parentAlpha);
        } else {
            DisplayObjectContainer::render(support, parentAlpha);
        }
        return;
    }
    // Popped also when the drawing raises, so the frames after a failed one
    // start with the clip stack they expect.
    core::ClipRectScope clip(support, clipBoxIn(stage()));
    if (clip.rect().width > 0 && clip.rect().height > 0) {
        if (isFlattened()) {
            renderFlattened(support, parentAlpha);
        } else {
            DisplayObjectContainer::render(support, parentAlpha);
        }
    }
    clip.pop();
}

void Sprite::renderFlattened(core::RenderSupport& support, double parentAlpha) {
    // Held from a compile on, whose walk may drop the sprite's last owner.
    std::shared_ptr<native::Object> self;
    if (mFlattenRequested) {
        self = weak_from_this().lock();
        // A compile inside one that is running (the walk drew the sprite
        // again) fills a vector of its own; the outer one then lets its go.
        if (!mFlattenedContents || mFlattenedContents.get() == mCompiling) {
            mFlattenedContents = std::make_shared<Batches>();
        }
        compileFlattened(support);
        // Unflattened or disposed meanwhile: left out of this frame.
        if (!mFlattenedContents) return;
    }
    const double alpha = parentAlpha * this->alpha();
    const auto& batches = *mFlattenedContents;
    // Taken before the pending quads are drawn, which refills the support's matrix.
    static native::geom::Matrix3D mvpMatrix;
    mvpMatrix.copyFrom(support.mvpMatrix3D());
    support.finishQuadBatch();
    support.raiseDrawCount(static_cast<std::uint32_t>(batches.size()));
    for (const auto& batch : batches) {
        // The flattened images are gone: the sprite is the object to name.
        checkTextureNotDisposed(batch->texture().get(), *this);
        const std::string& mode =
            batch->blendMode() == BlendMode::AUTO ? support.blendMode() : batch->blendMode();
        batch->renderCustom(mvpMatrix, alpha, mode);
    }
}

void Sprite::compileFlattened(core::RenderSupport& support) {
    const auto batches = mFlattenedContents;
    const Batches* const outerCompile = std::exchange(mCompiling, batches.get());
    // Taken now: a flatten from the walk asks for a compile of its own.
    mFlattenRequested = false;
    const bool optimize = mFlattenOptimized;
    const native::utils::ScopeGuard end([&]() noexcept {
        mCompiling = outerCompile;
        if (mFlattenedContents == batches) return;
        // Let go during the walk: nobody else draws or disposes them.
        for (const auto& batch : *batches)
            utils::quietly([&] { batch->dispose(); });
    });
    // A compile that raises leaves the request pending, unless the walk
    // dropped the batches.
    native::utils::ScopeGuard pending([&]() noexcept {
        if (mFlattenedContents == batches) mFlattenRequested = true;
    });
    QuadBatch::compile(*this, *batches);
    if (optimize) QuadBatch::optimize(*batches);
    pending.dismiss();
    support.applyClipRect();
}

}  // namespace velmora::display
