// A 2D point as a plain value: two doubles, no base class, 16 bytes. The
// display tree's hit tests and coordinate conversions run on it; the host's
// native::geom::Point stays the type of the public API and is converted at
// that edge.
//
//   velmora::geom::Point2D p{3, 4};
//   auto q = velmora::geom::Point2D::of(hostPoint);
//   q.copyTo(hostResult);
#pragma once

#include "velmora/native/geom/Point.h"

namespace velmora::geom {

struct Point2D {
    double x = 0;
    double y = 0;

    static Point2D of(const native::geom::Point& point) { return {point.x, point.y}; }
    void copyTo(native::geom::Point& point) const { point.setTo(x, y); }

    friend bool operator==(const Point2D&, const Point2D&) = default;
};

}  // namespace velmora::geom
