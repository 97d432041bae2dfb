// An axis-aligned rectangle as a plain value: x, y, width and height, no base
// class, 32 bytes. Bounds inside the display tree are computed in it; the
// host's native::geom::Rectangle stays the type of the public API. Like the
// host's, its right and bottom edges are outside.
//
//   velmora::geom::Rect2D r{0, 0, 10, 20};
//   r.contains({10, 5});                // false: the right edge is outside
//   r.copyTo(hostRectangle);
#pragma once

#include "velmora/geom/Point2D.h"
#include "velmora/native/geom/Rectangle.h"

namespace velmora::geom {

struct Rect2D {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static Rect2D of(const native::geom::Rectangle& r) { return {r.x, r.y, r.width, r.height}; }
    void copyTo(native::geom::Rectangle& r) const { r.setTo(x, y, width, height); }

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    // Half-open, as the host's containsPoint: left and top edges inside.
    bool contains(Point2D p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }

    friend bool operator==(const Rect2D&, const Rect2D&) = default;
};

}  // namespace velmora::geom
