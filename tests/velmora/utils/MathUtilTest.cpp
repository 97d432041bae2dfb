/*
 * Checks MathUtil's plane intersection, angle normalization and clamping against tables of worked
 * numbers. The rows include inputs that lead to infinity or NaN, which are treated as defined
 * results, so the comparisons go through expectSame.
 */
#include "velmora/utils/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using velmora::native::geom::Point;
using velmora::native::geom::Vector3D;
using velmora::utils::MathUtil;

constexpr double PI = std::numbers::pi;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

// Equal, or both NaN.
void expectSame(double actual, double expected, double tolerance = 0) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else if (std::isinf(expected)) {
        // The difference of two equal infinities is NaN, so a tolerance means nothing here; plain
        // equality also checks the sign.
        EXPECT_EQ(actual, expected);
    } else {
        EXPECT_NEAR(actual, expected, tolerance);
    }
}

TEST(MathUtilTest, LineMeetsTheXYPlaneAlsoOutsideTheSegment) {
    struct Case {
        Vector3D a, b;
        double x, y;
    };
    // The point is a + t·(b − a) with t = −a.z / (b.z − a.z). The first row has t = 1/2; the
    // second has t = −1, behind a. A parallel line divides by zero: −1/0 gives −infinity, 0/0
    // gives NaN.
    const Case cases[] = {
        {Vector3D(0, 0, -1), Vector3D(2, 4, 1), 1, 2},
        {Vector3D(0, 0, 1), Vector3D(1, 1, 2), -1, -1},
        {Vector3D(3, 4, 0), Vector3D(9, 9, 5), 3, 4},
        {Vector3D(0, 0, 1), Vector3D(1, 1, 1), -INF, -INF},            // parallel, off the plane
        {Vector3D(0, 0, 0), Vector3D(1, 1, 0), QUIET_NAN, QUIET_NAN},  // parallel, in the plane
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Point p;
        MathUtil::intersectLineWithXYPlane(c.a, c.b, p);
        expectSame(p.x, c.x);
        expectSame(p.y, c.y);
    }
    // A point handed in is filled and returned as the same object; without one the call still
    // returns a point.
    auto given = std::make_shared<Point>();
    EXPECT_EQ(MathUtil::intersectLineWithXYPlane(Vector3D(0, 0, -1), Vector3D(2, 4, 1), given),
              given);
    EXPECT_EQ(MathUtil::intersectLineWithXYPlane(Vector3D(0, 0, -1), Vector3D(2, 4, 1))->y, 2);
}

TEST(MathUtilTest, NormalizeAngleKeepsMinusPiToPi) {
    struct Case {
        double angle, expected;
    };
    const Case cases[] = {
        {3 * PI / 2, -PI / 2},
        {-3 * PI / 2, PI / 2},
        {2 * PI, 0},
        {PI, PI},
        {-PI, -PI},
        {7, 0.7168146928204138},    // 7 − 2π
        {4, -2.2831853071795862},   // 4 − 2π
        {-7, -0.7168146928204138},  // the remainder keeps the sign
        {20, 1.1504440784612413},   // 20 − 6π
        {0.5, 0.5},
        {QUIET_NAN, QUIET_NAN},
        {INF, QUIET_NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        expectSame(MathUtil::normalizeAngle(c.angle), c.expected, 1e-15);
    }
}

TEST(MathUtilTest, ClampTestsMinFirst) {
    struct Case {
        double value, min, max, expected;
    };
    // With min 10 above max 0 the order of the tests shows: 5 is below 10 and gives 10, while 20
    // passes that test and is cut to 0. NaN fails both comparisons and comes through.
    const Case cases[] = {
        {5, 0, 10, 5},  {-1, 0, 10, 0}, {11, 0, 10, 10},
        {5, 10, 0, 10}, {20, 10, 0, 0}, {QUIET_NAN, 0, 10, QUIET_NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        expectSame(MathUtil::clamp(c.value, c.min, c.max), c.expected);
    }
}

}  // namespace
