/*
 * Checks that getNextPowerOfTwo rounds up to a power of two between 1 and 1073741824, forgives a
 * tiny excess over a power, and raises RangeError above the top.
 */
#include "velmora/utils/getNextPowerOfTwo.h"

#include <gtest/gtest.h>

#include <limits>

#include "velmora/native/RangeError.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(GetNextPowerOfTwoTest, RoundsUpToAPowerOfTwoWithATolerance) {
    struct Case {
        double number;
        std::int32_t power;
    };
    // At 1024 the tolerance lies between 5e-10 and 2e-9: 1024.0000000005 still gives 1024, but
    // 1024.000000002 moves on to 2048. Zero, negative numbers and NaN give 1.
    const Case cases[] = {
        {1, 1},
        {0.5, 1},
        {1.0000000005, 1},
        {0, 1},
        {-0.0, 1},
        {-8, 1},
        {-INF, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {2, 2},
        {3, 4},
        {1000, 1024},
        {1024, 1024},
        {1024.0000000005, 1024},
        {1024.000000002, 2048},
        {1025, 2048},
        {536870912.5, 1073741824},
        {1073741823, 1073741824},
        {1073741824, 1073741824},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(velmora::utils::getNextPowerOfTwo(c.number), c.power);
    }
}

TEST(GetNextPowerOfTwoTest, NumbersBeyondTwoTo30RaiseRangeError) {
    // The largest power of two in a signed 32-bit integer is 1073741824, so even half above it has
    // no result.
    const double numbers[] = {1073741824.5, 1073741825, 2147483647, 2147483648, 1e300, INF};
    for (double n : numbers) {
        SCOPED_TRACE(n);
        EXPECT_THROW(velmora::utils::getNextPowerOfTwo(n), velmora::native::RangeError);
    }
}

}  // namespace
