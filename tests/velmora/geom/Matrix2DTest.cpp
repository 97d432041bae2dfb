#include "velmora/geom/Matrix2D.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "velmora/native/geom/Matrix.h"

namespace {

using velmora::geom::Matrix2D;
using velmora::native::geom::Matrix;

// A plain value: no base class, no virtual table, copied as bytes.
static_assert(std::is_trivially_copyable_v<Matrix2D> && !std::is_polymorphic_v<Matrix2D> &&
              sizeof(Matrix2D) == 48);

// The six entries' bits, so that NaN compares with NaN and -0 differs from 0.
void expectSameBits(const Matrix2D& m, const Matrix& host) {
    const double values[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    const double hosts[6] = {host.a, host.b, host.c, host.d, host.tx, host.ty};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i]), std::bit_cast<std::uint64_t>(hosts[i]))
            << "entry " << i << ": " << values[i] << " vs " << hosts[i];
}

TEST(Matrix2DTest, ConcatAndInvertWorkOutHandValues) {
    Matrix2D scaled{2, 0, 0, 2, 10, 0};
    scaled.concat({1, 0, 0, 1, 5, 5});  // scale and move, then move again
    EXPECT_EQ(scaled, (Matrix2D{2, 0, 0, 2, 15, 5}));
    scaled.invert();  // x = (x' − 15) / 2
    EXPECT_EQ(scaled, (Matrix2D{0.5, 0, 0, 0.5, -7.5, -2.5}));
    Matrix2D quarter{0, 1, -1, 0, 0, 0};
    quarter.concat(quarter);  // two quarter turns: a half turn
    EXPECT_EQ(quarter, (Matrix2D{-1, 0, 0, -1, 0, 0}));
    Matrix2D singular{1, 2, 2, 4, 3, -4};
    singular.invert();
    EXPECT_EQ(singular, (Matrix2D{0, 0, 0, 0, -3, 4}));
    EXPECT_EQ(Matrix2D{}, (Matrix2D{1, 0, 0, 1, 0, 0}));
}

// Paths through the tree give the same bits in either type.
TEST(Matrix2DTest, ConcatAndInvertGiveTheHostMatrixsBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Matrix2D inputs[] = {
        {},
        {0.1, 0.7, -0.3, 1.9, 1e-3, 12345.678},
        {1e308, 2, 3, 1e308, -1, 1},
        {1, 2, 2, 4, 3, -4},  // singular
        {inf, 0, 0, 1, 0, 0},
        {nan, 1, 1, 1, 1, 1},
        {-0.0, 1, -1, -0.0, 0, 0},
    };
    for (const auto& left : inputs) {
        for (const auto& right : inputs) {
            SCOPED_TRACE(::testing::Message()
                         << "left " << (&left - inputs) << ", right " << (&right - inputs));
            Matrix2D value = left;
            value.concat(right);
            Matrix host(left.a, left.b, left.c, left.d, left.tx, left.ty);
            host.concat(Matrix(right.a, right.b, right.c, right.d, right.tx, right.ty));
            expectSameBits(value, host);
        }
        Matrix2D value = left;
        value.invert();
        Matrix host(left.a, left.b, left.c, left.d, left.tx, left.ty);
        host.invert();
        expectSameBits(value, host);
        // concat with itself reads all of it first, as the host's does
        Matrix2D self = left;
        self.concat(self);
        Matrix hostSelf(left.a, left.b, left.c, left.d, left.tx, left.ty);
        hostSelf.concat(hostSelf);
        expectSameBits(self, hostSelf);
    }
}

TEST(Matrix2DTest, ConvertsToAndFromTheHostMatrixUnchanged) {
    const auto value = Matrix2D::of(Matrix(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(value, (Matrix2D{1, 2, 3, 4, 5, 6}));
    Matrix out;
    value.copyTo(out);
    EXPECT_EQ(out.toString(), "(a=1, b=2, c=3, d=4, tx=5, ty=6)");
}

}  // namespace
