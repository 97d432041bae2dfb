// Rectangle arithmetic of the core: intersection, fitting by a scale mode,
// making sizes non-negative, and bounds under a 2D matrix. Operations with a
// result take it by reference (it may be one of the inputs) and allocate
// nothing; the shared_ptr forms write into the given object, or a new one for
// null. intersect, normalize and getBounds also come for the framework's value
// types (velmora::geom), which the display tree and the render support use
// per frame; both forms compute the same bits.
//
//   using namespace velmora;
//   native::geom::Rectangle clip;
//   RectangleUtil::intersect(a, b, clip);
//   auto shown = RectangleUtil::fit(picture, screen, ScaleMode::SHOW_ALL, true);
//   velmora::geom::Rect2D box = RectangleUtil::getBounds(ownRect, matrix2D);
#pragma once

#include <memory>

#include "velmora/geom/Matrix2D.h"
#include "velmora/geom/Rect2D.h"
#include "velmora/native/Value.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"

namespace velmora::utils {

class RectangleUtil {
public:
    RectangleUtil() = delete;

    using Rectangle = native::geom::Rectangle;
    using Rect2D = velmora::geom::Rect2D;
    using Matrix2D = velmora::geom::Matrix2D;

    // The common area, or (0, 0, 0, 0) when they do not meet; rectangles that
    // share only an edge give one of width or height 0.
    static Rectangle& intersect(const Rectangle& rect1, const Rectangle& rect2,
                                Rectangle& resultRect);
    static std::shared_ptr<Rectangle> intersect(
        const Rectangle& rect1, const Rectangle& rect2,
        const std::shared_ptr<Rectangle>& resultRect = nullptr);
    static Rect2D intersect(const Rect2D& rect1, const Rect2D& rect2);

    // rectangle's size scaled by the mode ("showAll": the smaller factor,
    // "noBorder": the larger, "none": 1) and centred in `into`. pixelPerfect
    // rounds the factor to a whole number or a unit fraction 1/n: down for
    // "showAll", up for "noBorder". Another mode is an ArgumentError
    // "Invalid scaleMode: " + mode, and nothing is written.
    static Rectangle& fit(const Rectangle& rectangle, const Rectangle& into,
                          const native::NullableString& scaleMode, bool pixelPerfect,
                          Rectangle& resultRect);
    static std::shared_ptr<Rectangle> fit(const Rectangle& rectangle, const Rectangle& into,
                                          const native::NullableString& scaleMode = "showAll",
                                          bool pixelPerfect = false,
                                          const std::shared_ptr<Rectangle>& resultRect = nullptr);

    // A negative width or height made positive, the rectangle covering the same area.
    static void normalize(Rectangle& rect);
    static void normalize(Rect2D& rect);

    // The axis-aligned bounds of the corners (0, 0), (width, 0), (0, height)
    // and (width, height) under the matrix; the rectangle's position is not used.
    static Rectangle& getBounds(const Rectangle& rectangle,
                                const native::geom::Matrix& transformationMatrix,
                                Rectangle& resultRect);
    static std::shared_ptr<Rectangle> getBounds(
        const Rectangle& rectangle, const native::geom::Matrix& transformationMatrix,
        const std::shared_ptr<Rectangle>& resultRect = nullptr);
    static Rect2D getBounds(const Rect2D& rectangle, const Matrix2D& transformationMatrix);
};

}  // namespace velmora::utils
