/*
 * Builds the outer edge of a wide stroke as a polygon in canvas pixels, small enough for a
 * rasteriser however large the matrix scale is. rectangle() and circle() both start with begin(),
 * add corners through lineTo() and curves through arc(), and end with finish(), which cuts the
 * result to the canvas plus one pixel. Points are mapped to the canvas as they are added, so
 * flattening and cutting work in pixels. The outline and its scratch copy are shared by these
 * steps, so each call replaces the previous outline.
 */
#include "velmora/native/display/WideStroke.h"

#include <algorithm>
#include <cmath>

namespace velmora::native::display {

namespace {

// How far a chord may lie from its curve near the canvas, in pixels.
constexpr double TOLERANCE = 0.1;
// Halvings of a quarter circle at most: a double's angle ends long before.
constexpr int DEEPEST = 48;

// Cuts a closed polygon to one side of a line x = bound or y = bound.
void cut(const std::vector<WideStroke::Point>& from, std::vector<WideStroke::Point>& to,
         bool alongX, double bound, bool keepBelow) {
    // The target is emptied first, so `from` and `to` must be different vectors.
    to.clear();
    const auto coordinate = [&](const WideStroke::Point& p) { return alongX ? p.x : p.y; };
    const auto kept = [&](const WideStroke::Point& p) {
        return keepBelow ? coordinate(p) <= bound : coordinate(p) >= bound;
    };
    for (std::size_t i = 0; i < from.size(); ++i) {
        const WideStroke::Point& p = from[i];
        // The index wraps, so the last point is joined to the first and the polygon stays closed.
        const WideStroke::Point& q = from[(i + 1) % from.size()];
        if (kept(p)) to.push_back(p);
        if (kept(p) != kept(q)) {
            // The two ends lie on different sides, so the divisor is not zero. From x = -3 to x =
            // 1 with the bound at -1, t is 2 / 4 = 0.5. An infinite end gives NaN here, which
            // finish() detects.
            const double t = (bound - coordinate(p)) / (coordinate(q) - coordinate(p));
            to.push_back(alongX ? WideStroke::Point{bound, p.y + t * (q.y - p.y)}
                                : WideStroke::Point{p.x + t * (q.x - p.x), bound});
        }
    }
}

}  // namespace

bool WideStroke::rectangle(const geom::Matrix& matrix, double left, double top, double right,
                           double bottom, double half, Corner corner, double width, double height) {
    begin(matrix, width, height);
    // Clockwise on the canvas (y down), from the top edge's left end.
    switch (corner) {
        case Corner::Round:
            // arc() adds its end but not its start, so each straight side must first be drawn to
            // the point where the next arc begins.
            lineTo(left, top - half);
            lineTo(right, top - half);
            arc(right, top, half, -M_PI / 2, 0, DEEPEST);
            lineTo(right + half, bottom);
            arc(right, bottom, half, 0, M_PI / 2, DEEPEST);
            lineTo(left, bottom + half);
            arc(left, bottom, half, M_PI / 2, M_PI, DEEPEST);
            lineTo(left - half, top);
            arc(left, top, half, M_PI, 3 * M_PI / 2, DEEPEST);
            break;
        case Corner::Mitre:
            // Each corner moves out by `half` on both axes: with left and top at 10 and half 5,
            // the first point is (5, 5).
            lineTo(left - half, top - half);
            lineTo(right + half, top - half);
            lineTo(right + half, bottom + half);
            lineTo(left - half, bottom + half);
            break;
        case Corner::Bevel:
            lineTo(left, top - half);
            lineTo(right, top - half);
            lineTo(right + half, top);
            lineTo(right + half, bottom);
            lineTo(right, bottom + half);
            lineTo(left, bottom + half);
            lineTo(left - half, bottom);
            lineTo(left - half, top);
            break;
    }
    return finish();
}

bool WideStroke::circle(const geom::Matrix& matrix, double x, double y, double radius, double width,
                        double height) {
    begin(matrix, width, height);
    lineTo(x + radius, y);
    // Quarters keep half the angle at 45 degrees or less, where the tangents meet at most 1.42
    // radii from the centre. For a half circle they would never meet.
    for (int quarter = 0; quarter < 4; ++quarter)
        arc(x, y, radius, quarter * M_PI / 2, (quarter + 1) * M_PI / 2, DEEPEST);
    return finish();
}

void WideStroke::begin(const geom::Matrix& matrix, double width, double height) {
    mMatrix = matrix;
    mWidth = width;
    mHeight = height;
    // Clearing keeps the vector's storage for the next shape.
    mOutline.clear();
}

WideStroke::Point WideStroke::toCanvas(double x, double y) const {
    return {mMatrix.a * x + mMatrix.c * y + mMatrix.tx, mMatrix.b * x + mMatrix.d * y + mMatrix.ty};
}

void WideStroke::lineTo(double x, double y) {
    mOutline.push_back(toCanvas(x, y));
}

bool WideStroke::nearCanvas(const Point& a, const Point& b, const Point& c) const {
    // Compares bounding boxes, so a triangle passing diagonally by a corner may count as near.
    // That costs extra pieces, while a triangle that does reach the canvas is not missed.
    return std::max({a.x, b.x, c.x}) >= -1 && std::min({a.x, b.x, c.x}) <= mWidth + 1 &&
           std::max({a.y, b.y, c.y}) >= -1 && std::min({a.y, b.y, c.y}) <= mHeight + 1;
}

void WideStroke::arc(double x, double y, double radius, double from, double to, int depth) {
    // The piece lies within the triangle of its ends and the meeting point of
    // their tangents, and so does its image: if that triangle misses the
    // canvas, or lies close to the chord, the chord will do.
    const double half = (to - from) / 2, middle = from + half;
    const Point start = toCanvas(x + radius * std::cos(from), y + radius * std::sin(from));
    const Point end = toCanvas(x + radius * std::cos(to), y + radius * std::sin(to));
    // Distance from the centre to where the end tangents meet.
    const double reach = radius / std::cos(half);
    const Point apex = toCanvas(x + reach * std::cos(middle), y + reach * std::sin(middle));
    // The apex's distance from the chord's middle bounds the curve's. An unscaled quarter of
    // radius 1000 gives about 500 on each axis, and each halving shrinks it roughly fourfold.
    const double bulge = std::max(std::fabs(apex.x - (start.x + end.x) / 2),
                                  std::fabs(apex.y - (start.y + end.y) / 2));
    if (depth == 0 || !nearCanvas(start, end, apex) || bulge <= TOLERANCE) {
        mOutline.push_back(end);
        return;
    }
    // The first half goes first, so points are added in order along the curve.
    arc(x, y, radius, from, middle, depth - 1);
    arc(x, y, radius, middle, to, depth - 1);
}

bool WideStroke::finish() {
    const double right = mWidth + 1, bottom = mHeight + 1;
    // Four cuts swap the two vectors an even number of times, which leaves the result in mOutline.
    cut(mOutline, mCut, true, -1, false);
    cut(mCut, mOutline, true, right, true);
    cut(mOutline, mCut, false, -1, false);
    cut(mCut, mOutline, false, bottom, true);
    return mOutline.size() >= 3 &&
           std::all_of(mOutline.begin(), mOutline.end(),
                       [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

}  // namespace velmora::native::display
