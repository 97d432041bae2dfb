/*
 * Checks the affine matrix by running small tables of cases, each a plain set of six numbers that
 * is turned into a fresh matrix, changed by one operation and compared field by field. A point (x,
 * y) maps to (a·x + c·y + tx, b·x + d·y + ty), and the operations that combine compose on the far
 * side: the new step acts on the result of the old matrix. Most expected values are exact in
 * binary, so they are compared without tolerance; rotation is the exception. The operations change
 * the matrix in place, which is why the tests build another one when they need the starting value
 * again.
 */
#include "velmora/native/geom/Matrix.h"

#include <gtest/gtest.h>

#include <numbers>

#include "support/MatrixExpectations.h"

namespace {

using velmora::native::geom::Matrix;
using velmora::native::geom::Point;

using testsupport::expectMatrixNear;
using testsupport::Six;

Matrix make(Six s) {
    return Matrix(s.a, s.b, s.c, s.d, s.tx, s.ty);
}

// Compares with plain equality, so a case belongs here only if its arithmetic is exact in doubles,
// as with halves and quarters. Equality also takes -0.0 for 0, so the sign of a zero in a result
// goes unchecked.
void expectMatrix(const Matrix& m, Six e) {
    EXPECT_EQ(m.a, e.a);
    EXPECT_EQ(m.b, e.b);
    EXPECT_EQ(m.c, e.c);
    EXPECT_EQ(m.d, e.d);
    EXPECT_EQ(m.tx, e.tx);
    EXPECT_EQ(m.ty, e.ty);
}

TEST(MatrixTest, StartsAsIdentityAndWritesItselfInTheHostsForm) {
    Matrix m;
    expectMatrix(m, {1, 0, 0, 1, 0, 0});
    EXPECT_EQ(m.toString(), "(a=1, b=0, c=0, d=1, tx=0, ty=0)");
    // Two edge cases of the number text: 1e21 is written with an exponent, and negative zero loses
    // its sign.
    EXPECT_EQ(Matrix(0.5, -2, 0, 1e21, 3, -0.0).toString(),
              "(a=0.5, b=-2, c=0, d=1e+21, tx=3, ty=0)");
    EXPECT_EQ(m.qualifiedClassName(), "native.geom::Matrix");
}

TEST(MatrixTest, ConcatAppliesTheArgumentAfterTheMatrix) {
    struct Case {
        Six m, n, expected;
    };
    const Case cases[] = {
        // Scale (2, 3), then shift (10, 20): (1, 1) goes to (12, 23).
        {{2, 0, 0, 3, 0, 0}, {1, 0, 0, 1, 10, 20}, {2, 0, 0, 3, 10, 20}},
        // Shift, then scale: (1, 1) goes to (22, 63).
        {{1, 0, 0, 1, 10, 20}, {2, 0, 0, 3, 0, 0}, {2, 0, 0, 3, 20, 60}},
        // a = 1·7 + 2·9, b = 1·8 + 2·10, c = 3·7 + 4·9, d = 3·8 + 4·10,
        // tx = 5·7 + 6·9 + 11, ty = 5·8 + 6·10 + 12.
        {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {25, 28, 57, 64, 100, 112}},
    };
    for (const auto& c : cases) {
        // The loop variable must stay a reference: the case index is the distance of its address
        // from the start of the table.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Matrix m = make(c.m);
        m.concat(make(c.n));
        expectMatrix(m, c.expected);
    }
}

TEST(MatrixTest, ConcatWithItselfSquares) {
    Matrix m(1, 2, 3, 4, 5, 6);
    // The argument is the matrix being written, so the old values must all be read before any is
    // replaced. The right b is 1·2 + 2·4 = 10; with a already overwritten by 7 it would come out
    // as 7·2 + 2·4 = 22.
    m.concat(m);
    expectMatrix(m, {7, 10, 15, 22, 28, 40});
}

TEST(MatrixTest, InvertUndoesTheTransformationAndCollapsesASingularOne) {
    struct Case {
        Six m, expected;
        bool invertible;
    };
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}, true},
        {{2, 0, 0, 4, 10, 20}, {0.5, 0, 0, 0.25, -5, -5}, true},
        // det = 1·4 − 2·3 = −2.
        {{1, 2, 3, 4, 5, 6}, {-2, 1, 1.5, -0.5, 1, -2}, true},
        // Determinant 0: the linear part becomes 0 and the shift is negated.
        {{0, 0, 0, 0, 100, 50}, {0, 0, 0, 0, -100, -50}, false},
        {{1, 2, 2, 4, 3, 7}, {0, 0, 0, 0, -3, -7}, false},
        {{0, 0, 0, 5, -1, 0}, {0, 0, 0, 0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Matrix m = make(c.m);
        m.invert();
        expectMatrix(m, c.expected);
        // A singular matrix has lost a dimension and has no inverse, so there is no round trip to
        // check.
        if (!c.invertible) continue;
        // m holds the inverse by now, so the original is built again from the table. Original
        // followed by inverse must give the identity: for the third case a = 1·(−2) + 2·1.5 = 1
        // and tx = 5·(−2) + 6·1.5 + 1 = 0.
        Matrix roundTrip = make(c.m);
        roundTrip.concat(m);
        expectMatrix(roundTrip, {1, 0, 0, 1, 0, 0});
    }
}

TEST(MatrixTest, RotateTurnsTheXAxisTowardsTheYAxisAfterTheMatrix) {
    constexpr double quarter = std::numbers::pi / 2;
    struct Case {
        Six m;
        double angle;
        Six expected;
    };
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, quarter, {0, 1, -1, 0, 0, 0}},
        {{1, 0, 0, 1, 0, 0}, std::numbers::pi, {-1, 0, 0, -1, 0, 0}},
        // The shift is rotated too: rotation comes after it.
        {{1, 0, 0, 1, 10, 0}, quarter, {0, 1, -1, 0, 0, 10}},
        // Scale (2, 1) first, then the quarter turn.
        {{2, 0, 0, 1, 0, 0}, quarter, {0, 2, -1, 0, 0, 0}},
        {{1, 0, 0, 1, 0, 0}, 0, {1, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Matrix m = make(c.m);
        m.rotate(c.angle);
        // Needs a tolerance: pi / 2 is rounded in a double, so its cosine is a tiny number and not
        // exactly 0.
        expectMatrixNear(m, c.expected);
    }
    Matrix m;
    m.rotate(quarter);
    auto p = m.transformPoint(Point(1, 0));
    EXPECT_NEAR(p->x, 0, 1e-15);
    EXPECT_DOUBLE_EQ(p->y, 1);
}

TEST(MatrixTest, ScaleAndTranslateComeAfterTheMatrix) {
    Matrix m(1, 2, 3, 4, 5, 6);
    m.scale(2, 10);
    // The x factor reaches a, c and tx, the y factor b, d and ty: the old shift (5, 6) becomes
    // (10, 60).
    expectMatrix(m, {2, 20, 6, 40, 10, 60});
    m.translate(1, -1);
    // The shift comes after the scale and is not multiplied by it: 10 + 1 and 60 − 1.
    expectMatrix(m, {2, 20, 6, 40, 11, 59});
}

TEST(MatrixTest, TransformPointGivesANewPoint) {
    struct Case {
        Six m;
        Point in;
        double x, y;
    };
    // The last case tells b and c apart: x = 1·1 + 3·1 + 5 = 9 and y = 2·1 + 4·1 + 6 = 12.
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, Point(3, -4), 3, -4},
        {{2, 0, 0, 3, 10, 20}, Point(1, 1), 12, 23},
        {{1, 2, 3, 4, 5, 6}, Point(1, 1), 9, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto p = make(c.m).transformPoint(c.in);
        EXPECT_EQ(p->x, c.x);
        EXPECT_EQ(p->y, c.y);
    }
}

TEST(MatrixTest, SetToCopyFromCloneAndIdentity) {
    Matrix m;
    m.setTo(1, 2, 3, 4, 5, 6);
    Matrix copy;
    copy.copyFrom(m);
    expectMatrix(copy, {1, 2, 3, 4, 5, 6});
    auto clone = m.clone();
    // Moving the clone and then reading m shows that the two share no state.
    clone->translate(1, 1);
    expectMatrix(m, {1, 2, 3, 4, 5, 6});
    expectMatrix(*clone, {1, 2, 3, 4, 6, 7});
    m.identity();
    expectMatrix(m, {1, 0, 0, 1, 0, 0});
}

}  // namespace
