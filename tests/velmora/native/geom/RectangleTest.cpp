/*
 * Checks a rectangle kept as a position and a size, whose right and bottom edges are derived from
 * them. Tables of plain boxes are turned into rectangles, put through one operation and compared
 * exactly. One rule runs through the cases: a width or height of zero or less makes the rectangle
 * empty, and an empty one contains no point, meets nothing and adds nothing to a union with a
 * rectangle that has an area. Intersection and union give their result as a separate object, while
 * inflating and the setters change the rectangle itself.
 */
#include "velmora/native/geom/Rectangle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;

struct Box {
    double x, y, width, height;
};

void expectRect(const Rectangle& r, Box expected) {
    EXPECT_EQ(r.x, expected.x);
    EXPECT_EQ(r.y, expected.y);
    EXPECT_EQ(r.width, expected.width);
    EXPECT_EQ(r.height, expected.height);
}

Rectangle make(Box b) {
    return Rectangle(b.x, b.y, b.width, b.height);
}

TEST(RectangleTest, EdgesFollowPositionAndSize) {
    Rectangle r(1, 2, 10, 20);
    EXPECT_EQ(r.left(), 1);
    EXPECT_EQ(r.top(), 2);
    EXPECT_EQ(r.right(), 11);
    EXPECT_EQ(r.bottom(), 22);
    // Setting an edge keeps the position and changes the size: the width becomes 5 − 1 = 4 and the
    // height below 32 − 2 = 30.
    r.setRight(5);
    r.setBottom(32);
    expectRect(r, {1, 2, 4, 30});
    r.setRight(0);  // left of x: the width turns negative and the rectangle empty
    EXPECT_EQ(r.width, -1);
    EXPECT_TRUE(r.isEmpty());
}

TEST(RectangleTest, ContainsPointWithRightAndBottomEdgesOutside) {
    struct Case {
        Box rect;
        Point point;
        bool inside;
    };
    // Left and top belong to the rectangle, right and bottom do not, so neighbours that share an
    // edge never both claim a point on it. The box at -5 ends at -5 + 10 = 5, which leaves 4.9
    // inside. A negative width is not turned round: 7 lies between 5 and 10 and is still outside.
    // NaN fails every ordered comparison and so is outside too.
    const Case cases[] = {
        {{0, 0, 10, 20}, Point(0, 0), true},       {{0, 0, 10, 20}, Point(9.5, 19.5), true},
        {{0, 0, 10, 20}, Point(10, 5), false},     {{0, 0, 10, 20}, Point(5, 20), false},
        {{0, 0, 10, 20}, Point(-0.001, 5), false}, {{0, 0, 10, 20}, Point(5, -0.001), false},
        {{-5, -5, 10, 10}, Point(-5, 4.9), true},  {{0, 0, 0, 0}, Point(0, 0), false},
        {{10, 0, -5, 5}, Point(7, 1), false},      {{0, 0, 10, 20}, Point(NAN, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(make(c.rect).containsPoint(c.point), c.inside)
            << make(c.rect).toString() << " " << c.point.toString();
    }
}

TEST(RectangleTest, IsEmptyWhenASideIsZeroOrLess) {
    struct Case {
        Box rect;
        bool empty;
    };
    // Emptiness has no tolerance: a side of 1e-9 still counts, and a negative position plays no
    // part.
    const Case cases[] = {
        {{0, 0, 0, 5}, true},  {{0, 0, 5, 0}, true},        {{3, 3, -1, 5}, true},
        {{0, 0, 5, -2}, true}, {{0, 0, 1e-9, 1e-9}, false}, {{-4, -4, 5, 5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make(c.rect).isEmpty(), c.empty) << make(c.rect).toString();
}

TEST(RectangleTest, IntersectionSpansFromLargerLeftTopToSmallerRightBottom) {
    struct Case {
        Box a, b, expected;
    };
    // In the first case the left edge is max(0, 5) = 5 and the right edge min(10, 15) = 10, which
    // gives a width of 5. The second case swaps the inputs and must give the same.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{5, 5, 10, 10}, {0, 0, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, {0, 0, 5, 5}},
        {{0.5, 0, 1, 1}, {1, 0.25, 1, 1}, {1, 0.25, 0.5, 0.75}},
        // Edges that only touch, disjoint rectangles and empty inputs give (0, 0, 0, 0).
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 10, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 2, 0, 5}, {0, 0, 0, 0}},
        {{2, 2, 5, -1}, {0, 0, 10, 10}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Rectangle a = make(c.a);
        auto result = a.intersection(make(c.b));
        expectRect(*result, c.expected);
        // The rectangle the method was called on must come out unchanged.
        expectRect(a, c.a);
    }
}

TEST(RectangleTest, UnionIgnoresEmptyInputs) {
    struct Case {
        Box a, b, expected;
    };
    // In the first case the edges are left min(0, 20) = 0, top min(0, -5) = -5, right max(10, 25)
    // = 25 and bottom max(10, 0) = 10, hence 25 by 15. In the last both inputs are empty and the
    // result is the second one as it stands, position included, not (0, 0, 0, 0).
    const Case cases[] = {
        {{0, 0, 10, 10}, {20, -5, 5, 5}, {0, -5, 25, 15}},
        {{2, 2, 2, 2}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        // An empty rectangle at the origin does not pull the union towards (0, 0).
        {{0, 0, 0, 0}, {3, 4, 5, 6}, {3, 4, 5, 6}},
        {{1, 1, 2, 2}, {5, 5, 0, 3}, {1, 1, 2, 2}},
        {{7, 7, -1, 3}, {9, 9, 0, 0}, {9, 9, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        expectRect(*make(c.a).union_(make(c.b)), c.expected);
    }
}

TEST(RectangleTest, InflateSetToSetEmptyCopyFromAndClone) {
    Rectangle r(10, 10, 20, 20);
    // Each amount is applied on both sides, so the size changes by twice as much: x = 10 − 2 and
    // width = 20 + 4, y = 10 + 3 and height = 20 − 6. The centre stays at (20, 20).
    r.inflate(2, -3);
    expectRect(r, {8, 13, 24, 14});

    Rectangle copy;
    copy.copyFrom(r);
    expectRect(copy, {8, 13, 24, 14});

    auto clone = r.clone();
    clone->setTo(1, 2, 3, 4);
    expectRect(*clone, {1, 2, 3, 4});
    expectRect(r, {8, 13, 24, 14});

    r.setEmpty();
    expectRect(r, {0, 0, 0, 0});
}

TEST(RectangleTest, WritesItselfInTheHostsForm) {
    EXPECT_EQ(Rectangle(0, 0, 10, 20).toString(), "(x=0, y=0, w=10, h=20)");
    EXPECT_EQ(Rectangle(-1.5, 0.25, 1e21, NAN).toString(), "(x=-1.5, y=0.25, w=1e+21, h=NaN)");
    EXPECT_EQ(Rectangle().qualifiedClassName(), "native.geom::Rectangle");
}

}  // namespace
