#include "velmora/display/Sprite.h"

#include <algorithm>
#include <cfloat>

#include "velmora/core/RenderSupport.h"
#include "velmora/display/Stage.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/RectangleUtil.h"

namespace velmora::display {

namespace {

// Scratch objects of the clip code; their contents do not outlive one call.
struct Scratch {
    std::shared_ptr<native::geom::Matrix> matrix = std::make_shared<native::geom::Matrix>();
    native::geom::Point point;
    std::shared_ptr<native::geom::Rectangle> rect = std::make_shared<native::geom::Rectangle>();
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

}  // namespace

Sprite::Sprite() = default;

void Sprite::setClipRect(const std::shared_ptr<Rectangle>& value) {
    if (mClipRect && value) {
        mClipRect->copyFrom(*value);
    } else {
        mClipRect = value ? value->clone() : nullptr;
    }
}

std::shared_ptr<DisplayObject::Rectangle> Sprite::getClipRect(
    DisplayObject* targetSpace, const std::shared_ptr<Rectangle>& resultRect) {
    if (!mClipRect) return nullptr;
    auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
    Scratch& s = scratch();
    getTransformationMatrix(targetSpace, s.matrix);
    double minX = DBL_MAX;
    double minY = DBL_MAX;
    double maxX = -DBL_MAX;
    double maxY = -DBL_MAX;
    const Rectangle& clip = *mClipRect;
    for (const auto& [x, y] :
         {std::pair{clip.x, clip.y}, std::pair{clip.x, clip.bottom()},
          std::pair{clip.right(), clip.y}, std::pair{clip.right(), clip.bottom()}}) {
        utils::MatrixUtil::transformCoords(*s.matrix, x, y, s.point);
        minX = std::min(minX, s.point.x);
        maxX = std::max(maxX, s.point.x);
        minY = std::min(minY, s.point.y);
        maxY = std::max(maxY, s.point.y);
    }
    result->setTo(minX, minY, maxX - minX, maxY - minY);
    return result;
}

std::shared_ptr<DisplayObject::Rectangle> Sprite::getBounds(
    DisplayObject* targetSpace, const std::shared_ptr<Rectangle>& resultRect) {
    auto result = DisplayObjectContainer::getBounds(targetSpace, resultRect);
    if (mClipRect) {
        const auto& box = getClipRect(targetSpace, scratch().rect);
        utils::RectangleUtil::intersect(*result, *box, *result);
    }
    return result;
}

DisplayObject* Sprite::hitTest(const Point& localPoint, bool forTouch) {
    if (mClipRect && !mClipRect->containsPoint(localPoint)) return nullptr;
    return DisplayObjectContainer::hitTest(localPoint, forTouch);
}

void Sprite::render(core::RenderSupport& support, double parentAlpha) {
    if (mClipRect) {
        const auto& box = getClipRect(stage(), scratch().rect);
        if (support.pushClipRect(*box).isEmpty()) {
            support.popClipRect();
            return;
        }
    }
    DisplayObjectContainer::render(support, parentAlpha);
    if (mClipRect) support.popClipRect();
}

}  // namespace velmora::display
