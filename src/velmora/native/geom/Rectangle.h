// The host's axis-aligned rectangle: x, y, width and height as public doubles,
// with the derived edges. A plain value; operations that hand out a new
// rectangle return it in std::shared_ptr, as the host's result objects are.
//
//   native::geom::Rectangle r(0, 0, 10, 20);
//   r.containsPoint(native::geom::Point(10, 5));   // false: the right edge is outside
//   auto cut = r.intersection(native::geom::Rectangle(5, 5, 10, 10));   // (5, 5, 5, 10)
#pragma once

#include <memory>
#include <string>

#include "velmora/native/Object.h"
#include "velmora/native/geom/Point.h"

namespace velmora::native::geom {

class Rectangle : public Object {
public:
    explicit Rectangle(double initialX = 0, double initialY = 0, double initialWidth = 0,
                       double initialHeight = 0)
        : x(initialX), y(initialY), width(initialWidth), height(initialHeight) {}

    std::string qualifiedClassName() const override { return "native.geom::Rectangle"; }
    // "(x=0, y=0, w=10, h=20)".
    std::string toString() const override;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    // Move the right or bottom edge; the left and top edges stay, so the size changes.
    void setRight(double value) { width = value - x; }
    void setBottom(double value) { height = value - y; }

    void setTo(double newX, double newY, double newWidth, double newHeight);
    void copyFrom(const Rectangle& source) {
        setTo(source.x, source.y, source.width, source.height);
    }
    std::shared_ptr<Rectangle> clone() const;

    // A width or height of 0 or less.
    bool isEmpty() const { return width <= 0 || height <= 0; }
    // All four fields 0.
    void setEmpty() { setTo(0, 0, 0, 0); }

    // Half-open: the left and top edges are inside, the right and bottom edges outside.
    bool containsPoint(const Point& point) const;

    // From the larger left and top edges to the smaller right and bottom ones;
    // (0, 0, 0, 0) when either input or the overlap has a side of 0 or less.
    std::shared_ptr<Rectangle> intersection(const Rectangle& toIntersect) const;
    // The host's `union` (a C++ keyword here): the smallest rectangle around
    // both; an empty input adds nothing, so the union with an empty rectangle is
    // a copy of the other.
    std::shared_ptr<Rectangle> union_(const Rectangle& toUnion) const;

    // Grows by dx on the left and on the right and by dy at the top and the bottom.
    void inflate(double dx, double dy);

    double x;
    double y;
    double width;
    double height;
};

}  // namespace velmora::native::geom
