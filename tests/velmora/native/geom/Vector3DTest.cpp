/*
 * Checks the three axis constants, the zero default, and that w stands apart from the other
 * components: it is stored, but neither replaced by the three-value setter nor written in the
 * text.
 */
#include "velmora/native/geom/Vector3D.h"

#include <gtest/gtest.h>

namespace {

using velmora::native::geom::Vector3D;

void expectVector(const Vector3D& v, double x, double y, double z, double w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

TEST(Vector3DTest, AxisConstantsAreUnitVectorsWithWZero) {
    expectVector(Vector3D::X_AXIS, 1, 0, 0, 0);
    expectVector(Vector3D::Y_AXIS, 0, 1, 0, 0);
    expectVector(Vector3D::Z_AXIS, 0, 0, 1, 0);
    expectVector(Vector3D(), 0, 0, 0, 0);
}

TEST(Vector3DTest, SetToKeepsWAndTheTextLeavesItOut) {
    Vector3D v(1, 2, 3, 4);
    // Takes three values, so the 4 given to the constructor must survive.
    v.setTo(-1, 0.5, 7);
    expectVector(v, -1, 0.5, 7, 4);
    EXPECT_EQ(v.toString(), "Vector3D(-1, 0.5, 7)");
    EXPECT_EQ(v.qualifiedClassName(), "native.geom::Vector3D");
}

}  // namespace
