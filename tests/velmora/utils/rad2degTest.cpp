/*
 * Checks radian to degree conversion with exact equality, which makes the order of the two
 * operations matter.
 */
#include "velmora/utils/rad2deg.h"

#include <gtest/gtest.h>

namespace {

constexpr double PI = 3.141592653589793;

TEST(Rad2degTest, DividesByPiFirst) {
    struct Case {
        double rad;
        double deg;
    };
    // For 9 * PI, dividing first gives exactly 9, and 9 * 180 is 1620.
    const Case cases[] = {
        {PI, 180},
        {-PI, -180},
        {0.5 * PI, 90},
        {0, 0},
        // 9π × 180 / π would give 1619.9999999999998.
        {9 * PI, 1620},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rad);
        EXPECT_EQ(velmora::utils::rad2deg(c.rad), c.deg);
    }
}

}  // namespace
