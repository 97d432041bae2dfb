// The framework's own shader programs, with their exact texts, drawn through
// the context the way the framework sets them up.
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/geom/Matrix3D.h"

namespace {

using namespace gpu_test;

// The projection of a 16 x 16 stage onto the whole target: x' = x / 8 - 1,
// y' = 1 - y / 8.
std::shared_ptr<velmora::native::geom::Matrix3D> stageProjection() {
    // The list is filled column by column, so elements 12 and 13 are the translation in x and y. A
    // corner at (16, 16) gives 16 * 0.125 - 1 = 1 and 16 * -0.125 + 1 = -1, the bottom right of
    // clip space.
    std::vector<double> raw(16, 0.0);
    raw[0] = 0.125, raw[5] = -0.125, raw[10] = 1, raw[15] = 1, raw[12] = -1, raw[13] = 1;
    auto matrix = std::make_shared<velmora::native::geom::Matrix3D>();
    matrix->copyRawDataFrom(raw);
    return matrix;
}

// One quad over the stage in the framework's vertex layout: x, y, r, g, b, a, u, v.
Mesh stageQuad(Context3D& context, const std::vector<double>& rgba) {
    // Each vertex takes eight numbers, so the position starts at 0, the colour at 2 and the
    // texture coordinates at 6. The tests pass these offsets to setVertexBufferAt, and rgba must
    // hold exactly four numbers or every later vertex shifts.
    std::vector<double> data;
    // The corners run top left, top right, bottom left, bottom right. The index list below relies
    // on that order: its two triangles share the diagonal from corner 1 to corner 2 and wind the
    // same way.
    for (auto [x, y] : {std::pair{0, 0}, {16, 0}, {0, 16}, {16, 16}}) {
        data.insert(data.end(), {double(x), double(y)});
        data.insert(data.end(), rgba.begin(), rgba.end());
        data.insert(data.end(), {x / 16.0, y / 16.0});
    }
    return mesh(context, data, 8, {0, 1, 2, 1, 3, 2});
}

// The sampler options that the framework puts into its quad-batch programs.
std::string lookupFlags(const std::string& format, bool mipMapping, bool repeat,
                        const std::string& smoothing) {
    // Options are appended in a fixed order: wrap, compression, filter, mipmap. For example
    // "compressed" with mipmaps, no repeat and "bilinear" gives
    // "<2d,clamp,dxt1,linear,mipnearest>". A "bgra" texture adds no format option.
    std::string flags = std::string("<2d,") + (repeat ? "repeat" : "clamp");
    if (format == "compressed") flags += ",dxt1";
    if (format == "compressedAlpha") flags += ",dxt5";
    // Any smoothing other than "none" and "bilinear" falls to the last branch. Without mipmaps
    // that branch gives the same text as "bilinear"; with them the two differ only in mipnearest
    // against miplinear.
    if (smoothing == "none") {
        flags += std::string(",nearest,") + (mipMapping ? "mipnearest" : "mipnone");
    } else if (smoothing == "bilinear") {
        flags += std::string(",linear,") + (mipMapping ? "mipnearest" : "mipnone");
    } else {
        flags += std::string(",linear,") + (mipMapping ? "miplinear" : "mipnone");
    }
    return flags + ">";
}

std::shared_ptr<velmora::native::utils::ByteArray> uniformBlocks(
    std::uint8_t format, const std::vector<std::uint8_t>& block) {
    // The container holds one header and then three levels, each a size followed by its data. The
    // same block serves all levels, because 4 x 4, 2 x 2 and 1 x 1 texels each take one whole
    // compressed block.
    auto bytes = std::make_shared<velmora::native::utils::ByteArray>();
    bytes->writeBytes(std::vector<std::uint8_t>{'A', 'T', 'F', 0, 0, 0, format, 2, 2, 3});
    for (int level = 0; level < 3; ++level) {
        // The size is four bytes with the highest first, and only the last one is filled, so a
        // block must stay below 256 bytes.
        bytes->writeBytes(std::vector<std::uint8_t>{0, 0, 0, std::uint8_t(block.size())});
        bytes->writeBytes(block);
    }
    return bytes;
}

// Three formats, two mipmap settings, two wrap modes, three smoothings and two tint settings make
// 72 draws, each with a program assembled from its own text. One more draw covers the untextured
// program.
TEST(FrameworkProgramsTest, QuadBatchProgramsDrawForEverySamplerOptionText) {
    struct Format {
        const char* name;
        Rgba colour, tinted;  // tinted by (1, 0.5, 1, 1)
    };
    // Only green is halved by the tint: 102 becomes 51 for bgra, 255 becomes 128 for
    // compressedAlpha after rounding, and the red of compressed stays as it is because its green
    // is 0.
    const Format formats[] = {
        {"bgra", {51, 102, 153, 255}, {51, 51, 153, 255}},
        {"compressed", {255, 0, 0, 255}, {255, 0, 0, 255}},
        {"compressedAlpha", {0, 255, 0, 255}, {0, 128, 0, 255}},
    };
    auto context = newContext();
    // With these factors the drawn colour replaces the target's, so the pixels read back are the
    // shader's output itself, alpha included.
    context->setBlendFactors("one", "zero");
    context->setDepthTest(false, "always");
    context->setCulling("none");
    Mesh quad = stageQuad(*context, {1, 0.5, 1, 1});
    // The matrix fills vc1 to vc4 and leaves vc0 to the colour factor. It is passed transposed
    // because m44 takes a dot product with each register, so each must hold a row: vc1 is (0.125,
    // 0, 0, -1).
    context->setProgramConstantsFromMatrix("vertex", 1, stageProjection(), true);
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");

    // Every level of each texture holds one colour, so every filter, mipmap
    // and wrap mode samples that colour.
    auto bgra = context->createTexture(4, 4, "bgra", false);
    // All three levels, 4, 2 and 1 texels wide, are uploaded, so that the mipmapping programs find
    // a full chain.
    for (std::uint32_t level = 0; level < 3; ++level) {
        bgra->uploadFromBitmapData(std::make_shared<velmora::native::display::BitmapData>(
                                       4 >> level, 4 >> level, false, 0xFF336699),
                                   level);
    }
    auto dxt1 = context->createTexture(4, 4, "compressed", false);
    dxt1->uploadCompressedTextureFromByteArray(
        uniformBlocks(2, {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}), 0);
    auto dxt5 = context->createTexture(4, 4, "compressedAlpha", false);
    dxt5->uploadCompressedTextureFromByteArray(
        uniformBlocks(4, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0}), 0);
    // The order must match that of formats, since one index picks both the texture and its
    // expected colours.
    const std::shared_ptr<velmora::native::display3D::textures::Texture> textures[] = {bgra, dxt1,
                                                                                       dxt5};

    const std::string position = "m44 op, va0, vc1 \n";
    const std::string colour = "mul v0, va1, vc0 \n";
    const std::string texCoords = "mov v1, va2      \n";
    // A factor of one passes the vertex colour through unchanged, so in the tinted programs v0 is
    // the tint alone.
    context->setProgramConstantsFromVector("vertex", 0, {1, 1, 1, 1});
    for (int f = 0; f < 3; ++f) {
        context->setTextureAt(0, textures[f]);
        for (bool mipMapping : {false, true}) {
            for (bool repeat : {false, true}) {
                for (const char* smoothing : {"none", "bilinear", "trilinear"}) {
                    const std::string flags =
                        lookupFlags(formats[f].name, mipMapping, repeat, smoothing);
                    for (bool tinted : {false, true}) {
                        if (tinted) {
                            context->setProgram(program(
                                *context, position + colour + texCoords,
                                "tex ft1,  v1, fs0 " + flags + " \nmul  oc, ft1,  v0       \n"));
                            context->setVertexBufferAt(1, quad.vertices, 2, "float4");
                        } else {
                            context->setProgram(program(*context, position + texCoords,
                                                        "tex  oc,  v1, fs0 " + flags + " \n"));
                            // The plain program does not read va1, so the colour stream left by
                            // the tinted draw before it is taken away.
                            context->setVertexBufferAt(1, nullptr);
                        }
                        context->setVertexBufferAt(2, quad.vertices, 6, "float2");
                        // Clearing to transparent black keeps a draw that covers nothing from
                        // passing on the colour of the draw before it.
                        context->clear(0, 0, 0, 0);
                        context->drawTriangles(quad.indices, 0, 2);
                        const Rgba expected = tinted ? formats[f].tinted : formats[f].colour;
                        const Frame frame(*context);
                        EXPECT_TRUE(near(frame.at(8, 8), expected)) << flags << tinted;
                        EXPECT_TRUE(near(frame.at(0, 15), expected)) << flags << tinted;
                    }
                }
            }
        }
    }

    // The untextured program multiplies the vertex colour by vc0.
    context->setTextureAt(0, nullptr);
    // The last textured draw left va2 set, and this program reads only va0 and va1.
    context->setVertexBufferAt(2, nullptr);
    context->setVertexBufferAt(1, quad.vertices, 2, "float4");
    context->setProgram(program(*context, position + colour, "mov oc, v0       \n"));
    // Each channel is vertex colour times 0.4: 1 gives 102 of 255 and green's 0.5 gives 51. No
    // clear is needed first, as the quad covers the target and replaces what was there.
    context->setProgramConstantsFromVector("vertex", 0, {0.4, 0.4, 0.4, 0.4});
    context->drawTriangles(quad.indices, 0, 2);
    EXPECT_TRUE(near(Frame(*context).at(8, 8), {102, 51, 102, 102}));
}

TEST(FrameworkProgramsTest, FilterStandardProgramsSampleTheirInputLinearly) {
    auto context = newContext();
    context->setBlendFactors("one", "zero");
    Mesh quad = stageQuad(*context, {0, 0, 0, 0});
    auto texture = context->createTexture(2, 2, "bgra", true);
    // The four texels differ: red and green in the top row, blue and white in the bottom row. A
    // flipped or swapped axis would therefore show up in the corners.
    auto bitmap = std::make_shared<velmora::native::display::BitmapData>(2, 2, false, 0xFFFF0000);
    bitmap->setPixel32(1, 0, 0xFF00FF00);
    bitmap->setPixel32(0, 1, 0xFF0000FF);
    bitmap->setPixel32(1, 1, 0xFFFFFFFF);
    texture->uploadFromBitmapData(bitmap);
    // Here the matrix starts at vc0, and va1 carries the texture coordinates, so the buffer's
    // colour numbers are skipped by the offset of 6 below.
    context->setProgram(program(*context, "m44 op, va0, vc0 \nmov v0, va1      \n",
                                "tex oc, v0, fs0 <2d, clamp, linear, mipnone>"));
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    context->setVertexBufferAt(1, quad.vertices, 6, "float2");
    context->setProgramConstantsFromMatrix("vertex", 0, stageProjection(), true);
    context->setTextureAt(0, texture);
    context->drawTriangles(quad.indices, 0, 2);
    // At pixel (7, 0) red is 255 * 0.5625 = 143 and green 255 * 0.4375 = 112. The corner pixels
    // lie outside the outermost texel centres, where clamping keeps the pure texel colour.
    const Frame frame(*context);
    EXPECT_TRUE(near(frame.at(0, 0), {255, 0, 0, 255}));
    // u = 7.5 / 16: 0.4375 of the way from red to green.
    EXPECT_TRUE(near(frame.at(7, 0), {143, 112, 0, 255}));
    EXPECT_TRUE(near(frame.at(15, 15), {255, 255, 255, 255}));
}

}  // namespace
