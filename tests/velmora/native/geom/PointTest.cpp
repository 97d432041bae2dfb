/*
 * Checks that a point starts at (0, 0), that both coordinates can be replaced in one call, and how
 * it is written as text.
 */
#include "velmora/native/geom/Point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using velmora::native::geom::Point;

TEST(PointTest, StartsAtOriginAndSetToReplacesBothCoordinates) {
    Point p;
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    p.setTo(3, -4);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, -4);
}

TEST(PointTest, WritesItselfInTheHostsForm) {
    struct Case {
        Point point;
        const char* text;
    };
    const Case cases[] = {
        {Point(1, 2), "(x=1, y=2)"},
        {Point(), "(x=0, y=0)"},
        {Point(-0.5, 1e21), "(x=-0.5, y=1e+21)"},
        {Point(NAN, -INFINITY), "(x=NaN, y=-Infinity)"},
    };
    // NaN can stand in this table because the text is compared; as a number it would not even
    // equal itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.point.toString(), c.text);
    }
    EXPECT_EQ(Point().qualifiedClassName(), "native.geom::Point");
}

}  // namespace
