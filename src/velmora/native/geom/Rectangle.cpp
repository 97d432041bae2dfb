/*
 * Works on edges rather than sizes where two rectangles meet: intersection and union_ pick the
 * outer or inner left, top, right and bottom, then turn them back into a position and size in a
 * new object.
 */
#include "velmora/native/geom/Rectangle.h"

#include <algorithm>

#include "velmora/native/Number.h"

namespace velmora::native::geom {

std::string Rectangle::toString() const {
    return "(x=" + numberToString(x) + ", y=" + numberToString(y) + ", w=" + numberToString(width) +
           ", h=" + numberToString(height) + ")";
}

void Rectangle::setTo(double newX, double newY, double newWidth, double newHeight) {
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
}

std::shared_ptr<Rectangle> Rectangle::clone() const {
    return std::make_shared<Rectangle>(*this);
}

bool Rectangle::containsPoint(const Point& point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

std::shared_ptr<Rectangle> Rectangle::intersection(const Rectangle& toIntersect) const {
    auto result = std::make_shared<Rectangle>();
    if (isEmpty() || toIntersect.isEmpty()) return result;
    double l = std::max(x, toIntersect.x);
    double t = std::max(y, toIntersect.y);
    double r = std::min(right(), toIntersect.right());
    double b = std::min(bottom(), toIntersect.bottom());
    // Rectangles that merely touch do not overlap: x from 0 to 10 against x from 10 to 15 gives l
    // = 10 and r = 10, so the result stays all zeros.
    if (r <= l || b <= t) return result;
    result->setTo(l, t, r - l, b - t);
    return result;
}

std::shared_ptr<Rectangle> Rectangle::union_(const Rectangle& toUnion) const {
    if (isEmpty()) return toUnion.clone();
    if (toUnion.isEmpty()) return clone();
    double l = std::min(x, toUnion.x);
    double t = std::min(y, toUnion.y);
    double r = std::max(right(), toUnion.right());
    double b = std::max(bottom(), toUnion.bottom());
    return std::make_shared<Rectangle>(l, t, r - l, b - t);
}

void Rectangle::inflate(double dx, double dy) {
    // Negative amounts shrink, with no floor at 0: inflate(-6, 0) on a width of 10 leaves -2,
    // which isEmpty() reports as empty.
    x -= dx;
    width += 2 * dx;
    y -= dy;
    height += 2 * dy;
}

}  // namespace velmora::native::geom
