// Checks a rectangle against an expected one, within a tolerance.
//
//   testsupport::expectRectNear(*bounds, velmora::native::geom::Rectangle(0, 0, 100, 50));
#pragma once

#include <gtest/gtest.h>

#include "velmora/native/geom/Rectangle.h"

namespace testsupport {

inline void expectRectNear(const velmora::native::geom::Rectangle& r,
                           const velmora::native::geom::Rectangle& e, double tolerance = 1e-12) {
    EXPECT_NEAR(r.x, e.x, tolerance);
    EXPECT_NEAR(r.y, e.y, tolerance);
    EXPECT_NEAR(r.width, e.width, tolerance);
    EXPECT_NEAR(r.height, e.height, tolerance);
}

}  // namespace testsupport
