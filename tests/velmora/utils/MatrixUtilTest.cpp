/*
 * Checks MatrixUtil's point transforms, its conversions between 2D and 3D matrices, and its
 * in-place skews and prepends. Most expected values are worked by hand from matrices whose entries
 * all differ, so that a swapped index or factor changes the result. The operations exist in two
 * forms, one on the host's Matrix and Point and one on the plain Matrix2D and Point2D. The
 * hand-worked tables mainly cover the host form, and the last test then ties the value form to it
 * bit for bit, so a change to the arithmetic of one form has to be made in the other too.
 */
#include "velmora/utils/MatrixUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace {

using velmora::geom::Matrix2D;
using velmora::geom::Point2D;
using velmora::native::geom::Matrix;
using velmora::native::geom::Matrix3D;
using velmora::native::geom::Point;
using velmora::native::geom::Vector3D;
using velmora::utils::MatrixUtil;
using Raw = std::array<double, 16>;

constexpr double PI = std::numbers::pi;

// Copies the sixteen numbers into an array, which compares as a whole and keeps their storage
// order visible: four per column, with the translation at indices 12 to 14.
Raw rawOf(const Matrix3D& m) {
    Raw raw;
    m.copyRawDataTo(raw);
    return raw;
}

// The reverse of rawOf: the array is taken in the same column order, so fromRaw of 1 to 16 has 13,
// 14, 15, 16 as its last column.
Matrix3D fromRaw(const Raw& raw) {
    Matrix3D m;
    m.copyRawDataFrom(raw);
    return m;
}

TEST(MatrixUtilTest, TransformCoordsMapsAndMayOverwriteItsInput) {
    struct Case {
        Matrix m;
        double x, y, ex, ey;
    };
    const Case cases[] = {
        {Matrix(), 3, -4, 3, -4},
        {Matrix(2, 0, 0, 3, 10, 20), 1, 1, 12, 23},
        {Matrix(1, 2, 3, 4, 5, 6), 1, 1, 9, 12},  // x = 5 + 1 + 3, y = 6 + 4 + 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Point p(c.x, c.y);
        // The same point is input and output, so both coordinates must be computed before either
        // is stored. In the third row, storing x = 9 first would make y = 6 + 2·9 + 4·1 = 28
        // instead of 12.
        MatrixUtil::transformPoint(c.m, p, p);
        EXPECT_EQ(p.x, c.ex);
        EXPECT_EQ(p.y, c.ey);
    }
    // Without an output argument the result comes back in a point of its own; with one, the
    // returned pointer is the very object that was passed.
    auto fresh = MatrixUtil::transformCoords(Matrix(1, 2, 3, 4, 5, 6), 1, 1);
    EXPECT_EQ(fresh->x, 9);
    auto given = std::make_shared<Point>();
    EXPECT_EQ(MatrixUtil::transformPoint(Matrix(), Point(7, 8), given), given);
    EXPECT_EQ(given->y, 8);
}

TEST(MatrixUtilTest, TransformCoords3DReadsColumnsAndKeepsW) {
    // Entry i holds i + 1, so each number in an expected sum names the index it was read from.
    Raw counting;
    for (int i = 0; i < 16; ++i)
        counting[i] = i + 1;
    struct Case {
        Matrix3D m;
        Vector3D point, expected;
    };
    // The point's own w is not read: the first row passes 9 and gets 1, since the translation
    // column counts once whatever w is. The second row shows that x, y and z are not divided by
    // the resulting w of 72.
    const Case cases[] = {
        {Matrix3D(), Vector3D(1, 2, 3, 9), Vector3D(1, 2, 3, 1)},
        // x = 1·1 + 5·2 + 9·3 + 13, y = 2 + 12 + 30 + 14, z = 3 + 14 + 33 + 15, w = 4 + 16 + 36 +
        // 16
        {fromRaw(counting), Vector3D(1, 2, 3), Vector3D(51, 58, 65, 72)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Vector3D out;
        MatrixUtil::transformPoint3D(c.m, c.point, out);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
        EXPECT_EQ(out.w, c.expected.w);
    }
    // The origin cancels the first three columns, leaving the last one, whose w entry is 16.
    EXPECT_EQ(MatrixUtil::transformCoords3D(fromRaw(counting), 0, 0, 0)->w, 16);
}

TEST(MatrixUtilTest, ConversionsBetween2DAnd3D) {
    Matrix3D scaled;
    scaled.appendScale(4, 4, 4);  // fully overwritten by the conversion
    MatrixUtil::convertTo3D(Matrix(2, 0, 0, 1, 5, 0), scaled);
    EXPECT_EQ(rawOf(scaled), (Raw{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}));
    EXPECT_EQ(rawOf(*MatrixUtil::convertTo3D(Matrix(1, 2, 3, 4, 5, 6))),
              (Raw{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1}));

    auto back = MatrixUtil::convertTo2D(*MatrixUtil::convertTo3D(Matrix(1, 2, 3, 4, 5, 6)));
    EXPECT_EQ(back->toString(), "(a=1, b=2, c=3, d=4, tx=5, ty=6)");

    Raw counting;
    for (int i = 0; i < 16; ++i)
        counting[i] = i + 1;
    Matrix m;
    // Only indices 0, 1, 4, 5, 12 and 13 are read; the z row and column and the bottom row are
    // dropped without a check that they are trivial.
    MatrixUtil::convertTo2D(fromRaw(counting), m);
    EXPECT_EQ(m.toString(), "(a=1, b=2, c=5, d=6, tx=13, ty=14)");
}

TEST(MatrixUtilTest, SkewsAndPrependsWorkOnTheSixValues) {
    struct Case {
        const char* what;
        std::function<void(Matrix&)> op;
        Matrix expected;
    };
    // Every case starts from (1, 2, 3, 4, 5, 6).
    const Case cases[] = {
        {"prependTranslation", [](Matrix& m) { MatrixUtil::prependTranslation(m, 10, 20); },
         Matrix(1, 2, 3, 4, 75, 106)},  // tx = 5 + 10 + 60, ty = 6 + 20 + 80
        {"prependMatrix translation",
         [](Matrix& m) { MatrixUtil::prependMatrix(m, Matrix(1, 0, 0, 1, 10, 20)); },
         Matrix(1, 2, 3, 4, 75, 106)},
        {"prependMatrix itself", [](Matrix& m) { MatrixUtil::prependMatrix(m, m); },
         Matrix(7, 10, 15, 22, 28, 40)},  // m applied twice: (0, 0) -> (5, 6) -> (28, 40)
        {"prependScale", [](Matrix& m) { MatrixUtil::prependScale(m, 2, 3); },
         Matrix(2, 4, 9, 12, 5, 6)},
        {"prependRotation quarter", [](Matrix& m) { MatrixUtil::prependRotation(m, PI / 2); },
         Matrix(3, 4, -1, -2, 5, 6)},
        {"prependSkew x quarter", [](Matrix& m) { MatrixUtil::prependSkew(m, PI / 2, 0); },
         Matrix(1, 2, -1, -2, 5, 6)},
        {"prependSkew y quarter", [](Matrix& m) { MatrixUtil::prependSkew(m, 0, PI / 2); },
         Matrix(3, 4, 3, 4, 5, 6)},
        {"skew y quarter", [](Matrix& m) { MatrixUtil::skew(m, 0, PI / 2); },
         Matrix(0, 3, 0, 7, 0, 11)},
        {"skew x quarter", [](Matrix& m) { MatrixUtil::skew(m, PI / 2, 0); },
         Matrix(-1, 0, -1, 0, -1, 0)},  // a = 1 − 2, c = 3 − 4, tx = 5 − 6
        {"skew none", [](Matrix& m) { MatrixUtil::skew(m, 0, 0); }, Matrix(1, 2, 3, 4, 5, 6)},
        {"prependSkew none", [](Matrix& m) { MatrixUtil::prependSkew(m, 0, 0); },
         Matrix(1, 2, 3, 4, 5, 6)},
        {"prependScale one", [](Matrix& m) { MatrixUtil::prependScale(m, 1, 1); },
         Matrix(1, 2, 3, 4, 5, 6)},
        {"prependTranslation none", [](Matrix& m) { MatrixUtil::prependTranslation(m, 0, 0); },
         Matrix(1, 2, 3, 4, 5, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The operations change their argument, so each row needs a matrix of its own.
        Matrix m(1, 2, 3, 4, 5, 6);
        c.op(m);
        const double tolerance = 1e-14;  // cos(π/2) is 6e-17, not 0
        EXPECT_NEAR(m.a, c.expected.a, tolerance);
        EXPECT_NEAR(m.b, c.expected.b, tolerance);
        EXPECT_NEAR(m.c, c.expected.c, tolerance);
        EXPECT_NEAR(m.d, c.expected.d, tolerance);
        EXPECT_NEAR(m.tx, c.expected.tx, tolerance);
        EXPECT_NEAR(m.ty, c.expected.ty, tolerance);
    }
}

TEST(MatrixUtilTest, EqualSkewsRotateAndAQuarterTurnMapsXOntoY) {
    Matrix skewed, rotated;
    // Starting from the identity, skew by equal angles gives (cos, sin, −sin, cos), the same four
    // numbers as a rotation by that angle.
    MatrixUtil::skew(skewed, 0.3, 0.3);
    MatrixUtil::prependRotation(rotated, 0.3);
    EXPECT_EQ(skewed.toString(), rotated.toString());

    Matrix quarter;
    MatrixUtil::prependRotation(quarter, PI / 2);
    Point p;
    MatrixUtil::transformCoords(quarter, 1, 0, p);
    EXPECT_NEAR(p.x, 0, 1e-15);
    // Exact, unlike x: the sine of the double nearest π/2 rounds to 1.
    EXPECT_EQ(p.y, 1);
}

// The value forms, which the tree and the render path call per frame, give
// exactly the host forms' numbers, bit for bit (signed zeros and infinities
// included), and NaN where they give NaN: a NaN's sign and payload follow
// the optimiser's operand order, which no caller can rely on.
TEST(MatrixUtilTest, ValueFormsGiveTheHostFormsNumbers) {
    // Every NaN one key, any other number its bits.
    const auto key = [](double x) {
        // The key for NaN, all bits set, is itself a NaN pattern, so no ordinary number or
        // infinity can share it.
        return std::isnan(x) ? std::numeric_limits<std::uint64_t>::max()
                             : std::bit_cast<std::uint64_t>(x);
    };
    const auto bits = [&](const Matrix& m) {
        return std::array<std::uint64_t, 6>{key(m.a), key(m.b),  key(m.c),
                                            key(m.d), key(m.tx), key(m.ty)};
    };
    const auto hostOf = [](const Matrix2D& m) { return Matrix(m.a, m.b, m.c, m.d, m.tx, m.ty); };
    // One operation in both forms, with the same arguments; a new operation needs both lambdas
    // kept in step.
    struct Op {
        const char* what;
        std::function<void(Matrix&)> host;
        std::function<void(Matrix2D&)> value;
    };
    const Matrix2D prep{0.5, -0.25, 3, 1.5, -7, 11};
    const Op ops[] = {
        {"skew", [](Matrix& m) { MatrixUtil::skew(m, 0.3, -1.2); },
         [](Matrix2D& m) { MatrixUtil::skew(m, 0.3, -1.2); }},
        {"prependMatrix", [&](Matrix& m) { MatrixUtil::prependMatrix(m, hostOf(prep)); },
         [&](Matrix2D& m) { MatrixUtil::prependMatrix(m, prep); }},
        {"prependMatrix itself", [](Matrix& m) { MatrixUtil::prependMatrix(m, m); },
         [](Matrix2D& m) { MatrixUtil::prependMatrix(m, m); }},
        {"prependTranslation", [](Matrix& m) { MatrixUtil::prependTranslation(m, 10, -0.1); },
         [](Matrix2D& m) { MatrixUtil::prependTranslation(m, 10, -0.1); }},
        {"prependScale", [](Matrix& m) { MatrixUtil::prependScale(m, 3, 0.7); },
         [](Matrix2D& m) { MatrixUtil::prependScale(m, 3, 0.7); }},
        {"prependRotation", [](Matrix& m) { MatrixUtil::prependRotation(m, 2.5); },
         [](Matrix2D& m) { MatrixUtil::prependRotation(m, 2.5); }},
        {"prependSkew", [](Matrix& m) { MatrixUtil::prependSkew(m, -0.4, 0.9); },
         [](Matrix2D& m) { MatrixUtil::prependSkew(m, -0.4, 0.9); }},
        {"convertTo3D and back",
         [](Matrix& m) { MatrixUtil::convertTo2D(*MatrixUtil::convertTo3D(m), m); },
         [](Matrix2D& m) {
             // The value side supplies the 3D matrix itself, where the host side lets convertTo3D
             // return one.
             Matrix3D m3;
             MatrixUtil::convertTo2D(MatrixUtil::convertTo3D(m, m3), m);
         }},
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last row brings in infinities and a NaN. Since infinity times 0 is NaN, even a term with
    // a zero factor must be computed alike in both forms: skipping it in one would show up here.
    const Matrix2D inputs[] = {
        {}, {1, 2, 3, 4, 5, 6}, {0.1, 0.2, -0.3, 0.7, 1e-9, 1e9}, {inf, 0, 0, -inf, nan, 0}};
    for (const auto& op : ops) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(op.what);
            // Both copies start from the same six numbers and are changed in place, so no
            // operation sees the result of an earlier one.
            Matrix host = hostOf(input);
            Matrix2D value = input;
            op.host(host);
            op.value(value);
            EXPECT_EQ(bits(hostOf(value)), bits(host));
        }
    }
    for (const auto& input : inputs) {
        SCOPED_TRACE(::testing::Message() << "input " << (&input - inputs));
        const auto pointBits = [&](double x, double y) {
            return std::array<std::uint64_t, 2>{key(x), key(y)};
        };
        // Coordinates and a point are two ways into the same transform; both are held to the host
        // form, which writes its result to q.
        const Point2D p = MatrixUtil::transformCoords(input, 0.3, -7);
        const Point2D fromPoint = MatrixUtil::transformPoint(input, {0.3, -7});
        Point q;
        MatrixUtil::transformCoords(hostOf(input), 0.3, -7, q);
        EXPECT_EQ(pointBits(p.x, p.y), pointBits(q.x, q.y));
        EXPECT_EQ(pointBits(fromPoint.x, fromPoint.y), pointBits(q.x, q.y));
    }
    // By hand: (1, 1) under a = 2, d = 3, tx = 10, ty = 20.
    EXPECT_EQ(MatrixUtil::transformCoords(Matrix2D{2, 0, 0, 3, 10, 20}, 1, 1), (Point2D{12, 23}));
}

}  // namespace
