/*
 * Exercises the static rectangle functions through tables of inputs and expected results:
 * intersection, fitting one rectangle into another, turning negative sizes positive, and bounds
 * under a matrix. Loops run the tables row by row and label the row, so that a failure can be
 * traced to its inputs. The functions come in forms that differ in where the result goes: into a
 * rectangle passed by the caller, into a newly made one, or back as a Rect2D value. For
 * pixel-perfect scaling, a plain counting search serves as the reference that the real factor has
 * to equal.
 */
#include "velmora/utils/RectangleUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/geom/Matrix.h"

namespace {

using velmora::geom::Matrix2D;
using velmora::geom::Rect2D;
using velmora::native::geom::Matrix;
using velmora::native::geom::Rectangle;
using velmora::utils::RectangleUtil;

// EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, and a NaN fails it. The
// checks are non-fatal, so one call can report several wrong fields.
void expectRect(const Rectangle& r, double x, double y, double width, double height) {
    EXPECT_DOUBLE_EQ(r.x, x);
    EXPECT_DOUBLE_EQ(r.y, y);
    EXPECT_DOUBLE_EQ(r.width, width);
    EXPECT_DOUBLE_EQ(r.height, height);
}

TEST(RectangleUtilTest, IntersectGivesTheCommonAreaOrTheEmptyRectangle) {
    struct Case {
        Rectangle a, b, expected;
    };
    // Rectangles that share only an edge keep their position: 0..10 and 10..20 overlap in x from
    // 10 to 10, which gives width 0 at x = 10 with the full height of 10. Rectangles with a gap
    // between them give all zeros instead, even if only one axis has the gap, as in the last row.
    const Case cases[] = {
        {Rectangle(0, 0, 10, 10), Rectangle(20, 20, 5, 5), Rectangle(0, 0, 0, 0)},
        {Rectangle(0, 0, 10, 10), Rectangle(10, 0, 10, 10), Rectangle(10, 0, 0, 10)},
        {Rectangle(0, 0, 10, 10), Rectangle(5, 5, 10, 10), Rectangle(5, 5, 5, 5)},
        {Rectangle(2, 3, 4, 5), Rectangle(0, 0, 100, 100), Rectangle(2, 3, 4, 5)},
        {Rectangle(0, 0, 10, 10), Rectangle(0, 11, 10, 10), Rectangle(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toString() + " " + c.b.toString());
        Rectangle first = c.a;  // the result may be an input
        // The first input is also the output, so the edges must be worked out from both inputs
        // before a field is written. Storing x early would spoil the width derived from it.
        RectangleUtil::intersect(first, c.b, first);
        expectRect(first, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
    auto fresh = RectangleUtil::intersect(Rectangle(0, 0, 10, 10), Rectangle(5, 5, 10, 10));
    expectRect(*fresh, 5, 5, 5, 5);
}

TEST(RectangleUtilTest, FitScalesBySizeAndCentres) {
    struct Case {
        Rectangle rect, into;
        const char* mode;
        bool pixelPerfect;
        Rectangle expected;
    };
    // For 100 × 50 into 200 × 200 the ratios are 2 and 4. showAll takes the smaller: 200 × 100,
    // with y = (200 − 100) / 2 = 50. noBorder takes the larger: 400 × 200, with x = (200 − 400) /
    // 2 = −100. none keeps the factor 1. Pixel-perfect turns a ratio of 1.5 into 1 for showAll and
    // 2 for noBorder, hence the offsets 25 and −25.
    const Case cases[] = {
        {Rectangle(0, 0, 100, 50), Rectangle(0, 0, 200, 200), "showAll", false,
         Rectangle(0, 50, 200, 100)},
        {Rectangle(0, 0, 100, 50), Rectangle(0, 0, 200, 200), "noBorder", false,
         Rectangle(-100, 0, 400, 200)},
        {Rectangle(0, 0, 100, 50), Rectangle(0, 0, 200, 200), "none", false,
         Rectangle(50, 75, 100, 50)},
        {Rectangle(0, 0, 100, 50), Rectangle(0, 0, 200, 200), "none", true,
         Rectangle(50, 75, 100, 50)},
        {Rectangle(0, 0, 100, 100), Rectangle(0, 0, 150, 150), "showAll", true,
         Rectangle(25, 25, 100, 100)},
        {Rectangle(0, 0, 100, 100), Rectangle(0, 0, 150, 150), "noBorder", true,
         Rectangle(-25, -25, 200, 200)},
        // The rectangle's own position is not used; the result sits in `into`.
        {Rectangle(7, 9, 100, 50), Rectangle(10, 20, 200, 200), "showAll", false,
         Rectangle(10, 70, 200, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.pixelPerfect ? " pixel-perfect" : ""));
        Rectangle out;
        RectangleUtil::fit(c.rect, c.into, c.mode, c.pixelPerfect, out);
        expectRect(out, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
    // With the mode left out the result is that of showAll, 200 × 100; noBorder would give 400 ×
    // 200.
    auto byDefault = RectangleUtil::fit(Rectangle(0, 0, 100, 50), Rectangle(0, 0, 200, 200));
    expectRect(*byDefault, 0, 50, 200, 100);
}

// A unit square fitted into a square of side f: the result's width is the factor used.
TEST(RectangleUtilTest, PixelPerfectFactorIsAWholeNumberOrAUnitFraction) {
    struct Case {
        double factor;
        const char* mode;
        double expected;
    };
    // A power of two has an exact reciprocal in a double, so the neighbouring divisor 2^40 − 1 can
    // be stated without a rounding error.
    const double tiny = std::ldexp(1.0, -40);
    // showAll rounds down: 0.6 lies between 1/2 and 1 and gives 1/2. noBorder rounds up: 0.3 lies
    // between 1/4 and 1/3 and gives 1/3. A factor that is already a unit fraction stays put for
    // showAll, but noBorder moves on to the next larger one, so 0.25 gives 1/3 and 0.5 gives 1.
    // Whole numbers stay as they are in both modes.
    const Case cases[] = {
        {2, "showAll", 2},
        {1.7, "showAll", 1},
        {0.6, "showAll", 0.5},
        {0.5, "showAll", 0.5},
        {0.3, "showAll", 0.25},
        {1.0 / 3, "showAll", 1.0 / 3},
        {2, "noBorder", 2},
        {1.2, "noBorder", 2},
        {0.5, "noBorder", 1},
        {0.3, "noBorder", 1.0 / 3},
        {0.25, "noBorder", 1.0 / 3},
        {1.0 / 3, "noBorder", 0.5},
        // Tiny factors are found at once rather than by counting to a trillion.
        {tiny, "showAll", tiny},
        {tiny, "noBorder", 1.0 / 1099511627775.0},  // 1 / (2^40 − 1)
        {1e-12, "showAll", 1e-12},
        {1e-12, "noBorder", 1.0 / 999999999999.0},
        // No whole number or unit fraction follows these: they give 1.
        {0, "showAll", 1},
        {0, "noBorder", 1},
        {-2, "showAll", 1},
        {-0.25, "noBorder", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.factor);
        Rectangle out;
        RectangleUtil::fit(Rectangle(0, 0, 1, 1), Rectangle(0, 0, c.factor, c.factor), c.mode, true,
                           out);
        EXPECT_DOUBLE_EQ(out.width, c.expected);
        // Centring halves the space left over, which is negative when the result overhangs: 1.2
        // rounded up to 2 puts x at (1.2 − 2) / 2 = −0.4.
        EXPECT_DOUBLE_EQ(out.x, (c.factor - c.expected) * 0.5);
    }
    // NaN (0 / 0) gives 1 too; the size stays 0.
    Rectangle out;
    RectangleUtil::fit(Rectangle(0, 0, 0, 0), Rectangle(0, 0, 0, 0), "showAll", true, out);
    expectRect(out, 0, 0, 0, 0);
}

// The search by counting divisors up from 1, for factors where it ends soon.
double countedFactor(double factor, bool up) {
    // The factor must be above 0. At 0 the loops would not end, since 1 / divisor stays above 0
    // however far the count goes.
    double divisor = 1;
    if (up) {
        // From 0.5 up no unit fraction below 1 is larger than the factor, so the answer is a whole
        // number; 0.5 itself becomes 1.
        if (factor >= 0.5) return std::ceil(factor);
        while (1 / (divisor + 1) > factor)
            ++divisor;
    } else {
        // Below 1 the loop stops at the first unit fraction that is not above the factor. For 0.3
        // it passes 1, 1/2 and 1/3 and ends at 1/4.
        if (factor >= 1) return std::floor(factor);
        while (1 / divisor > factor)
            ++divisor;
    }
    return 1 / divisor;
}

TEST(RectangleUtilTest, PixelPerfectFactorMatchesCountingForOrdinaryFactors) {
    std::vector<double> factors;
    for (int n = 1; n <= 1000; ++n) {
        const double unit = 1.0 / n;  // the edges, where rounding could tip the count
        // The neighbours of 1/n on both sides must fall on the correct side of the edge. n / 1001
        // fills in values between 0 and 1, and n / 7 reaches up to about 143, where whole numbers
        // are the answer.
        factors.insert(factors.end(), {unit, std::nextafter(unit, 0.0), std::nextafter(unit, 1.0),
                                       n / 1001.0, n / 7.0});
    }
    for (double f : factors) {
        for (bool up : {false, true}) {
            Rectangle out;
            RectangleUtil::fit(Rectangle(0, 0, 1, 1), Rectangle(0, 0, f, f),
                               up ? "noBorder" : "showAll", true, out);
            // Exact equality is intended here, because both ways have to arrive at the same
            // double. ASSERT stops at the first mismatch instead of flooding the log from 10,000
            // checks.
            ASSERT_EQ(out.width, countedFactor(f, up)) << f << (up ? " up" : " down");
        }
    }
}

// Mode names are matched with their case, so "ShowAll" is refused, and a null mode appears in the
// message as "null".
TEST(RectangleUtilTest, FitRefusesOtherModesAndWritesNothing) {
    struct Case {
        velmora::native::NullableString mode;
        std::string message;
    };
    for (const auto& c : {Case{"stretch", "Invalid scaleMode: stretch"},
                          Case{"ShowAll", "Invalid scaleMode: ShowAll"},
                          Case{std::nullopt, "Invalid scaleMode: null"}}) {
        // Recognisable values in the output show that the mode is checked before anything is
        // written.
        Rectangle out(1, 2, 3, 4);
        try {
            RectangleUtil::fit(Rectangle(0, 0, 1, 1), Rectangle(0, 0, 2, 2), c.mode, false, out);
            // Reached only if fit did not throw; without it a missing error would pass unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        expectRect(out, 1, 2, 3, 4);
        EXPECT_THROW(RectangleUtil::fit(Rectangle(), Rectangle(), c.mode),
                     velmora::native::ArgumentError);
    }
}

TEST(RectangleUtilTest, NormalizeMakesSizesNonNegative) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Rectangle rect, expected;
    };
    // A negative size moves the origin to the opposite edge: x = 10 with width −4 covers 6..10 and
    // becomes x = 6 with width 4. A size of 0 is not negative and leaves the position alone.
    const Case cases[] = {
        {Rectangle(10, 10, -4, 6), Rectangle(6, 10, 4, 6)},
        {Rectangle(0, 0, 3, -2), Rectangle(0, -2, 3, 2)},
        {Rectangle(5, 5, -1, -1), Rectangle(4, 4, 1, 1)},
        {Rectangle(1, 2, 0, 3), Rectangle(1, 2, 0, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Rectangle r = c.rect;
        RectangleUtil::normalize(r);
        expectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
    // A comparison with NaN is false, so a NaN width does not count as negative and x must not
    // shift. The width is checked with isnan because NaN is not equal to itself.
    Rectangle unknown(1, 2, nan, 3);
    RectangleUtil::normalize(unknown);
    EXPECT_EQ(unknown.x, 1);
    EXPECT_TRUE(std::isnan(unknown.width));
}

TEST(RectangleUtilTest, GetBoundsOfTheTransformedCorners) {
    struct Case {
        Matrix m;
        Rectangle expected;
    };
    // Only the size enters the result: the corners are taken from (0, 0) to (10, 20) although the
    // input sits at (5, 5). The quarter turn sends (x, y) to (−y, x), so (10, 20) lands on (−20,
    // 10) and the bounds span −20..0 by 0..10.
    const Case cases[] = {
        {Matrix(), Rectangle(0, 0, 10, 20)},
        {Matrix(0, 1, -1, 0, 0, 0), Rectangle(-20, 0, 20, 10)},  // a quarter turn
        {Matrix(2, 0, 0, 3, 5, 7), Rectangle(5, 7, 20, 60)},
        {Matrix(-1, 0, 0, 1, 0, 0), Rectangle(-10, 0, 10, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m.toString());
        Rectangle out;
        RectangleUtil::getBounds(Rectangle(5, 5, 10, 20), c.m, out);
        expectRect(out, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
    auto given = std::make_shared<Rectangle>();
    // Comparing the shared pointers shows that the caller's own rectangle comes back and not a
    // copy with equal numbers.
    EXPECT_EQ(RectangleUtil::getBounds(Rectangle(0, 0, 1, 1), Matrix(), given), given);
    expectRect(*given, 0, 0, 1, 1);
}

TEST(RectangleUtilTest, ValueFormsWorkOutTheSameRectangles) {
    struct Case {
        Rect2D a, b, expected;
    };
    const Case intersections[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}},
    };
    for (const auto& c : intersections) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - intersections));
        // Unlike expectRect, this compares through the type's own ==; small whole numbers leave no
        // rounding to allow for.
        EXPECT_EQ(RectangleUtil::intersect(c.a, c.b), c.expected);
    }

    struct Bounds {
        Matrix2D m;
        Rect2D expected;
    };
    // As the host cases: a 10 × 20 rectangle, its own position unused.
    const Bounds bounds[] = {
        {{0, 1, -1, 0, 0, 0}, {-20, 0, 20, 10}},
        {{2, 0, 0, 3, 5, 7}, {5, 7, 20, 60}},
        {{-1, 0, 0, 1, 0, 0}, {-10, 0, 10, 20}},
    };
    for (const auto& c : bounds) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - bounds));
        EXPECT_EQ(RectangleUtil::getBounds(Rect2D{5, 5, 10, 20}, c.m), c.expected);
    }

    Rect2D flipped{10, 10, -4, -6};
    RectangleUtil::normalize(flipped);
    EXPECT_EQ(flipped, (Rect2D{6, 4, 4, 6}));
}

}  // namespace
