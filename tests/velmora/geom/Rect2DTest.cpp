/*
 * Checks the plain rectangle and point values against the host's Rectangle and Point. One test
 * runs the same points through both containment checks, so the two types must agree with the table
 * and with each other; the other carries values in through of() and out through copyTo().
 */
#include "velmora/geom/Rect2D.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

#include "velmora/geom/Point2D.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"

namespace {

using velmora::geom::Point2D;
using velmora::geom::Rect2D;

// Plain values: no base class, no virtual table, copied as bytes.
static_assert(std::is_trivially_copyable_v<Rect2D> && !std::is_polymorphic_v<Rect2D> &&
              sizeof(Rect2D) == 32);
static_assert(std::is_trivially_copyable_v<Point2D> && !std::is_polymorphic_v<Point2D> &&
              sizeof(Point2D) == 16);

TEST(Rect2DTest, ContainsLikeTheHostRectangle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect2D rect{0, 0, 10, 20};
    const velmora::native::geom::Rectangle host(0, 0, 10, 20);
    struct Case {
        Point2D p;
        bool inside;
    };
    // Left and top edges count as inside, right and bottom edges as outside: x = 9.99 is in, x =
    // 10 is out. NaN fails every ordered comparison, so it must land outside, while -0.0 equals 0
    // and so lies on the top edge.
    const Case cases[] = {{{0, 0}, true},   {{9.99, 19.99}, true}, {{10, 5}, false},
                          {{5, 20}, false}, {{-0.01, 5}, false},   {{nan, 5}, false},
                          {{5, -0.0}, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(rect.contains(c.p), c.inside) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(host.containsPoint(velmora::native::geom::Point(c.p.x, c.p.y)), c.inside);
    }
    EXPECT_EQ(rect.right(), 10);
    EXPECT_EQ(rect.bottom(), 20);
}

TEST(Rect2DTest, RectangleAndPointConvertToAndFromTheHostTypesUnchanged) {
    // All four numbers differ, so a swapped or dropped field changes the result.
    const auto r = Rect2D::of(velmora::native::geom::Rectangle(1, 2, 3, 4));
    EXPECT_EQ(r, (Rect2D{1, 2, 3, 4}));
    velmora::native::geom::Rectangle rectOut;
    r.copyTo(rectOut);
    EXPECT_EQ(rectOut.toString(), "(x=1, y=2, w=3, h=4)");

    const auto p = Point2D::of(velmora::native::geom::Point(7, 8));
    EXPECT_EQ(p, (Point2D{7, 8}));
    velmora::native::geom::Point pointOut;
    p.copyTo(pointOut);
    EXPECT_EQ(pointOut.toString(), "(x=7, y=8)");
}

}  // namespace
