/*
 * Computes intersections, fits and bounds of rectangles. The arithmetic of intersect, normalize
 * and getBounds is written once, for Rect2D; the native Rectangle forms convert, call it and copy
 * the result back. The shared_ptr forms choose a target object and hand over to the reference
 * forms. fit works on native rectangles directly and takes its pixel-perfect factors from the
 * helpers at the top.
 */
#include "velmora/utils/RectangleUtil.h"

#include <cmath>
#include <limits>

#include "velmora/native/ArgumentError.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/ScaleMode.h"

namespace velmora::utils {

namespace {

std::shared_ptr<RectangleUtil::Rectangle> givenOrNew(
    const std::shared_ptr<RectangleUtil::Rectangle>& given) {
    // The given object itself comes back, so the caller's rectangle is overwritten and shared, not
    // copied.
    return given ? given : std::make_shared<RectangleUtil::Rectangle>();
}

// The smallest whole n ≥ 1 whose 1 / n is not above factor (factor > 0): the
// end of counting n up from 1, found from 1 / factor with at most a step or
// two of correction where consecutive wholes are still doubles.
double firstDivisorNotAbove(double factor) {
    double n = std::ceil(1.0 / factor);
    // From 2^53 up, n - 1 can round back to n and the loops could then run without end, so the
    // ceil result is used as it is.
    if (n < 0x1p53) {
        while (n > 1 && 1.0 / (n - 1) <= factor)
            --n;
        while (1.0 / n > factor)
            ++n;
    }
    return n;
}

// A whole number or a unit fraction 1/n near factor: not above it going
// down, not below it going up. Going up, an exact unit fraction 1/n (n ≥ 2)
// becomes 1/(n − 1). A factor that no such number can follow (0 or below,
// NaN) gives 1.
double nextSuitableScaleFactor(double factor, bool up) {
    // NaN fails every comparison, so the negated test catches it along with 0 and negatives.
    if (!(factor > 0)) return 1.0;
    if (up) {
        if (factor >= 0.5) return std::ceil(factor);
        // Below 0.5 the divisor is at least 3, so at least 2 is left after the subtraction: 0.4
        // has divisor 3 and goes up to 1/2.
        return 1.0 / (firstDivisorNotAbove(factor) - 1);
    }
    // 2.7 goes down to 2, and 0.4 goes down to 1/3.
    if (factor >= 1) return std::floor(factor);
    return 1.0 / firstDivisorNotAbove(factor);
}

}  // namespace

RectangleUtil::Rect2D RectangleUtil::intersect(const Rect2D& rect1, const Rect2D& rect2) {
    const double left = rect1.x > rect2.x ? rect1.x : rect2.x;
    const double right = rect1.right() < rect2.right() ? rect1.right() : rect2.right();
    const double top = rect1.y > rect2.y ? rect1.y : rect2.y;
    const double bottom = rect1.bottom() < rect2.bottom() ? rect1.bottom() : rect2.bottom();
    // (0, 0, 10, 10) and (6, 4, 10, 10) give left 6, right 10, top 4 and bottom 10, so the result
    // is (6, 4, 4, 6).
    if (left > right || top > bottom) return {};
    return {left, top, right - left, bottom - top};
}

RectangleUtil::Rectangle& RectangleUtil::intersect(const Rectangle& rect1, const Rectangle& rect2,
                                                   Rectangle& resultRect) {
    intersect(Rect2D::of(rect1), Rect2D::of(rect2)).copyTo(resultRect);
    return resultRect;
}

std::shared_ptr<RectangleUtil::Rectangle> RectangleUtil::intersect(
    const Rectangle& rect1, const Rectangle& rect2, const std::shared_ptr<Rectangle>& resultRect) {
    auto result = givenOrNew(resultRect);
    intersect(rect1, rect2, *result);
    return result;
}

RectangleUtil::Rectangle& RectangleUtil::fit(const Rectangle& rectangle, const Rectangle& into,
                                             const native::NullableString& scaleMode,
                                             bool pixelPerfect, Rectangle& resultRect) {
    if (!ScaleMode::isValid(scaleMode))
        throw native::ArgumentError("Invalid scaleMode: " + scaleMode.value_or("null"));

    // 100x50 into 250x200 gives factors 2.5 and 4. "showAll" takes 2.5, or 2 when pixel perfect,
    // which makes 200x100 at offset (25, 50); "noBorder" takes 4, which makes 400x200 at offset
    // (-75, 0).
    const double factorX = into.width / rectangle.width;
    const double factorY = into.height / rectangle.height;
    double factor = 1.0;
    if (*scaleMode == ScaleMode::SHOW_ALL) {
        factor = factorX < factorY ? factorX : factorY;
        if (pixelPerfect) factor = nextSuitableScaleFactor(factor, false);
    } else if (*scaleMode == ScaleMode::NO_BORDER) {
        factor = factorX > factorY ? factorX : factorY;
        if (pixelPerfect) factor = nextSuitableScaleFactor(factor, true);
    }
    const double width = rectangle.width * factor;
    const double height = rectangle.height * factor;
    // The arguments are worked out before setTo writes, which is why resultRect may be rectangle
    // or into.
    resultRect.setTo(into.x + (into.width - width) * 0.5, into.y + (into.height - height) * 0.5,
                     width, height);
    return resultRect;
}

std::shared_ptr<RectangleUtil::Rectangle> RectangleUtil::fit(
    const Rectangle& rectangle, const Rectangle& into, const native::NullableString& scaleMode,
    bool pixelPerfect, const std::shared_ptr<Rectangle>& resultRect) {
    // Checked here as well, so that a bad mode raises before a new rectangle is allocated.
    if (!ScaleMode::isValid(scaleMode))
        throw native::ArgumentError("Invalid scaleMode: " + scaleMode.value_or("null"));
    auto result = givenOrNew(resultRect);
    fit(rectangle, into, scaleMode, pixelPerfect, *result);
    return result;
}

void RectangleUtil::normalize(Rect2D& rect) {
    if (rect.width < 0) {
        // The position moves while the width is still negative: x 10 with width -4 becomes x 6
        // with width 4.
        rect.x += rect.width;
        rect.width = -rect.width;
    }
    if (rect.height < 0) {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
}

void RectangleUtil::normalize(Rectangle& rect) {
    auto value = Rect2D::of(rect);
    normalize(value);
    value.copyTo(rect);
}

RectangleUtil::Rect2D RectangleUtil::getBounds(const Rect2D& rectangle,
                                               const Matrix2D& transformationMatrix) {
    static constexpr double CORNERS[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    double minX = std::numeric_limits<double>::max(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (const auto& p : CORNERS) {
        const auto corner = MatrixUtil::transformCoords(
            transformationMatrix, p[0] * rectangle.width, p[1] * rectangle.height);
        // A quarter turn that maps (x, y) to (-y, x) takes a 10x20 rectangle to the corners (0,
        // 0), (0, 10), (-20, 0) and (-20, 10), so the bounds are (-20, 0, 20, 10).
        if (minX > corner.x) minX = corner.x;
        if (maxX < corner.x) maxX = corner.x;
        if (minY > corner.y) minY = corner.y;
        if (maxY < corner.y) maxY = corner.y;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

RectangleUtil::Rectangle& RectangleUtil::getBounds(const Rectangle& rectangle,
                                                   const native::geom::Matrix& transformationMatrix,
                                                   Rectangle& resultRect) {
    getBounds(Rect2D::of(rectangle), Matrix2D::of(transformationMatrix)).copyTo(resultRect);
    return resultRect;
}

std::shared_ptr<RectangleUtil::Rectangle> RectangleUtil::getBounds(
    const Rectangle& rectangle, const native::geom::Matrix& transformationMatrix,
    const std::shared_ptr<Rectangle>& resultRect) {
    auto result = givenOrNew(resultRect);
    getBounds(rectangle, transformationMatrix, *result);
    return result;
}

}  // namespace velmora::utils
