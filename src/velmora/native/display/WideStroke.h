// The outer edge of a stroked rectangle or circle whose pen, through the
// matrix, reaches past the rasteriser's fixed-point coordinates (a tiny shape
// under a vast scale has a pen as wide as that scale). Stroking it would build
// the pen's outline at full size, which takes minutes and gigabytes; the
// renderer fills this edge instead, with the stroke's inner edge as a hole.
//
// The edge is a polygon in canvas pixels, its curves flattened finely only
// where they pass near the canvas (elsewhere a chord stands for a piece of
// curve, which changes nothing on the canvas), then cut to the canvas and a
// pixel around it, so every coordinate stays within reach.
//
//   WideStroke edge;
//   if (edge.circle(matrix, 0, 0, radius + half, width, height))
//       for (const auto& p : edge.outline()) ...
#pragma once

#include <vector>

#include "velmora/native/geom/Matrix.h"

namespace velmora::native::display {

class WideStroke {
public:
    struct Point {
        double x, y;
    };
    // How the stroke turns a rectangle's corners.
    enum class Corner { Round, Mitre, Bevel };

    // The edge of the rectangle from (left, top) to (right, bottom) stroked
    // with a pen of radius `half`, on a canvas of the given size. False when
    // nothing of it lies near the canvas or a coordinate does not fit a double.
    bool rectangle(const geom::Matrix& matrix, double left, double top, double right, double bottom,
                   double half, Corner corner, double width, double height);
    // A circle's outer edge: the circle of the radius plus the pen's.
    bool circle(const geom::Matrix& matrix, double x, double y, double radius, double width,
                double height);

    // The polygon, in canvas pixels, after a successful call.
    const std::vector<Point>& outline() const { return mOutline; }

private:
    void begin(const geom::Matrix& matrix, double width, double height);
    void lineTo(double x, double y);
    // A quarter (or less) of a circle from one angle to another, in user space.
    void arc(double x, double y, double radius, double from, double to, int depth);
    bool finish();
    bool nearCanvas(const Point& a, const Point& b, const Point& c) const;
    Point toCanvas(double x, double y) const;

    geom::Matrix mMatrix;
    double mWidth = 0, mHeight = 0;
    // Scratch kept between calls: the edge, and the edge while it is cut.
    std::vector<Point> mOutline, mCut;
};

}  // namespace velmora::native::display
