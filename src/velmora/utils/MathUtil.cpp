/*
 * Does small geometry sums on doubles. The plane crossing is computed once, in the Point2D form;
 * the host point form copies that result, and the shared_ptr form calls the host point form.
 */
#include "velmora/utils/MathUtil.h"

#include <cmath>
#include <numbers>

namespace velmora::utils {

namespace {
constexpr double TWO_PI = std::numbers::pi + std::numbers::pi;
}  // namespace

geom::Point2D& MathUtil::intersectLineWithXYPlane(const native::geom::Vector3D& pointA,
                                                  const native::geom::Vector3D& pointB,
                                                  geom::Point2D& resultPoint) {
    // Lambda is the share of the way from A to B at which z reaches 0. With z 10 at A and 5 at B
    // it is -10 / -5 = 2, so the crossing lies beyond B.
    const double lambda = -pointA.z / (pointB.z - pointA.z);
    resultPoint.x = pointA.x + lambda * (pointB.x - pointA.x);
    resultPoint.y = pointA.y + lambda * (pointB.y - pointA.y);
    return resultPoint;
}

native::geom::Point& MathUtil::intersectLineWithXYPlane(const native::geom::Vector3D& pointA,
                                                        const native::geom::Vector3D& pointB,
                                                        native::geom::Point& resultPoint) {
    geom::Point2D value;
    intersectLineWithXYPlane(pointA, pointB, value).copyTo(resultPoint);
    return resultPoint;
}

std::shared_ptr<native::geom::Point> MathUtil::intersectLineWithXYPlane(
    const native::geom::Vector3D& pointA, const native::geom::Vector3D& pointB,
    const std::shared_ptr<native::geom::Point>& resultPoint) {
    auto result = resultPoint ? resultPoint : std::make_shared<native::geom::Point>();
    intersectLineWithXYPlane(pointA, pointB, *result);
    return result;
}

double MathUtil::normalizeAngle(double angle) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: -3π/2
    // becomes π/2.
    angle = std::fmod(angle, TWO_PI);
    if (angle < -std::numbers::pi) angle += TWO_PI;
    if (angle > std::numbers::pi) angle -= TWO_PI;
    return angle;
}

double MathUtil::clamp(double value, double min, double max) {
    // A NaN value fails both tests and comes back as NaN.
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

}  // namespace velmora::utils
