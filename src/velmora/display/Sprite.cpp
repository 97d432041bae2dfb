#include "velmora/display/Sprite.h"

#include <algorithm>
#include <cfloat>

#include "velmora/core/RenderSupport.h"
#include "velmora/display/Stage.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/RectangleUtil.h"

namespace velmora::display {

Sprite::Sprite() = default;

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
    const Rect2D bounds = DisplayObjectContainer::boundsIn(targetSpace);
    if (!mClipRect) return bounds;
    return utils::RectangleUtil::intersect(bounds, clipBoxIn(targetSpace));
}

DisplayObject* Sprite::hitTestAt(Point2D localPoint, bool forTouch) {
    if (mClipRect && !Rect2D::of(*mClipRect).contains(localPoint)) return nullptr;
    return DisplayObjectContainer::hitTestAt(localPoint, forTouch);
}

void Sprite::render(core::RenderSupport& support, double parentAlpha) {
    if (mClipRect) {
        const Rect2D& pushed = support.pushClipRect(clipBoxIn(stage()));
        if (!(pushed.width > 0 && pushed.height > 0)) {
            support.popClipRect();
            return;
        }
    }
    DisplayObjectContainer::render(support, parentAlpha);
    if (mClipRect) support.popClipRect();
}

}  // namespace velmora::display
