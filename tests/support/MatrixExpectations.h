// Checks a 2D matrix against six expected values, exactly or within a tolerance.
//
//   testsupport::expectMatrixNear(m, {0, 1, -1, 0, 10, 20});
#pragma once

#include <gtest/gtest.h>

#include "velmora/native/geom/Matrix.h"

namespace testsupport {

struct Six {
    double a, b, c, d, tx, ty;
};

inline void expectMatrixNear(const velmora::native::geom::Matrix& m, Six e,
                             double tolerance = 1e-12) {
    EXPECT_NEAR(m.a, e.a, tolerance);
    EXPECT_NEAR(m.b, e.b, tolerance);
    EXPECT_NEAR(m.c, e.c, tolerance);
    EXPECT_NEAR(m.d, e.d, tolerance);
    EXPECT_NEAR(m.tx, e.tx, tolerance);
    EXPECT_NEAR(m.ty, e.ty, tolerance);
}

}  // namespace testsupport
