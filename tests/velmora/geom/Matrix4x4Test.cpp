#include "velmora/geom/Matrix4x4.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "velmora/geom/Matrix2D.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/utils/MatrixUtil.h"

namespace {

using velmora::geom::Matrix2D;
using velmora::geom::Matrix4x4;
using velmora::native::geom::Matrix3D;
using Raw = Matrix4x4::Raw;

// A plain value: no base class, no virtual table, copied as bytes.
static_assert(std::is_trivially_copyable_v<Matrix4x4> && !std::is_polymorphic_v<Matrix4x4> &&
              sizeof(Matrix4x4) == 128);

Matrix3D host(const Raw& raw) {
    Matrix3D m;
    m.copyRawDataFrom(raw);
    return m;
}

// The same bits entry by entry, -0 apart from 0; a NaN only has to meet a
// NaN, since the optimiser may flip its sign.
void expectSameBits(const Matrix4x4& value, const Matrix3D& hostMatrix) {
    Raw expected{};
    hostMatrix.copyRawDataTo(expected);
    for (std::size_t i = 0; i < 16; ++i) {
        const double v = value.raw[i];
        const double h = expected[i];
        if (std::isnan(h) || std::isnan(v)) {
            EXPECT_TRUE(std::isnan(h) && std::isnan(v)) << "raw " << i << ": " << v << " vs " << h;
        } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(h))
                << "raw " << i << ": " << v << " vs " << h;
        }
    }
}

TEST(Matrix4x4Test, PrependAndAppendWorkOutHandValues) {
    EXPECT_EQ(Matrix4x4{}.raw, (Raw{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const Matrix4x4 scale{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}};
    const Matrix4x4 move{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}};
    // The move first, then the scale: (2 (x + 10), 3 (y + 20), 4 (z + 30)).
    Matrix4x4 before = scale;
    before.prepend(move);
    EXPECT_EQ(before.raw, (Raw{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 20, 60, 120, 1}));
    // The scale first, then the move: (2x + 10, 3y + 20, 4z + 30).
    Matrix4x4 after = scale;
    after.append(move);
    EXPECT_EQ(after.raw, (Raw{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1}));
    // A perspective matrix (w' = z) after a move of 5 along z: w' = z + 5.
    Matrix4x4 perspective{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}};
    perspective.prepend({{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}});
    EXPECT_EQ(perspective.raw, (Raw{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 5, 5}));

    // The 2D matrix's entries in their 4 × 4 places; z passes through.
    Matrix4x4 converted;
    velmora::utils::MatrixUtil::convertTo3D(Matrix2D{2, 3, 4, 5, 6, 7}, converted);
    EXPECT_EQ(converted.raw, (Raw{2, 3, 0, 0, 4, 5, 0, 0, 0, 0, 1, 0, 6, 7, 0, 1}));

    // Across the edge in the host's raw order.
    const Raw raw{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Matrix4x4::of(host(raw)).raw, raw);
    Matrix3D back;
    Matrix4x4{raw}.copyTo(back);
    Raw backRaw{};
    back.copyRawDataTo(backRaw);
    EXPECT_EQ(backRaw, raw);
}

// The render support's 3D stack gives the same bits in either type.
TEST(Matrix4x4Test, PrependAndAppendGiveTheHostMatrixsBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Raw inputs[] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {0.1, 0.7, -0.3, 0, 1.9, 1e-3, 0.25, 0, -2.5, 1.0 / 3, 0.6, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 12345.678, -0.1, 1e-7, 1},
        // A perspective projection with a camera offset, as the support builds.
        {1.83, 0, 0, 0, 0, -2.44, 0, 0, 0.1, -0.2, 1.0001, 1, -366.1, 366.1, 365.9, 366.1},
        {0.3, 1e308, -7, 0.5, 2, -0.0, 1e-300, 3, 9, 8, 7, 6, -5, 4, -3, 2},
        {nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1},
        {1, 0, 0, 0, 0, inf, 0, 0, 0, 0, -0.0, 0, 0, 0, 0, 1},
    };
    for (const Raw& left : inputs) {
        for (const Raw& right : inputs) {
            SCOPED_TRACE(::testing::Message()
                         << "left " << (&left - inputs) << ", right " << (&right - inputs));
            Matrix4x4 prepended{left};
            prepended.prepend(Matrix4x4{right});
            Matrix3D hostPrepended = host(left);
            hostPrepended.prepend(host(right));
            expectSameBits(prepended, hostPrepended);

            Matrix4x4 appended{left};
            appended.append(Matrix4x4{right});
            Matrix3D hostAppended = host(left);
            hostAppended.append(host(right));
            expectSameBits(appended, hostAppended);
        }
        // With itself: all of it is read before any of it is written.
        SCOPED_TRACE(::testing::Message() << "itself " << (&left - inputs));
        Matrix4x4 self{left};
        self.prepend(self);
        Matrix3D hostSelf = host(left);
        hostSelf.prepend(hostSelf);
        expectSameBits(self, hostSelf);
        self = Matrix4x4{left};
        self.append(self);
        hostSelf = host(left);
        hostSelf.append(hostSelf);
        expectSameBits(self, hostSelf);
    }
}

}  // namespace
