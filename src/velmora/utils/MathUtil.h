// Angle normalisation, the crossing of a 3D line with the plane z = 0, and clamping.
//
//   using namespace velmora;
//   MathUtil::normalizeAngle(3 * std::numbers::pi / 2);   // -π/2
//   native::geom::Point p;
//   MathUtil::intersectLineWithXYPlane(camera, pointOnObject, p);
//   velmora::geom::Point2D v;
//   MathUtil::intersectLineWithXYPlane(camera, pointOnObject, v);  // the framework's value type
//   MathUtil::clamp(11, 0, 10);                            // 10
#pragma once

#include <memory>

#include "velmora/geom/Point2D.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Vector3D.h"

namespace velmora::utils {

class MathUtil {
public:
    MathUtil() = delete;

    // Where the line through A and B (not only the segment) meets z = 0. Points
    // of equal z give infinite or NaN coordinates.
    static native::geom::Point& intersectLineWithXYPlane(const native::geom::Vector3D& pointA,
                                                         const native::geom::Vector3D& pointB,
                                                         native::geom::Point& resultPoint);
    static std::shared_ptr<native::geom::Point> intersectLineWithXYPlane(
        const native::geom::Vector3D& pointA, const native::geom::Vector3D& pointB,
        const std::shared_ptr<native::geom::Point>& resultPoint = nullptr);
    static geom::Point2D& intersectLineWithXYPlane(const native::geom::Vector3D& pointA,
                                                   const native::geom::Vector3D& pointB,
                                                   geom::Point2D& resultPoint);

    // The angle brought into −π … π, both ends included; NaN and infinities give NaN.
    static double normalizeAngle(double angle);

    // min below min, else max above max, else value (min wins when min > max).
    static double clamp(double value, double min, double max);
};

}  // namespace velmora::utils
