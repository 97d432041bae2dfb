/*
 * Checks degree to radian conversion with exact equality, so a result that is off by one
 * floating-point step, as from multiplying before dividing, fails.
 */
#include "velmora/utils/deg2rad.h"

#include <gtest/gtest.h>

namespace {

constexpr double PI = 3.141592653589793;

TEST(Deg2radTest, DividesBy180First) {
    struct Case {
        double deg;
        double rad;
    };
    const Case cases[] = {
        {180, PI},
        {-180, -PI},
        {90, 0.5 * PI},
        {0, 0},
        // 2700 / 180 is exactly 15; 2700 × π / 180 would be one step above 15π.
        {2700, 15 * PI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deg);
        EXPECT_EQ(velmora::utils::deg2rad(c.deg), c.rad);
    }
}

}  // namespace
