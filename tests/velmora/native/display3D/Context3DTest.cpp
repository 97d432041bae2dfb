/*
 * Draws small scenes with a Context3D and reads the pixels back, so most expectations are colours
 * at chosen pixels. A typical test makes a context, clears it, sets a program with its constants,
 * vertex buffers and textures, draws, and takes a Frame of the back buffer. What is set on a
 * context stays in force until it is changed, and many tests rely on that between two draws. The
 * later tests cover counters, presenters and disposal. The last one runs a table of misuses
 * against one shared Scene, which must still draw afterwards.
 */
#include "velmora/native/display3D/Context3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/textures/RectangleTexture.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Rectangle.h"

namespace {

using namespace gpu_test;
using velmora::native::display::BitmapData;

// Red, green, blue and alpha as bytes, the form in which pixels are compared below.
const Rgba RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255}, BLACK{0, 0, 0, 255},
    WHITE{255, 255, 255, 255};

TEST(Context3DTest, ColouredTriangleLandsInTheTopHalfTheRightWayUp) {
    auto context = newContext();
    context->clear(0, 0, 1, 1);
    // A wedge from the top corners to the centre, red.
    auto wedge = mesh(*context, {-1, 1, 1, 1, 0, 0}, 2, {0, 1, 2});
    // Three vertices of four values, one opaque red for each corner. It reaches the vertex program
    // as va1 and goes on to the fragment program through v0.
    auto colour = context->createVertexBuffer(3, 4);
    colour->uploadFromVector({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}, 0, 3);
    context->setProgram(program(*context, "mov op, va0\nmov v0, va1", "mov oc, v0"));
    // Two values are enough for a position: z then reads as 0 and w as 1.
    context->setVertexBufferAt(0, wedge.vertices, 0, "float2");
    context->setVertexBufferAt(1, colour, 0, "float4");
    context->drawTriangles(wedge.indices);
    Frame frame(*context);
    // Rows count from the top. The wedge narrows from the full width at row 0 to a point at the
    // centre, so column 8 is inside it at rows 1 and 6, column 1 is outside at row 6, and row 12
    // lies below the tip.
    EXPECT_TRUE(near(frame.at(8, 1), RED));
    EXPECT_TRUE(near(frame.at(8, 6), RED));
    EXPECT_TRUE(near(frame.at(8, 12), BLUE));
    EXPECT_TRUE(near(frame.at(1, 6), BLUE));
}

TEST(Context3DTest, ContextsLiveSideBySideEachWithItsOwnState) {
    auto first = newContext();
    auto second = newContext(8, 8);
    Painter paintFirst(*first), paintSecond(*second);
    first->clear(1, 0, 0, 1);
    second->clear(0, 0, 1, 1);
    // Set on the second context alone. If it leaked into the first, the green drawn there over red
    // would come out yellow.
    second->setBlendFactors("one", "one");
    // Covers the left half, x from -1 to 0 over the full height, so column 2 turns green and
    // column 12 keeps the clear colour.
    paintFirst.fill(-1, 1, 0, -1, {0, 1, 0, 1});
    paintSecond.fillAll({0, 1, 0, 1});
    const Frame a(*first), b(*second);
    EXPECT_TRUE(near(a.at(2, 8), GREEN));
    EXPECT_TRUE(near(a.at(12, 8), RED));
    EXPECT_EQ(b.width(), 8);
    // Blue from the clear plus green from the fill, added by the second context's own blend
    // factors.
    EXPECT_TRUE(near(b.at(4, 4), {0, 255, 255, 255}));
}

TEST(Context3DTest, ClipDepthFromZeroToWIsVisible) {
    struct Case {
        double z, w;
        bool visible;
    };
    // A point is visible where 0 <= z <= w. A z of 1.5 is therefore inside when w is 2, while -0.2
    // is outside with the same w.
    const Case cases[] = {{0, 1, true},    {0.5, 1, true}, {1, 1, true},    {-0.1, 1, false},
                          {1.1, 1, false}, {1.5, 2, true}, {-0.2, 2, false}};
    auto context = newContext();
    // The depth comparison passes everything, which leaves clipping as the one thing that can hide
    // a quad.
    context->setDepthTest(false, "always");
    auto draw = program(*context, "mov op, va0", "mov oc, fc0");
    for (const Case& c : cases) {
        // A whole-target quad whose corners all sit at (x w, y w, z, w).
        std::vector<double> corners;
        // Scaled by w, since the division by w brings the corners back to -1 and 1. For w = 2 they
        // are written as -2 and 2, and the quad still covers the whole target.
        for (double xy : {-1.0, 1.0, 1.0, 1.0, -1.0, -1.0, 1.0, -1.0})
            corners.push_back(xy * c.w);
        std::vector<double> data;
        for (int v = 0; v < 4; ++v) {
            // Interleaves the position as x, y, z, w for each of the four vertices.
            data.insert(data.end(), {corners[v * 2], corners[v * 2 + 1], c.z, c.w});
        }
        Mesh quad = mesh(*context, data, 4, {0, 1, 2, 1, 3, 2});
        context->clear(0, 0, 0, 1);
        context->setProgram(draw);
        context->setProgramConstantsFromVector("fragment", 0, {1, 1, 1, 1});
        context->setVertexBufferAt(0, quad.vertices, 0, "float4");
        context->drawTriangles(quad.indices);
        EXPECT_TRUE(near(Frame(*context).at(8, 8), c.visible ? WHITE : BLACK))
            << "z " << c.z << " w " << c.w;
    }
}

TEST(Context3DTest, DepthTestKeepsTheNearerSurface) {
    auto context = newContext();
    auto draw = program(*context, "mov op, va0", "mov oc, fc0");
    // A quad over the whole target at one depth; w is 1, so z is the depth itself.
    auto quadAt = [&](double z) {
        return mesh(*context, {-1, 1, z, 1, 1, 1, z, 1, -1, -1, z, 1, 1, -1, z, 1}, 4,
                    {0, 1, 2, 1, 3, 2});
    };
    Mesh near1 = quadAt(0.25), far1 = quadAt(0.75);
    context->clear(0, 0, 0, 1);
    context->setDepthTest(true, "less");
    context->setProgram(draw);
    context->setProgramConstantsFromVector("fragment", 0, {1, 0, 0, 1});
    // The nearer quad goes first. Without a depth test the farther one, drawn later, would win and
    // the pixel would be green.
    context->setVertexBufferAt(0, near1.vertices, 0, "float4");
    context->drawTriangles(near1.indices);
    context->setProgramConstantsFromVector("fragment", 0, {0, 1, 0, 1});
    context->setVertexBufferAt(0, far1.vertices, 0, "float4");
    context->drawTriangles(far1.indices);
    EXPECT_TRUE(near(Frame(*context).at(8, 8), RED));
    // "greater" lets the farther one through.
    context->setDepthTest(true, "greater");
    // The stored depth is 0.25, and 0.75 is greater, so the quad passes and leaves 0.75 behind.
    // Its green constant is still set from the draw before.
    context->drawTriangles(far1.indices);
    EXPECT_TRUE(near(Frame(*context).at(8, 8), GREEN));
    // A clear resets the depth even while depth writes are off, as the
    // framework has them during its frames.
    context->setDepthTest(false, "always");
    context->clear(0, 0, 0, 1);
    context->setDepthTest(true, "less");
    // Passes only if the clear has reset the depth: against the 0.75 left by the last draw, "less"
    // would refuse a quad at 0.75.
    context->drawTriangles(far1.indices);
    EXPECT_TRUE(near(Frame(*context).at(8, 8), GREEN));
}

TEST(Context3DTest, TrianglesClockwiseOnTheScreenFaceFront) {
    struct Case {
        const char* cull;
        bool drawn;
    };
    // The value names the side that is dropped. The quad faces front, so "back" leaves it and
    // "front" removes it.
    const Case cases[] = {
        {"none", true}, {"back", true}, {"front", false}, {"frontAndBack", false}};
    auto context = newContext();
    Painter painter(*context);
    for (const Case& c : cases) {
        context->clear(0, 0, 0, 1);
        // Set after the clear and kept until the next case; the black of the clear is what remains
        // where the quad is culled.
        context->setCulling(c.cull);
        // Top-left, top-right, bottom-left: clockwise on the screen.
        painter.fillAll({1, 1, 1, 1});
        EXPECT_TRUE(near(Frame(*context).at(4, 4), c.drawn ? WHITE : BLACK)) << c.cull;
    }
}

TEST(Context3DTest, ShortVertexFormatsReadZeroAndOneForTheMissingComponents) {
    struct Case {
        const char* format;
        Rgba expected;
    };
    // The values are 0.2, 0.4, 0.6 and 0.8, which are 51, 102, 153 and 204 as bytes. Components
    // the format leaves out read as 0, except the last, which reads as 1: "float1" gives (51, 0,
    // 0, 255).
    const Case cases[] = {{"float1", {51, 0, 0, 255}},
                          {"float2", {51, 102, 0, 255}},
                          {"float3", {51, 102, 153, 255}},
                          {"float4", {51, 102, 153, 204}}};
    auto context = newContext();
    Mesh quad = fullQuad(*context);
    // Every vertex holds the same four values, so interpolation across the quad leaves them as
    // they are.
    auto values = context->createVertexBuffer(4, 4);
    values->uploadFromVector(
        {0.2, 0.4, 0.6, 0.8, 0.2, 0.4, 0.6, 0.8, 0.2, 0.4, 0.6, 0.8, 0.2, 0.4, 0.6, 0.8}, 0, 4);
    context->setProgram(program(*context, "mov op, va0\nmov v0, va1", "mov oc, v0"));
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    for (const Case& c : cases) {
        // Only the format changes from case to case; the program, the positions and the buffer
        // stay set.
        context->setVertexBufferAt(1, values, 0, c.format);
        context->drawTriangles(quad.indices);
        EXPECT_TRUE(near(Frame(*context).at(8, 8), c.expected)) << c.format;
    }
}

TEST(Context3DTest, MatrixConstantsHoldColumnsOrRowsWhenTransposed) {
    auto context = newContext();
    Mesh quad = fullQuad(*context);
    // A matrix fills four registers from fc0 on, and the program shows fc1, the second of them.
    context->setProgram(program(*context, "mov op, va0", "mov oc, fc1"));
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    // Raw data column after column: column 1 is raw 4..7, row 1 is raw 1, 5, 9, 13.
    std::vector<double> raw(16, 0.0);
    // Raw value 5 belongs to both column 1 and row 1, so its 0.4 appears in both expected colours.
    raw[4] = 0.2, raw[5] = 0.4, raw[6] = 0.6, raw[7] = 0.8;
    raw[1] = 0.8, raw[9] = 0.2, raw[13] = 0.6;
    auto matrix = std::make_shared<velmora::native::geom::Matrix3D>();
    matrix->copyRawDataFrom(raw);
    // Untransposed, fc1 receives raw values 4 to 7: 0.2, 0.4, 0.6, 0.8.
    context->setProgramConstantsFromMatrix("fragment", 0, matrix, false);
    context->drawTriangles(quad.indices);
    EXPECT_TRUE(near(Frame(*context).at(8, 8), {51, 102, 153, 204}));
    // Transposed, fc1 receives raw values 1, 5, 9 and 13: 0.8, 0.4, 0.2, 0.6.
    context->setProgramConstantsFromMatrix("fragment", 0, matrix, true);
    context->drawTriangles(quad.indices);
    EXPECT_TRUE(near(Frame(*context).at(8, 8), {204, 102, 51, 153}));
}

TEST(Context3DTest, RelativeAddressingReadsTheIndexComponentPlusTheOffset) {
    struct Case {
        double index;
        Rgba expected;
    };
    // vc[va1.y + 2]: 1.7 reads vc3; beyond the file reads the nearest register,
    // also where the index lies beyond the range of a 32-bit integer.
    const Case cases[] = {{1.7, {51, 102, 153, 204}},
                          {0, RED},
                          {500, GREEN},
                          {-9, WHITE},
                          {1e10, GREEN},
                          {-1e10, WHITE},
                          {HUGE_VAL, GREEN},
                          {-HUGE_VAL, WHITE}};
    auto context = newContext();
    Mesh quad = fullQuad(*context);
    // Two values for each vertex; the program takes its index from the second.
    auto index = context->createVertexBuffer(4, 2);
    context->setProgram(program(*context, "mov op, va0\nmov v0, vc[va1.y+2]", "mov oc, v0"));
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    context->setVertexBufferAt(1, index, 0, "float2");
    // White in vc0 and green in vc127 mark the two ends of the vertex registers, so an index that
    // was held at an end shows which one.
    context->setProgramConstantsFromVector("vertex", 0, {1, 1, 1, 1});
    // Eight values fill two registers: red in vc2, and in vc3 the colour expected for an index of
    // 1.7, whose fraction is dropped before the offset is added, 1 + 2 = 3.
    context->setProgramConstantsFromVector("vertex", 2, {1, 0, 0, 1, 0.2, 0.4, 0.6, 0.8});
    context->setProgramConstantsFromVector("vertex", 127, {0, 1, 0, 1});
    for (const Case& c : cases) {
        // The first component stays 0. A program reading it instead of the second would pick vc2
        // and show red for every case.
        index->uploadFromVector({0, c.index, 0, c.index, 0, c.index, 0, c.index}, 0, 4);
        context->drawTriangles(quad.indices);
        EXPECT_TRUE(near(Frame(*context).at(8, 8), c.expected)) << c.index;
    }
}

TEST(Context3DTest, EveryBlendModeOfTheFrameworkTable) {
    struct Case {
        // The mode and the premultiplied flag only label a failure; the factors below are what the
        // context receives.
        const char* mode;
        bool premultiplied;
        const char* source;
        const char* destination;
        Rgba expected;
    };
    // Destination D = (0.2, 0.4, 0.6, 0.8), source S = (0.6, 0.2, 0.4, 0.4);
    // result = S x source factor + D x destination factor, times 255.
    const Case cases[] = {
        {"none", false, "one", "zero", {153, 51, 102, 102}},
        {"none", true, "one", "zero", {153, 51, 102, 102}},
        // S 0.4 + D 0.6 = (0.36, 0.32, 0.52, 0.64)
        {"normal", false, "sourceAlpha", "oneMinusSourceAlpha", {92, 82, 133, 163}},
        // S + D 0.6 = (0.72, 0.44, 0.76, 0.88)
        {"normal", true, "one", "oneMinusSourceAlpha", {184, 112, 194, 224}},
        // S 0.4 + D 0.8 = (0.40, 0.40, 0.64, 0.80)
        {"add", false, "sourceAlpha", "destinationAlpha", {102, 102, 163, 204}},
        // S + D = (0.8, 0.6, 1.0, 1.2 -> 1)
        {"add", true, "one", "one", {204, 153, 255, 255}},
        // S D + D 0.6 = (0.24, 0.32, 0.60, 0.80)
        {"multiply", false, "destinationColor", "oneMinusSourceAlpha", {61, 82, 153, 204}},
        {"multiply", true, "destinationColor", "oneMinusSourceAlpha", {61, 82, 153, 204}},
        // S 0.4 + D = (0.44, 0.48, 0.76, 0.96)
        {"screen", false, "sourceAlpha", "one", {112, 122, 194, 245}},
        // S + D (1 - S) = (0.68, 0.52, 0.76, 0.88)
        {"screen", true, "one", "oneMinusSourceColor", {173, 133, 194, 224}},
        // D 0.6 = (0.12, 0.24, 0.36, 0.48)
        {"erase", false, "zero", "oneMinusSourceAlpha", {31, 61, 92, 122}},
        {"erase", true, "zero", "oneMinusSourceAlpha", {31, 61, 92, 122}},
        // D 0.4 = (0.08, 0.16, 0.24, 0.32)
        {"mask", false, "zero", "sourceAlpha", {20, 41, 61, 82}},
        {"mask", true, "zero", "sourceAlpha", {20, 41, 61, 82}},
        // S 0.2 + D 0.8 = (0.28, 0.36, 0.56, 0.72)
        {"below", false, "oneMinusDestinationAlpha", "destinationAlpha", {71, 92, 143, 184}},
        {"below", true, "oneMinusDestinationAlpha", "destinationAlpha", {71, 92, 143, 184}},
    };
    auto context = newContext();
    Painter painter(*context);
    for (const Case& c : cases) {
        // Back to plain replacement, so the factors of the previous case are no longer in force
        // when the destination colour is laid down.
        context->setBlendFactors("one", "zero");
        context->clear(0.2, 0.4, 0.6, 0.8);
        context->setBlendFactors(c.source, c.destination);
        // The source is given exactly as it enters the blend. Premultiplied and straight cases use
        // the same four numbers and differ only in their factors.
        painter.fillAll({0.6, 0.2, 0.4, 0.4});
        EXPECT_TRUE(near(Frame(*context).at(8, 8), c.expected))
            << c.mode << (c.premultiplied ? " premultiplied" : " straight");
    }
}

TEST(Context3DTest, ScissorCoversPixelCentresAcrossTargetsAndClearIgnoresIt) {
    auto context = newContext();
    Painter painter(*context);
    // Centres x + 0.5 in [4.4, 9.6) and y + 0.5 in [2.6, 10.5): columns 4..9, rows 3..9.
    auto scissor = std::make_shared<velmora::native::geom::Rectangle>(4.4, 2.6, 5.2, 7.9);
    context->clear(0, 0, 0, 1);
    // Set after the clear, so the black around the region comes from the whole target.
    context->setScissorRectangle(scissor);
    painter.fillAll({1, 0, 0, 1});
    // Takes the four corner pixels of the region and one pixel just beyond each side, so an edge
    // that is off by one pixel shows up.
    auto checkRegion = [](const Frame& frame, const Rgba& inside, const char* where) {
        for (auto [x, y] : {std::pair{4, 3}, {9, 3}, {4, 9}, {9, 9}}) {
            EXPECT_TRUE(near(frame.at(x, y), inside)) << where << " " << x << "," << y;
        }
        for (auto [x, y] : {std::pair{3, 5}, {10, 5}, {5, 2}, {5, 10}}) {
            EXPECT_TRUE(near(frame.at(x, y), BLACK)) << where << " " << x << "," << y;
        }
    };
    checkRegion(Frame(*context), RED, "back buffer");

    // The scissor rectangle is still set here, yet the clear has to reach the far corners.
    context->clear(0, 1, 0, 1);
    const Frame cleared(*context);
    EXPECT_TRUE(near(cleared.at(0, 0), GREEN));
    EXPECT_TRUE(near(cleared.at(15, 15), GREEN));

    // The same rectangle holds in a texture's pixels, and again back on the back buffer.
    auto texture = context->createTexture(32, 32, "bgra", true);
    // The texture is 32 x 32, twice the back buffer's side, so a scissor that was scaled or
    // flipped with the target would land elsewhere.
    context->setRenderToTexture(texture);
    context->clear(0, 0, 0, 1);
    painter.fillAll({0, 0, 1, 1});
    // The texture keeps its blue region for the check at the end, while the back buffer is drawn
    // again under the same rectangle.
    context->setRenderToBackBuffer();
    context->clear(0, 0, 0, 1);
    painter.fillAll({1, 0, 0, 1});
    checkRegion(Frame(*context), RED, "back buffer again");

    // Lifted so that the whole texture can be shown.
    context->setScissorRectangle(nullptr);
    // At 32 x 32 each texel falls on one pixel, so the coordinates in checkRegion() hold for the
    // texture too.
    context->configureBackBuffer(32, 32, 0, false, false);
    Mesh quad = fullQuad(*context);
    context->setProgram(
        program(*context, "mov op, va0\nmov v0, va1", "tex oc, v0, fs0 <2d,nearest>"));
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    // The quad's vertices hold the position in the first two values and the texture coordinates in
    // the next two, hence the offset of 2.
    context->setVertexBufferAt(1, quad.vertices, 2, "float2");
    context->setTextureAt(0, texture);
    context->drawTriangles(quad.indices);
    checkRegion(Frame(*context), BLUE, "texture");
}

TEST(Context3DTest, NestedStencilMasksDrawnAtAlphaZeroOnTheBackBufferAndInTextures) {
    auto context = newContext();
    Painter painter(*context);
    // With these blend factors a source of all zeros adds nothing and keeps the destination whole,
    // so a mask changes the stencil but no colour.
    const std::vector<double> invisible{0, 0, 0, 0};
    auto mask = [&](double left, double top, double right, double bottom) {
        // The edges are copied, because they are parameters of the outer lambda and are gone by
        // the time the mask is drawn. The context and the painter outlive the masks and are taken
        // by reference.
        return [&, left, top, right, bottom] {
            context->setBlendFactors("one", "oneMinusSourceAlpha");
            painter.fill(left, top, right, bottom, invisible);
        };
    };
    // The masks overlap in the top left quarter, which makes three kinds of area: inside both,
    // inside one, and outside.
    const std::function<void()> leftHalf = mask(-1, 1, 0, -1), topHalf = mask(-1, 1, 1, 0);
    // As the framework pushes and pops masks: the mask is drawn where the
    // stencil holds the reference, applying the action there; the new
    // reference then limits drawing to the inside of the masks in force.
    auto stencilPass = [&](const char* action, std::uint32_t reference,
                           const std::function<void()>& draw) {
        context->setStencilActions("frontAndBack", "equal", action, "keep", "keep");
        draw();
        context->setStencilReferenceValue(reference);
        context->setStencilActions("frontAndBack", "equal", "keep", "keep", "keep");
    };
    // Each stage adds one colour where drawing is allowed.
    auto add = [&](const std::vector<double>& rgba) {
        // Plain addition, so the colour of a pixel at the end tells in which of the three steps it
        // could be drawn. The masks set their own factors again.
        context->setBlendFactors("one", "one");
        painter.fillAll(rgba);
    };
    auto texture = context->createTexture(16, 16, "bgra", true);
    for (bool intoTexture : {false, true}) {
        // The second round repeats the scene in a texture, where the masks must work as they do on
        // the back buffer.
        if (intoTexture) context->setRenderToTexture(texture, true);
        // The last two arguments reset the depth to 1 and the stencil to 0, the count from which
        // the first mask starts.
        context->clear(0, 0, 0, 1, 1, 0);
        context->setStencilReferenceValue(0);
        // This pass counts the left half to 1.
        stencilPass("incrementSaturate", 1, leftHalf);
        // Drawn where the count is 1, this raises the top left quarter to 2. The top right stays
        // at 0 although the mask covers it, because it lies outside the first mask.
        stencilPass("incrementSaturate", 2, topHalf);
        add({1, 0, 0, 0});  // inside both
        // Popping draws the same mask again where the count is 2 and lowers it to 1, so the whole
        // left half is level again.
        stencilPass("decrementSaturate", 1, topHalf);
        add({0, 0, 1, 0});  // inside the left half
        // Brings the left half back to 0, after which the reference of 0 matches everywhere.
        stencilPass("decrementSaturate", 0, leftHalf);
        add({0, 1, 0, 0});  // everywhere
        if (intoTexture) {
            // A Frame reads the back buffer, so the texture is drawn there first. The stencil test
            // is still on with reference 0; the first round counted the back buffer back down to
            // 0, so the quad passes.
            context->setRenderToBackBuffer();
            Mesh quad = fullQuad(*context);
            // The last step left the factors at addition, which would mix the texture with the
            // picture from the first round.
            context->setBlendFactors("one", "zero");
            context->setProgram(
                program(*context, "mov op, va0\nmov v0, va1", "tex oc, v0, fs0 <2d>"));
            context->setVertexBufferAt(0, quad.vertices, 0, "float2");
            context->setVertexBufferAt(1, quad.vertices, 2, "float2");
            context->setTextureAt(0, texture);
            context->drawTriangles(quad.indices);
        }
        const Frame frame(*context);
        const char* where = intoTexture ? "texture" : "back buffer";
        // Top left received red, blue and green and is white. Bottom left missed the red, and the
        // right half received only the green.
        EXPECT_TRUE(near(frame.at(4, 4), WHITE)) << where;
        EXPECT_TRUE(near(frame.at(4, 12), {0, 255, 255, 255})) << where;
        EXPECT_TRUE(near(frame.at(12, 4), GREEN)) << where;
        EXPECT_TRUE(near(frame.at(12, 12), GREEN)) << where;
    }
}

TEST(Context3DTest, DrawToBitmapDataCopiesTheOverlapUndoingAlphaForTransparentBitmaps) {
    struct Case {
        bool transparent;
        int width, height;
        std::uint32_t fill;
        // (x, y) inside the back buffer and the colour there; (x, y) outside, left as filled.
        int inX, inY;
        // As 0xAARRGGBB. The transparent bitmap gets alpha 0x66 with 51 / 0.4 = 127.5, rounded to
        // 0x80, and 102 / 0.4 = 255. The opaque one keeps 51 and 102 as they are, under an alpha
        // of 0xFF.
        std::uint32_t inside;
        int outX, outY;
    };
    // The back buffer holds (51, 102, 0, 102): divided by alpha 0.4, (128, 255, 0).
    const Case cases[] = {
        {true, 20, 4, 0x11223344, 15, 3, 0x6680FF00, 16, 0},
        {false, 8, 10, 0xFF445566, 7, 7, 0xFF336600, 7, 8},
    };
    // At 16 x 8 the back buffer is narrower than the first bitmap and lower than the second, so
    // the overlaps are 16 x 4 and 8 x 8. The points checked sit on both sides of those limits.
    auto context = newContext(16, 8);
    context->clear(0.2, 0.4, 0, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto bitmap = std::make_shared<BitmapData>(c.width, c.height, c.transparent, c.fill);
        context->drawToBitmapData(bitmap);
        EXPECT_EQ(bitmap->getPixel32(0, 0), c.inside);
        EXPECT_EQ(bitmap->getPixel32(c.inX, c.inY), c.inside);
        // One pixel past the overlap, where the bitmap must keep its fill.
        EXPECT_EQ(bitmap->getPixel32(c.outX, c.outY), c.fill);
    }
}

TEST(Context3DTest, DriverInfoNamesTheRendererAndReadsDisposedAfterDispose) {
    using Driver = Context3D::Driver;
    struct Case {
        Driver driver;
        bool software;
    };
    const Case cases[] = {{Driver::SOFTWARE, true}, {Driver::HARDWARE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // The driver is chosen when the context is created, which settles what driverInfo()
        // reports whatever the machine has.
        auto context = Context3D::create("standard", c.driver);
        EXPECT_EQ(context->driverInfo().find("Software") != std::string::npos, c.software)
            << context->driverInfo();
        EXPECT_EQ(context->profile(), "standard");
        EXPECT_FALSE(context->isDisposed());
        context->dispose(false);
        // driverInfo() and isDisposed() still answer on a disposed context, where drawing calls
        // raise an error.
        EXPECT_EQ(context->driverInfo(), "Disposed");
        EXPECT_TRUE(context->isDisposed());
    }
    // On a machine without a GPU the renderer rasterises in software.
    auto actual = Context3D::create("baseline");
    // llvmpipe is Mesa's software rasteriser. Where the name does not appear, nothing is expected
    // of the text, since it depends on the machine.
    const bool cpu = actual->driverInfo().find("llvmpipe") != std::string::npos;
    if (cpu) {
        EXPECT_NE(actual->driverInfo().find("Software"), std::string::npos);
    }
}

TEST(Context3DTest, TexturesCarryTheHostsQualifiedNames) {
    auto context = newContext();
    EXPECT_EQ(context->createTexture(4, 4, "bgra", false)->qualifiedClassName(),
              "native.display3D.textures::Texture");
    // Sides of 3 and 5 are accepted here; a plain texture takes only powers of two.
    EXPECT_EQ(context->createRectangleTexture(3, 5, "bgra", false)->qualifiedClassName(),
              "native.display3D.textures::RectangleTexture");
}

TEST(Context3DTest, BackBufferSetUpDeclaresFiveParametersForTheFrameworksByArityCall) {
    auto context = newContext();
    EXPECT_EQ(
        velmora::native::Function::bind(context.get(), &Context3D::configureBackBuffer).length(),
        5);
}

TEST(Context3DTest, CountersFollowAScriptedSequenceInTotalAndSinceTheLastPresent) {
    using Counters = velmora::native::display3D::Context3DCounters;
    auto context = newContext();
    EXPECT_EQ(context->counters(), Counters{});
    Mesh quad = fullQuad(*context);  // one vertex and one index upload
    auto target = context->createTexture(16, 16, "bgra", true);
    auto texture = context->createTexture(4, 4, "bgra", false);
    texture->uploadFromBitmapData(std::make_shared<BitmapData>(4, 4), 0);
    // Each level counts as an upload of its own, so the texture is counted twice.
    texture->uploadFromBitmapData(std::make_shared<BitmapData>(2, 2), 1);
    auto colour = program(*context, "mov op, va0\nmov v0, va1", "mov oc, v0");
    auto textured = program(*context, "mov op, va0\nmov v0, va1", "tex oc, v0, fs0 <2d>");
    context->setProgram(colour);
    context->setProgram(colour);  // the same program: no change
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    // The same buffer serves both attributes; its four values are read as a colour here, because
    // only the counts matter.
    context->setVertexBufferAt(1, quad.vertices, 0, "float4");
    context->clear();  // no draw
    context->drawTriangles(quad.indices);
    // Without a count the call draws all six indices, 2 triangles. This one draws 1 and the next
    // none, so three draw calls add up to 3 triangles.
    context->drawTriangles(quad.indices, 0, 1);
    context->drawTriangles(quad.indices, 3, 0);  // a draw call of no triangles
    EXPECT_THROW(context->drawTriangles(quad.indices, 0, 3),
                 velmora::native::Error);  // refused: not counted
    //                draws triangles vertex index texture program target
    const Counters first{3, 3, 1, 1, 2, 1, 0};
    EXPECT_EQ(context->frameCounters(), first);
    Counters seenByPresenter;
    // Takes the counts while presenting: the presenter must still see the frame that is ending,
    // and the reset comes after it.
    context->setPresenter([&](std::span<const std::uint8_t>, int, int) {
        seenByPresenter = context->frameCounters();
    });
    context->present();
    EXPECT_EQ(seenByPresenter, first);
    // present() starts the frame's counts again from zero and leaves the totals alone.
    EXPECT_EQ(context->frameCounters(), Counters{});
    EXPECT_EQ(context->counters(), first);

    context->setRenderToTexture(target);
    context->setRenderToTexture(target, true);  // the same target: no change
    context->drawTriangles(quad.indices);
    context->setRenderToBackBuffer();
    // Already on the back buffer, so this is no change; going to the texture and coming back make
    // two.
    context->setRenderToBackBuffer();
    context->setProgram(textured);
    context->setVertexBufferAt(1, quad.vertices, 2, "float2");
    // Sampling the texture is allowed now that it is no longer the render target.
    context->setTextureAt(0, target);
    context->drawTriangles(quad.indices);
    // Taking the program away counts as a change, the second of this frame after the textured one.
    context->setProgram(nullptr);
    quad.vertices->uploadFromVector(std::vector<double>(16, 0), 0, 4);
    const Counters second{2, 4, 1, 0, 0, 2, 2};
    EXPECT_EQ(context->frameCounters(), second);
    // The totals are the sums of the two frames, for example 3 + 2 = 5 draws and 3 + 4 = 7
    // triangles.
    EXPECT_EQ(context->counters(), (Counters{5, 7, 2, 1, 2, 3, 2}));
}

// --- Misuse ----------------------------------------------------------------------------

struct Scene {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // others are created from the context.
    std::shared_ptr<Context3D> context = newContext();
    Mesh quad = fullQuad(*context);
    std::shared_ptr<velmora::native::display3D::Program3D> colour =
        program(*context, "mov op, va0\nmov v0, va1", "mov oc, v0");
    std::shared_ptr<velmora::native::display3D::Program3D> textured =
        program(*context, "mov op, va0\nmov v0, va1", "tex oc, v0, fs0 <2d,nearest>");
    // Created with true so that it can also serve as a render target in the cases that need one.
    std::shared_ptr<velmora::native::display3D::textures::Texture> texture =
        context->createTexture(8, 8, "bgra", true);

    // Sets everything a textured draw needs except the texture itself. The caller decides what fs0
    // holds, and the sampler cases differ in just that.
    void drawTextured() {
        context->setProgram(textured);
        context->setVertexBufferAt(0, quad.vertices, 0, "float2");
        context->setVertexBufferAt(1, quad.vertices, 2, "float2");
        context->drawTriangles(quad.indices);
    }
};

// A presenter may replace itself (it keeps running on what it captured) or
// throw (it stays set).
TEST(Context3DTest, APresenterThatReplacesItselfOrThrowsLeavesTheRightOneSet) {
    auto context = newContext(4, 4);
    std::vector<std::string> calls;
    const std::string first = "first presenter, long enough to live on the heap";
    // The string is captured by value, so it lives inside the presenter. If replacing the
    // presenter destroyed the running one, the read below would touch freed memory.
    context->setPresenter([&calls, &context, first](std::span<const std::uint8_t>, int, int) {
        context->setPresenter(
            [&calls](std::span<const std::uint8_t>, int, int) { calls.push_back("second"); });
        calls.push_back(first);  // read after its own replacement
    });
    context->present();
    // The replacement takes over from the next present on, not within the one that set it.
    context->present();
    EXPECT_EQ(calls, (std::vector<std::string>{first, "second"}));

    context->setPresenter([&calls](std::span<const std::uint8_t>, int, int) {
        calls.push_back("throws");
        throw std::runtime_error("presenter failed");
    });
    EXPECT_THROW(context->present(), std::runtime_error);
    // Throws again only if the first error left the presenter in place.
    EXPECT_THROW(context->present(), std::runtime_error);
    // Two calls from the first part and two from the presenter that throws.
    EXPECT_EQ(calls.size(), 4u);
}

// Each case runs one misuse and names the error it must raise. The cases share one Scene, so what
// one leaves behind is there for the next. Only the render target and fs0 are put back in between,
// and the order of the table counts: the draw without a program has to come before any case that
// sets one, and the missing va1 before the case that fills it.
TEST(Context3DTest, MisuseRaisesAClearErrorAndLeavesTheContextUsable) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> act;
        const char* error;
        // Looked for anywhere in the error's message, so an empty text accepts whatever the
        // message says.
        const char* message;
    };
    const Case cases[] = {
        {"draw without a program", [](Scene& s) { s.context->drawTriangles(s.quad.indices); },
         "IllegalOperationError", "needs a program"},
        {"program not uploaded",
         [](Scene& s) {
             // A program straight from createProgram() has no code until something is uploaded to
             // it.
             s.context->setProgram(s.context->createProgram());
             s.context->drawTriangles(s.quad.indices);
         },
         "IllegalOperationError", "has not been uploaded"},
        {"attribute without a buffer",
         [](Scene& s) {
             s.context->setProgram(s.colour);
             // Fills va0 only, while the program also reads va1.
             s.context->setVertexBufferAt(0, s.quad.vertices, 0, "float2");
             s.context->drawTriangles(s.quad.indices);
         },
         "IllegalOperationError", "reads va1, but no vertex buffer is set there"},
        {"index beyond the vertices",
         [](Scene& s) {
             auto indices = s.context->createIndexBuffer(3);
             // The quad has vertices 0 to 3. The upload fits the index buffer, and the fault
             // appears when the indices meet the vertices in the draw.
             indices->uploadFromVector({0, 1, 9}, 0, 3);
             s.context->setProgram(s.colour);
             s.context->setVertexBufferAt(0, s.quad.vertices, 0, "float2");
             s.context->setVertexBufferAt(1, s.quad.vertices, 0, "float4");
             s.context->drawTriangles(indices);
         },
         "RangeError", "Index 9 lies beyond the 4 vertices"},
        {"triangles beyond the indices",
         [](Scene& s) {
             s.context->setProgram(s.colour);
             // Three triangles take 3 x 3 = 9 indices, and the quad has 6.
             s.context->drawTriangles(s.quad.indices, 0, 3);
         },
         "RangeError", "need 9 indices"},
        {"first index beyond the indices",
         [](Scene& s) { s.context->drawTriangles(s.quad.indices, 7, 0); }, "RangeError",
         "first index 7"},
        {"null index buffer", [](Scene& s) { s.context->drawTriangles(nullptr); }, "TypeError", ""},
        {"sampler without a texture", [](Scene& s) { s.drawTextured(); }, "IllegalOperationError",
         "samples fs0, but no texture is set there"},
        {"sampling the render target",
         [](Scene& s) {
             s.context->setRenderToTexture(s.texture);
             // Both uses of the texture are valid by themselves; the draw refuses to read and
             // write it at once.
             s.context->setTextureAt(0, s.texture);
             s.drawTextured();
         },
         "IllegalOperationError", "is the current render target"},
        {"disposed texture drawn",
         [](Scene& s) {
             auto texture = s.context->createTexture(4, 4, "bgra", false);
             s.context->setTextureAt(0, texture);
             // Disposed after it was set, so the draw has to notice that the texture in fs0 is
             // gone.
             texture->dispose();
             s.drawTextured();
         },
         "IllegalOperationError", "whose texture has been disposed"},
        {"disposed render target",
         [](Scene& s) {
             auto texture = s.context->createTexture(4, 4, "bgra", true);
             s.context->setRenderToTexture(texture);
             // The context is left with a dead target, and the clear must report that instead of
             // falling back to the back buffer.
             texture->dispose();
             s.context->clear();
         },
         "IllegalOperationError", "the render target texture has been disposed"},
        {"blend factor", [](Scene& s) { s.context->setBlendFactors("one", "two"); },
         "ArgumentError", "Invalid blend factor: \"two\""},
        {"compare mode", [](Scene& s) { s.context->setDepthTest(true, "sometimes"); },
         "ArgumentError", "Invalid compare mode: \"sometimes\""},
        {"stencil action",
         [](Scene& s) { s.context->setStencilActions("front", "equal", "boost"); }, "ArgumentError",
         "Invalid stencil action: \"boost\""},
        {"triangle face", [](Scene& s) { s.context->setCulling("left"); }, "ArgumentError",
         "Invalid triangle face: \"left\""},
        {"vertex format",
         [](Scene& s) { s.context->setVertexBufferAt(0, s.quad.vertices, 0, "bytes4"); },
         "ArgumentError", "Invalid vertex format: \"bytes4\""},
        {"texture format",
         [](Scene& s) { s.context->createTexture(4, 4, "bgraPacked4444", false); }, "ArgumentError",
         "Invalid texture format: \"bgraPacked4444\""},
        {"program type",
         [](Scene& s) {
             s.context->setProgramConstantsFromVector("pixel", 0, {1, 1, 1, 1});
         },
         "ArgumentError", "Invalid program type: \"pixel\""},
        {"buffer usage", [](Scene& s) { s.context->createVertexBuffer(4, 2, "streamDraw"); },
         "ArgumentError", "Invalid buffer usage: \"streamDraw\""},
        {"texture side 0", [](Scene& s) { s.context->createTexture(0, 4, "bgra", false); },
         "ArgumentError", "Invalid texture size 0 x 4"},
        {"negative texture side", [](Scene& s) { s.context->createTexture(4, -4, "bgra", false); },
         "ArgumentError", "Invalid texture size 4 x -4"},
        {"texture side not a power of two",
         [](Scene& s) { s.context->createTexture(12, 4, "bgra", false); }, "ArgumentError",
         "must be a power of two from 1 to 2048"},
        {"texture beyond the profile's maximum",
         [](Scene& s) { s.context->createTexture(4096, 4, "bgra", false); }, "ArgumentError",
         "Invalid texture size 4096 x 4"},
        {"rectangle texture side 0",
         [](Scene& s) { s.context->createRectangleTexture(5, 0, "bgra", false); }, "ArgumentError",
         "Invalid texture size 5 x 0"},
        {"compressed rectangle texture",
         [](Scene& s) { s.context->createRectangleTexture(5, 5, "compressed", false); },
         "ArgumentError", "rectangle textures take \"bgra\""},
        {"streaming levels", [](Scene& s) { s.context->createTexture(4, 4, "bgra", false, 1); },
         "ArgumentError", "Streaming levels"},
        {"vertex buffer of no vertices", [](Scene& s) { s.context->createVertexBuffer(0, 2); },
         "ArgumentError", "Invalid vertex buffer of 0 vertices"},
        {"vertices beyond the buffer",
         [](Scene& s) { s.quad.vertices->uploadFromVector(std::vector<double>(20, 0), 2, 3); },
         "RangeError", "Vertices 2 to 4 do not fit a buffer of 4 vertices"},
        {"too few vertex values",
         [](Scene& s) {
             // One vertex of this buffer takes four values.
             s.quad.vertices->uploadFromVector({1, 2, 3}, 0, 1);
         },
         "RangeError", "The vector holds 3 values; 4 are needed"},
        {"floats beyond the buffer",
         [](Scene& s) {
             // 20 values are more than the three vertices need, so the refusal comes from the
             // range: starting at 2, they would end at vertex 4, and the last one is 3.
             const std::vector<float> floats(20, 0);
             s.quad.vertices->uploadFromFloats(floats, 2, 3);
         },
         "RangeError", "Vertices 2 to 4 do not fit a buffer of 4 vertices"},
        {"too few floats",
         [](Scene& s) {
             const std::vector<float> floats(3, 0);
             s.quad.vertices->uploadFromFloats(floats, 0, 1);
         },
         "RangeError", "The vector holds 3 values; 4 are needed"},
        {"indices beyond the buffer",
         [](Scene& s) { s.quad.indices->uploadFromVector(std::vector<std::uint32_t>(7, 0), 0, 7); },
         "RangeError", "Indices 0 to 6 do not fit a buffer of 6 indices"},
        {"bitmap smaller than the level",
         [](Scene& s) { s.texture->uploadFromBitmapData(std::make_shared<BitmapData>(4, 8), 0); },
         "ArgumentError", "A bitmap of 4 x 8 is smaller than level 0 of 8 x 8"},
        {"level beyond the chain",
         [](Scene& s) { s.texture->uploadFromBitmapData(std::make_shared<BitmapData>(8, 8), 4); },
         "RangeError", "no mipmap level 4"},
        {"null bitmap", [](Scene& s) { s.texture->uploadFromBitmapData(nullptr, 0); }, "TypeError",
         ""},
        {"constants beyond the registers",
         [](Scene& s) {
             // Eight values fill two registers, 27 and 28, but a fragment program ends at fc27.
             s.context->setProgramConstantsFromVector("fragment", 27, std::vector<double>(8, 0));
         },
         "RangeError", "do not fit the 28 registers of a fragment program"},
        {"too few constant values",
         [](Scene& s) {
             // The count of one register asks for four values, whatever the vector holds.
             s.context->setProgramConstantsFromVector("vertex", 0, {1, 2}, 1);
         },
         "RangeError", "The vector holds 2 values; 4 are needed"},
        {"matrix beyond the registers",
         [](Scene& s) {
             // A matrix takes four registers, so starting at 125 it would reach 128, one past the
             // last vertex register.
             s.context->setProgramConstantsFromMatrix(
                 "vertex", 125, std::make_shared<velmora::native::geom::Matrix3D>());
         },
         "RangeError", "125 to 128"},
        {"null matrix",
         [](Scene& s) { s.context->setProgramConstantsFromMatrix("vertex", 0, nullptr); },
         "TypeError", ""},
        {"attribute beyond the vertex",
         [](Scene& s) { s.context->setVertexBufferAt(0, s.quad.vertices, 3, "float2"); },
         "RangeError", "at offset 3 does not fit vertices of 4 values"},
        {"va8", [](Scene& s) { s.context->setVertexBufferAt(8, s.quad.vertices); }, "RangeError",
         "va8 does not exist"},
        {"fs8", [](Scene& s) { s.context->setTextureAt(8, s.texture); }, "RangeError",
         "fs8 does not exist"},
        {"second surface",
         [](Scene& s) { s.context->setRenderToTexture(s.texture, false, 0, 1, 0); },
         "ArgumentError", "both must be 0"},
        {"scissor rectangle with NaN",
         [](Scene& s) {
             s.context->setScissorRectangle(
                 std::make_shared<velmora::native::geom::Rectangle>(0, std::nan(""), 4, 4));
         },
         "ArgumentError", "Invalid scissor rectangle"},
        {"scissor rectangle whose right edge is NaN",
         [](Scene& s) {
             // Neither number is NaN, but the right edge is their sum, and minus infinity plus
             // infinity gives NaN.
             s.context->setScissorRectangle(
                 std::make_shared<velmora::native::geom::Rectangle>(-HUGE_VAL, 0, HUGE_VAL, 4));
         },
         "ArgumentError", "Invalid scissor rectangle"},
        {"back buffer side 0",
         [](Scene& s) { s.context->configureBackBuffer(0, 16, 0, false, false); }, "ArgumentError",
         "Invalid back buffer size 0 x 16"},
        {"drawing before the back buffer is set up",
         [](Scene&) { Context3D::create("baseline")->clear(); }, "IllegalOperationError",
         "clear needs a back buffer"},
        {"context used after dispose",
         [](Scene&) {
             // Uses a context of its own, since disposing the scene's would end the cases that
             // follow.
             auto other = newContext();
             other->dispose(false);
             other->clear();
         },
         "IllegalOperationError", "The Context3D has been disposed."},
        {"buffer of a disposed context",
         [](Scene&) {
             auto other = newContext();
             auto buffer = other->createVertexBuffer(1, 1);
             // The buffer outlives its context here and must report the context's end when it is
             // next used.
             other->dispose(false);
             buffer->uploadFromVector({1}, 0, 1);
         },
         "IllegalOperationError", "The context of the VertexBuffer3D has been disposed."},
        {"disposed buffer",
         [](Scene& s) {
             auto buffer = s.context->createIndexBuffer(3);
             // Values and range would fit, so the disposal is the only reason left to refuse the
             // upload.
             buffer->dispose();
             buffer->uploadFromVector({0, 1, 2}, 0, 3);
         },
         "IllegalOperationError", "The IndexBuffer3D has been disposed."},
        {"disposed program set",
         [](Scene& s) {
             auto program = s.context->createProgram();
             program->dispose();
             // Nothing is drawn: setting a disposed program is enough to raise the error.
             s.context->setProgram(program);
         },
         "IllegalOperationError", "The Program3D has been disposed."},
        {"buffer of another context",
         [](Scene& s) {
             auto other = newContext();
             // The buffer would fit the attribute, so the refusal rests on which context created
             // it.
             s.context->setVertexBufferAt(0, other->createVertexBuffer(4, 2), 0, "float2");
         },
         "IllegalOperationError", "belongs to another Context3D"},
    };
    Scene scene;
    for (const Case& c : cases) {
        try {
            c.act(scene);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const velmora::native::Error& e) {
            // The name is compared exactly, so a more general error than the one in the table does
            // not pass.
            EXPECT_EQ(e.name(), c.error) << c.what << ": " << e.message();
            EXPECT_NE(e.message().find(c.message), std::string::npos)
                << c.what << ": " << e.message();
        }
        // Some cases leave the context drawing into a disposed texture. Without this the next case
        // that draws or clears would report that instead of its own error.
        scene.context->setRenderToBackBuffer();
        // Empties fs0, which may hold a disposed texture or one that is about to become the render
        // target.
        scene.context->setTextureAt(0, nullptr);
    }
    // Still drawing after all of that.
    scene.context->setTextureAt(0, scene.texture);
    scene.context->clear(0, 0, 0, 1);
    // A fresh opaque green over the whole texture, so the final colour does not depend on what the
    // cases left in it.
    scene.texture->uploadFromBitmapData(std::make_shared<BitmapData>(8, 8, false, 0xFF00FF00));
    // The draw relies on the blending, depth, stencil and culling in force from the start: the
    // invalid names in the table must not have altered them.
    scene.drawTextured();
    EXPECT_TRUE(near(Frame(*scene.context).at(8, 8), GREEN));
}

}  // namespace
