/*
 * Draws one red triangle over a blue clear and reads pixels back, to check the path from buffers
 * and shaders to the frame and its vertical direction.
 */
#include "native/display3D/Context3D.h"

#include <gtest/gtest.h>

#include "GpuTestSupport.h"

namespace {

using namespace gpu_test;

TEST(Context3DTest, ColouredTriangleLandsInTheTopHalfTheRightWayUp) {
    auto context = newContext();
    context->clear(0, 0, 1, 1);
    // A wedge from the top corners to the centre, red.
    auto wedge = mesh(*context, {-1, 1, 1, 1, 0, 0}, 2, {0, 1, 2});
    auto colour = context->createVertexBuffer(3, 4);
    colour->uploadFromVector({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}, 0, 3);
    context->setProgram(program(*context, "mov op, va0\nmov v0, va1", "mov oc, v0"));
    context->setVertexBufferAt(0, wedge.vertices, 0, "float2");
    context->setVertexBufferAt(1, colour, 0, "float4");
    context->drawTriangles(wedge.indices);
    Frame frame(*context);
    // Column 8 is red at rows 1 and 6 and blue at row 12, below the tip; a flipped picture would
    // swap top and bottom.
    EXPECT_TRUE(near(frame.at(8, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(near(frame.at(8, 6), {255, 0, 0, 255}));
    EXPECT_TRUE(near(frame.at(8, 12), {0, 0, 255, 255}));
    EXPECT_TRUE(near(frame.at(1, 6), {0, 0, 255, 255}));
}

}  // namespace
