/*
 * Compares Matrix3D with matrices worked out by hand, from raw data transfer through composition
 * and rotation to inversion and copying. Raw arrays hold one column after another, so entries 12
 * to 14 are the translation. Tests usually fill a matrix through make, change it and read it back
 * through raw. Results are compared exactly where the arithmetic does not round, and within a
 * tolerance where it may. Operations that can fail must leave the matrix as it was, so those tests
 * save the entries first.
 */
#include "velmora/native/geom/Matrix3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/geom/Matrix.h"

namespace {

using velmora::native::geom::Matrix3D;
using velmora::native::geom::Vector3D;
using Raw = std::array<double, 16>;

constexpr Raw IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The array starts uninitialised; copyRawDataTo writes all sixteen entries.
Raw raw(const Matrix3D& m) {
    Raw r;
    m.copyRawDataTo(r);
    return r;
}

// The new matrix is an identity, but all sixteen entries are overwritten, so nothing of it remains
// in the result.
Matrix3D make(const Raw& r) {
    Matrix3D m;
    m.copyRawDataFrom(r);
    return m;
}

void expectRawNear(const Matrix3D& m, const Raw& expected) {
    Raw r = raw(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(r[i], expected[i], 1e-12) << "entry " << i;
}

TEST(Matrix3DTest, StartsAsIdentityAndIdentityResets) {
    Matrix3D m;
    EXPECT_EQ(raw(m), IDENTITY);
    // Moves the matrix away from the identity, so that the reset has something to undo.
    m.appendTranslation(1, 2, 3);
    m.identity();
    EXPECT_EQ(raw(m), IDENTITY);
    EXPECT_EQ(m.qualifiedClassName(), "native.geom::Matrix3D");
    EXPECT_EQ(m.toString(), "[object Matrix3D]");
}

TEST(Matrix3DTest, RawDataGoInAndOutColumnAfterColumnFromAnIndex) {
    // Two values more than a matrix needs: reading from index 2 starts at source[2] = 1 and ends
    // at source[17] = 16.
    std::vector<double> source(18);
    for (int i = 0; i < 18; ++i)
        source[i] = i - 1;  // -1, 0, then 1 to 16
    Matrix3D m;
    m.copyRawDataFrom(source, 2);
    EXPECT_EQ(raw(m), (Raw{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    // The filler -7 shows that the slot before the start index is left alone. With transposing on,
    // raw entry 4, the value 5, belongs at position 1 and so lands in out[2].
    std::vector<double> out(17, -7);
    m.copyRawDataTo(out, 1, true);
    EXPECT_EQ(out,
              (std::vector<double>{-7, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));

    Matrix3D t;
    // Transposing while reading sends the second number read to raw entry 4, the top of the second
    // column.
    t.copyRawDataFrom(source, 2, true);
    EXPECT_EQ(raw(t), (Raw{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
}

TEST(Matrix3DTest, RawDataThatDoNotFitAreARangeErrorAndChangeNothing) {
    Matrix3D m;
    m.appendTranslation(1, 2, 3);
    const Raw before = raw(m);
    std::vector<double> sixteen(16, 5);
    // Sixteen values read from index 1 leave only fifteen, one too few.
    EXPECT_THROW(m.copyRawDataFrom(sixteen, 1), velmora::native::RangeError);
    EXPECT_THROW(m.copyRawDataFrom(std::vector<double>(15, 5)), velmora::native::RangeError);
    EXPECT_EQ(raw(m), before);
    // The size has to be checked before anything is written, since the target must come back
    // untouched.
    EXPECT_THROW(m.copyRawDataTo(sixteen, 1), velmora::native::RangeError);
    EXPECT_EQ(sixteen, std::vector<double>(16, 5));
}

TEST(Matrix3DTest, AppendAppliesAfterAndPrependBefore) {
    Matrix3D scale;
    scale.appendScale(2, 2, 2);
    Matrix3D shift;
    shift.appendTranslation(10, 0, 0);

    // Going through raw and make gives a copy, so scale itself stays usable for the cases below.
    Matrix3D scaleThenShift = make(raw(scale));
    scaleThenShift.append(shift);
    // Scaling first sends x to 2x + 10, so the translation stays 10.
    EXPECT_EQ(raw(scaleThenShift), (Raw{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1}));

    Matrix3D shiftThenScale = make(raw(scale));
    shiftThenScale.prepend(shift);
    // Shifting first sends x to 2(x + 10) = 2x + 20, so the shift is doubled as well.
    EXPECT_EQ(raw(shiftThenScale), (Raw{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 20, 0, 0, 1}));

    Matrix3D viaPrependTranslation = make(raw(scale));
    viaPrependTranslation.prependTranslation(10, 0, 0);
    EXPECT_EQ(raw(viaPrependTranslation), raw(shiftThenScale));

    Matrix3D viaAppendTranslation = make(raw(scale));
    viaAppendTranslation.appendTranslation(10, 0, 0);
    EXPECT_EQ(raw(viaAppendTranslation), raw(scaleThenShift));
}

TEST(Matrix3DTest, AppendAndPrependMultiplyOnTheRightSide) {
    // The bottom row is 4, 8, 12, 16 and not 0, 0, 0, 1, so a product that took the shortcut for
    // affine matrices would give wrong numbers here.
    const Raw a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Matrix3D shiftX;
    shiftX.appendTranslation(1, 0, 0);

    // a · shift: the last column becomes column 0 plus column 3.
    Matrix3D prepended = make(a);
    prepended.prepend(shiftX);
    EXPECT_EQ(raw(prepended), (Raw{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20}));

    // shift · a: the first row becomes row 0 plus row 3.
    Matrix3D appended = make(a);
    appended.append(shiftX);
    EXPECT_EQ(raw(appended), (Raw{5, 2, 3, 4, 13, 6, 7, 8, 21, 10, 11, 12, 29, 14, 15, 16}));

    // With itself: the shift doubles.
    shiftX.append(shiftX);
    // Argument and target are the same object, so the product must not read entries it has already
    // overwritten.
    EXPECT_EQ(raw(shiftX), (Raw{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1}));
}

TEST(Matrix3DTest, AppendRotationTurnsCounterClockwiseAboutEachAxis) {
    struct Case {
        Vector3D axis;
        Raw expected;
    };
    // A quarter turn: about z, x goes to y; about x, y goes to z; about y, z goes to x.
    const Case cases[] = {
        {Vector3D::Z_AXIS, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {Vector3D::X_AXIS, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        {Vector3D::Y_AXIS, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        // The axis is normalised.
        {Vector3D(0, 0, 2), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {Vector3D(0, -1, 0), {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
    };
    // Each expected column is the image of one axis: for the turn about z, the first column (0, 1,
    // 0) is where x goes. The last case reverses the y axis, which turns the other way.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Matrix3D m;
        m.appendRotation(90, c.axis);
        // The cosine of a quarter turn does not come out as exactly 0 in doubles, hence the
        // tolerance.
        expectRawNear(m, c.expected);
    }
}

TEST(Matrix3DTest, RotationAboutZMatchesTheTwoDimensionalRotation) {
    Matrix3D m;
    // This angle is in degrees, while the flat matrix below takes radians; 30 degrees is pi / 6.
    m.appendRotation(30, Vector3D::Z_AXIS);
    velmora::native::geom::Matrix flat;
    flat.rotate(std::numbers::pi / 6);
    Raw r = raw(m);
    // The upper left 2 by 2 part of the columns, entries 0, 1, 4 and 5, corresponds to a, b, c and
    // d.
    EXPECT_DOUBLE_EQ(r[0], flat.a);
    EXPECT_DOUBLE_EQ(r[1], flat.b);
    EXPECT_DOUBLE_EQ(r[4], flat.c);
    EXPECT_DOUBLE_EQ(r[5], flat.d);
    EXPECT_NEAR(r[0], std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(r[1], 0.5, 1e-15);
}

TEST(Matrix3DTest, RotationComesAfterWhatTheMatrixAlreadyDoes) {
    Matrix3D m;
    m.appendScale(2, 1, 1);
    m.appendRotation(90, Vector3D::Z_AXIS);
    m.appendTranslation(0, 0, 5);
    // (1, 0, 0): scaled to (2, 0, 0), turned to (0, 2, 0), moved to (0, 2, 5).
    expectRawNear(m, {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});
}

TEST(Matrix3DTest, RotationAboutAPivotKeepsThePivotInPlace) {
    Matrix3D m;
    Vector3D pivot(10, 0, 0);
    // The pivot (10, 0, 0) itself turns to (0, 10, 0), and the translation (10, -10, 0) below
    // brings it back to (10, 0, 0).
    m.appendRotation(90, Vector3D::Z_AXIS, &pivot);
    // The origin is 10 left of the pivot; a quarter turn puts it 10 below: (10, -10, 0).
    expectRawNear(m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, -10, 0, 1});
}

TEST(Matrix3DTest, RotationAboutAnAxisWithoutLengthIsRefused) {
    Matrix3D m;
    m.appendTranslation(1, 2, 3);
    const Raw before = raw(m);
    // The lengths are zero, NaN and infinite; dividing by any of them gives no unit axis.
    const Vector3D axes[] = {Vector3D(), Vector3D(NAN, 0, 1), Vector3D(INFINITY, 0, 0)};
    for (const auto& axis : axes) {
        SCOPED_TRACE(::testing::Message() << "axis " << (&axis - axes));
        EXPECT_THROW(m.appendRotation(45, axis), velmora::native::ArgumentError);
        EXPECT_EQ(raw(m), before);
    }
}

TEST(Matrix3DTest, DeterminantOfHandWorkedMatrices) {
    struct Case {
        Raw m;
        double determinant;
    };
    const Case cases[] = {
        {IDENTITY, 1},
        {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 8, 9, 1}, 24},
        // x and y swapped.
        {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1},
        // Columns in arithmetic progression are linearly dependent.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
        // Triangular: the product of the diagonal.
        {{2, 0, 0, 0, 5, 3, 0, 0, 6, 7, 4, 0, 8, 9, 1, 0.5}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // Exact comparison is possible because the entries are small whole numbers or 0.5. The
        // last case, for example, is 2 * 3 * 4 * 0.5 = 12.
        EXPECT_EQ(make(c.m).determinant(), c.determinant);
    }
}

TEST(Matrix3DTest, InvertGivesTheInverse) {
    Matrix3D m = make({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
    EXPECT_TRUE(m.invert());
    // The scales become 1/2, 1/4 and 1/8, and the translation is negated and scaled by them: -1/2,
    // -2/4, -3/8. Powers of two keep all of this exact.
    EXPECT_EQ(raw(m), (Raw{0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -0.5, -0.5, -0.375, 1}));

    // A perspective-like matrix with every row and column in use: the product
    // with its inverse is the identity.
    const Raw general = {2, 1, 0, 1, 0, 3, 1, 0, 1, 0, 4, 1, 0, 1, 0, 2};
    Matrix3D inverse = make(general);
    EXPECT_TRUE(inverse.invert());
    Matrix3D product = make(general);
    // Appending gives inverse · general, prepending below gives general · inverse. Both must be
    // the identity, so the product is rebuilt from the original in between.
    product.append(inverse);
    expectRawNear(product, IDENTITY);
    product = make(general);
    product.prepend(inverse);
    expectRawNear(product, IDENTITY);
}

TEST(Matrix3DTest, InvertOfASingularMatrixFailsAndChangesNothing) {
    const Raw cases[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1},  // y scaled to 0
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Matrix3D m = make(c);
        const Raw before = raw(m);
        // The NaN matrix needs care: its determinant is NaN, which is not equal to 0, so a plain
        // test for zero would let it through.
        EXPECT_FALSE(m.invert());
        Raw after = raw(m);
        // NaN is unequal to itself, so comparing the arrays as a whole would fail even when
        // nothing changed.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(after[i] == before[i] || (std::isnan(after[i]) && std::isnan(before[i])));
    }
}

TEST(Matrix3DTest, CopyFromAndCloneAreIndependentCopies) {
    Matrix3D m;
    m.appendTranslation(1, 2, 3);
    Matrix3D copy;
    copy.copyFrom(m);
    auto clone = m.clone();
    // Changes the source after both copies were made. Had either shared its entries, it would now
    // show the scale 2 and the translation (2, 4, 6).
    m.appendScale(2, 2, 2);
    EXPECT_EQ(raw(copy), (Raw{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    EXPECT_EQ(raw(*clone), raw(copy));
}

}  // namespace
