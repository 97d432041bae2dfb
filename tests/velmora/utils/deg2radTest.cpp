#include "velmora/utils/deg2rad.h"

#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(Deg2radTest, DividesBy180First) {
    struct Case {
        double deg;
        double rad;
    };
    const Case cases[] = {
        {180, kPi},
        {-180, -kPi},
        {90, 0.5 * kPi},
        {0, 0},
        // 2700 / 180 is exactly 15; 2700 × π / 180 would be one step above 15π.
        {2700, 15 * kPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deg);
        EXPECT_EQ(velmora::utils::deg2rad(c.deg), c.rad);
    }
}

}  // namespace
