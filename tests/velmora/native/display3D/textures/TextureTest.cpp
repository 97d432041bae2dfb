/*
 * Uploads or renders textures, draws them with a chosen sampler option string and compares single
 * pixels of the back buffer with expected colours. The drawing helper places the texture from the
 * top-left corner with blending that replaces the target, so a pixel shows the sampled colour as
 * it is. The size of the quad against the size of the texture decides which mip level is read.
 * Further helpers assemble compressed containers byte by byte for the decoding and refusal tests.
 * The last test steps the event loop by hand to see when the ready event arrives.
 */
#include "velmora/native/display3D/textures/Texture.h"

#include <gtest/gtest.h>

#include <functional>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Value.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/GpuTestSupport.h"
#include "velmora/native/display3D/textures/RectangleTexture.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/utils/EventLoop.h"

namespace {

using namespace gpu_test;
using velmora::native::display::BitmapData;
using velmora::native::display3D::textures::TextureBase;

const Rgba RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255},
    WHITE{255, 255, 255, 255};

// Draws the texture over a clip rectangle with texture coordinates 0 to uvScale,
// writing the sampled colour unchanged.
void drawTexture(Context3D& context, const std::shared_ptr<TextureBase>& texture,
                 const std::string& options, double uvScale = 1, double right = 1,
                 double bottom = -1) {
    const double s = uvScale;
    // x, y, u, v per vertex. The top-left corner is fixed at (-1, 1), so a smaller right edge and
    // a higher bottom edge shrink the quad towards pixel (0, 0).
    Mesh quad = mesh(context, {-1, 1, 0, 0, right, 1, s, 0, -1, bottom, 0, s, right, bottom, s, s},
                     4, {0, 1, 2, 1, 3, 2});
    // Source times one plus target times zero replaces what was there. Transparent texels
    // therefore come back with their own alpha, which the tests of transparency compare.
    context.setBlendFactors("one", "zero");
    context.setProgram(program(context, "mov op, va0\nmov v0, va1", "tex oc, v0, fs0 " + options));
    context.setVertexBufferAt(0, quad.vertices, 0, "float2");
    context.setVertexBufferAt(1, quad.vertices, 2, "float2");
    context.setTextureAt(0, texture);
    context.drawTriangles(quad.indices);
}

// argb is taken row by row from the top and must hold width x height colours, because the loop
// reads that many. In a 4 x 3 bitmap entry 5 lands at (1, 1).
std::shared_ptr<BitmapData> bitmap(int width, int height, std::vector<std::uint32_t> argb) {
    auto result = std::make_shared<BitmapData>(width, height, true, 0);
    for (int i = 0; i < width * height; ++i)
        result->setPixel32(i % width, i / width, argb[i]);
    return result;
}

// Top half red, bottom half blue.
std::shared_ptr<BitmapData> topRed(int width, int height) {
    auto result = std::make_shared<BitmapData>(width, height, false, 0xFF0000FF);
    // height / 2 is a whole-number division, so a height of 1 would give no red row; the callers
    // use heights of 2 and more.
    result->fillRect(velmora::native::geom::Rectangle(0, 0, width, height / 2), 0xFFFF0000);
    return result;
}

// Pixel centres lie at x + 0.5, so pixel x samples u = (x + 0.5) / 16 x uvScale. With a scale of
// 2, coordinates pass 1 and the wrap mode decides which texel is read.
TEST(TextureTest, FilterAndWrapOfTheSamplerWord) {
    struct Case {
        const char* options;
        double uvScale;
        int x, y;
        Rgba expected;
    };
    // A 2 x 2 texture, red green / blue white, over 16 x 16 pixels.
    const Case cases[] = {
        {"<2d,nearest,clamp>", 1, 3, 3, RED},
        {"<2d,nearest,clamp>", 1, 12, 12, WHITE},
        // u = 7.5 / 16: 0.4375 of the way from the red texel to the green one.
        {"<2d,linear,clamp>", 1, 7, 0, {143, 112, 0, 255}},
        {"<2d,linear,clamp>", 1, 0, 0, RED},
        // u = 9.5 / 8 = 1.1875: repeat reads the first texel again, clamp the last.
        {"<2d,nearest,repeat>", 2, 9, 3, RED},
        {"<2d,nearest,clamp>", 2, 9, 3, GREEN},
        {"<2d,nearest,clamp_u_repeat_v>", 2, 9, 9, GREEN},
        {"<2d,nearest,repeat_u_clamp_v>", 2, 9, 9, BLUE},
        // (u, v) = (0.0625, 0.0625) in texels (-0.375, -0.375), wrapped: weights
        // 0.625 and 0.375 along each axis; red 0.53125, green and blue 0.375.
        {"<2d,linear,repeat>", 2, 0, 0, {135, 96, 96, 255}},
        {"<2d,linear,clamp>", 2, 0, 0, RED},
    };
    auto context = newContext();
    auto texture = context->createTexture(2, 2, "bgra", false);
    texture->uploadFromBitmapData(bitmap(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    for (const Case& c : cases) {
        // The quad covers the whole buffer and replaces its contents, so the cases need no clear
        // between them.
        drawTexture(*context, texture, c.options, c.uvScale);
        EXPECT_TRUE(near(Frame(*context).at(c.x, c.y), c.expected))
            << c.options << " x" << c.uvScale << " at " << c.x << "," << c.y;
    }
}

// Squeezing 16 texels into size pixels gives 16 / size texels per pixel, and the level is the base
// 2 logarithm of that: 4 pixels give 4 and so level 2, 2 pixels give 8 and so level 3. Without
// mipmaps level 0 is read whatever the size.
TEST(TextureTest, MipmapModesPickTheLevelOfTheMinification) {
    struct Case {
        const char* options;
        int size;  // pixels covered by the 16 x 16 texture
        Rgba expected;
    };
    // One plain colour per level, so the pixel read back names the level that was sampled.
    const Rgba levels[] = {RED, GREEN, BLUE, WHITE, {255, 255, 0, 255}};
    const Case cases[] = {
        {"<2d,nearest,mipnearest>", 16, levels[0]}, {"<2d,nearest,mipnearest>", 8, levels[1]},
        {"<2d,nearest,mipnearest>", 4, levels[2]},  {"<2d,nearest,mipnearest>", 2, levels[3]},
        {"<2d,linear,miplinear>", 4, levels[2]},    {"<2d,nearest,mipnone>", 4, levels[0]},
        {"<2d,linear,nomip>", 2, levels[0]},
    };
    auto context = newContext();
    auto texture = context->createTexture(16, 16, "bgra", false);
    for (std::uint32_t level = 0; level < 5; ++level) {
        const Rgba& c = levels[level];
        const std::uint32_t argb = 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b;
        texture->uploadFromBitmapData(
            std::make_shared<BitmapData>(16 >> level, 16 >> level, false, argb), level);
    }
    for (const Case& c : cases) {
        // The 16 pixels span 2 units of clip space, 1/8 for a pixel: 4 pixels end at -1 + 0.5 =
        // -0.5.
        const double edge = -1 + c.size / 8.0;
        drawTexture(*context, texture, c.options, 1, edge, -edge);
        // Pixel (0, 0) lies inside the quad at each size, so remains of larger quads further out
        // do not matter.
        EXPECT_TRUE(near(Frame(*context).at(0, 0), c.expected)) << c.options << " " << c.size;
    }
}

// The minification asks for level 2 in each case, which was not written. Sampling has to settle
// for the highest level that holds data, such as level 1 of the chain uploaded in part.
TEST(TextureTest, MinifiedSamplingReadsOnlyTheLevelsThatHoldData) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<TextureBase>(Context3D&)> make;
        const char* options;
        // The quad's right and bottom edges in clip space.
        double right, bottom;
        Rgba expected;
    };
    // Mipmapped textures whose higher levels were never written: a
    // one-pixel-wide bitmap (no level 1 exists for it), a chain uploaded in
    // part, and empty textures filled as render targets.
    auto onePixelWide = [](Context3D& context) {
        auto texture = context.createTexture(1, 16, "bgra", false);
        texture->uploadFromBitmapData(std::make_shared<BitmapData>(1, 16, false, 0xFF00FF00), 0);
        return std::static_pointer_cast<TextureBase>(texture);
    };
    auto twoLevels = [](Context3D& context) {
        auto texture = context.createTexture(16, 16, "bgra", false);
        texture->uploadFromBitmapData(std::make_shared<BitmapData>(16, 16, false, 0xFFFF0000), 0);
        texture->uploadFromBitmapData(std::make_shared<BitmapData>(8, 8, false, 0xFF00FF00), 1);
        return std::static_pointer_cast<TextureBase>(texture);
    };
    // Returns a maker for a texture filled by rendering: cleared to blue, then painted red if draw
    // is set, so the two cases are told apart by colour.
    auto filled = [](bool draw) {
        return [draw](Context3D& context) {
            auto texture = context.createTexture(16, 16, "bgra", true);
            context.setRenderToTexture(texture);
            context.clear(0, 0, 1, 1);
            if (draw) Painter(context).fillAll({1, 0, 0, 1});
            context.setRenderToBackBuffer();
            return std::static_pointer_cast<TextureBase>(texture);
        };
    };
    // 16 x 4 pixels for the 1 x 16 texture (level 2 by its height); 4 x 4
    // pixels for the 16 x 16 ones (level 2).
    const Case cases[] = {
        {"one pixel wide", onePixelWide, "<2d,nearest,mipnearest>", 1, 0.5, GREEN},
        {"one pixel wide, linear", onePixelWide, "<2d,linear,miplinear>", 1, 0.5, GREEN},
        {"levels 0 and 1 of 5", twoLevels, "<2d,nearest,mipnearest>", -0.5, 0.5, GREEN},
        {"cleared as a target", filled(false), "<2d,nearest,mipnearest>", -0.5, 0.5, BLUE},
        {"drawn into as a target", filled(true), "<2d,linear,miplinear>", -0.5, 0.5, RED},
    };
    for (const Case& c : cases) {
        auto context = newContext();
        auto texture = c.make(*context);
        // Opaque black is none of the expected colours, so a quad that leaves the pixel untouched
        // fails the comparison.
        context->clear(0, 0, 0, 1);
        drawTexture(*context, texture, c.options, 1, c.right, c.bottom);
        EXPECT_TRUE(near(Frame(*context).at(1, 1), c.expected)) << c.what;
    }
}

TEST(TextureTest, EveryMipLevelReadsWithRowZeroAtTheTop) {
    auto context = newContext();
    auto texture = context->createTexture(16, 16, "bgra", false);
    // Stops at level 3, the 2 x 2 one, because a single texel cannot have a red and a blue half.
    for (std::uint32_t level = 0; level < 4; ++level) {
        texture->uploadFromBitmapData(topRed(16 >> level, 16 >> level), level);
    }
    for (int level = 0; level < 4; ++level) {
        const int size = 16 >> level;
        // Covers as many pixels as the level has texels, which selects that level; its first and
        // last rows must then be red and blue.
        const double edge = -1 + size / 8.0;
        drawTexture(*context, texture, "<2d,nearest,mipnearest>", 1, edge, -edge);
        const Frame frame(*context);
        EXPECT_TRUE(near(frame.at(0, 0), RED)) << "level " << level;
        EXPECT_TRUE(near(frame.at(0, size - 1), BLUE)) << "level " << level;
    }
}

// Rendering and uploading must agree on which row is the top. A red top half is made both ways, by
// a bitmap and by drawing over a blue clear, and the pictures must match.
TEST(TextureTest, DrawnTexturesReadTheSameWayUpAsUploadedOnes) {
    auto context = newContext();
    Painter painter(*context);
    auto uploaded = context->createTexture(16, 16, "bgra", false);
    uploaded->uploadFromBitmapData(topRed(16, 16));
    std::shared_ptr<TextureBase> drawn[] = {context->createTexture(16, 16, "bgra", true),
                                            context->createRectangleTexture(16, 10, "bgra", true)};
    for (const auto& target : drawn) {
        context->setRenderToTexture(target);
        context->clear(0, 0, 1, 1);
        painter.fill(-1, 1, 1, 0, {1, 0, 0, 1});
    }
    context->setRenderToBackBuffer();
    for (const auto& texture :
         {std::static_pointer_cast<TextureBase>(uploaded), drawn[0], drawn[1]}) {
        context->clear(0, 0, 0, 1);
        drawTexture(*context, texture, "<2d,nearest>");
        const Frame frame(*context);
        // Rows 2 and 13 of 16 stay clear of the edge between the halves: in the texture of 10 rows
        // they sample rows 1 and 8, with the change at row 5.
        EXPECT_TRUE(near(frame.at(8, 2), RED)) << texture->width() << " x " << texture->height();
        EXPECT_TRUE(near(frame.at(8, 13), BLUE)) << texture->width() << " x " << texture->height();
    }
}

TEST(TextureTest, BitmapUploadsTakeTheTopLeftPartMultipliedByAlpha) {
    auto context = newContext(2, 2);
    auto texture = context->createTexture(2, 2, "bgra", false);
    // 4 x 3; only the top-left 2 x 2 reaches the texture.
    texture->uploadFromBitmapData(
        bitmap(4, 3,
               {0x80FF8000, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000,
                0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}));
    drawTexture(*context, texture, "<2d,nearest>");
    const Frame frame(*context);
    // (255, 128, 0) at alpha 128: 255 x 128 / 255 = 128, 128 x 128 / 255 = 64.25.
    EXPECT_TRUE(near(frame.at(0, 0), {128, 64, 0, 128}));
    EXPECT_TRUE(near(frame.at(1, 0), GREEN));
    EXPECT_TRUE(near(frame.at(0, 1), BLUE));
    EXPECT_TRUE(near(frame.at(1, 1), WHITE));

    auto rectangle = context->createRectangleTexture(3, 5, "bgra", false);
    auto source = std::make_shared<BitmapData>(3, 5, false, 0xFF0000FF);
    // Marks the bottom-right texel, so a flipped or shifted upload of the 3 x 5 bitmap would move
    // the green pixel away from (2, 4).
    source->setPixel32(2, 4, 0xFF00FF00);
    rectangle->uploadFromBitmapData(source);
    context->configureBackBuffer(3, 5, 0, false, false);
    drawTexture(*context, rectangle, "<2d,nearest>");
    EXPECT_TRUE(near(Frame(*context).at(2, 4), GREEN));
    EXPECT_TRUE(near(Frame(*context).at(1, 4), BLUE));
}

// --- Compressed data -------------------------------------------------------------------

// A level: its byte count, big-endian, then its bytes.
std::vector<std::uint8_t> level(const std::vector<std::uint8_t>& bytes) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    std::vector<std::uint8_t> out(4 + bytes.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    std::copy(bytes.begin(), bytes.end(), out.begin() + 4);
    return out;
}

// The plain header: "ATF", three bytes the reader skips, format, log2 sizes, count.
std::vector<std::uint8_t> plain(std::uint8_t format, std::uint8_t log2Size, std::uint8_t count) {
    // The same logarithm serves for width and height, so a value of 2 describes a 4 x 4 texture.
    return {'A', 'T', 'F', 0, 0, 0, format, log2Size, log2Size, count};
}

std::shared_ptr<velmora::native::utils::ByteArray> join(
    std::initializer_list<std::vector<std::uint8_t>> parts) {
    auto bytes = std::make_shared<velmora::native::utils::ByteArray>();
    for (const auto& part : parts)
        bytes->writeBytes(part);
    return bytes;
}

// One block of DXT1, 8 bytes for 4 x 4 texels. The decoding test expects red, blue and two mixes
// along its first row.
const std::vector<std::uint8_t> DXT1_FOUR{0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x55, 0x55, 0x55};

TEST(TextureTest, CompressedDataDecodesRawDxt1AndDxt5Levels) {
    struct Texel {
        int x, y;
        Rgba colour;
    };
    struct Case {
        const char* what;
        const char* format;
        std::shared_ptr<velmora::native::utils::ByteArray> data;
        std::uint32_t offset;
        std::vector<Texel> texels;
    };
    std::vector<std::uint8_t> raw;  // texel i: blue 16 i, green 8 i, red 255 - 16 i
    for (int i = 0; i < 16; ++i) {
        // The bytes of a texel run blue, green, red, alpha. Texel 1 is 16, 8, 239, 255 and is
        // expected as (239, 8, 16, 255).
        raw.insert(raw.end(),
                   {std::uint8_t(16 * i), std::uint8_t(8 * i), std::uint8_t(255 - 16 * i), 255});
    }
    // In this longer header 0xFF stands where the plain one has its format; format, sizes and
    // count follow at bytes 12 to 15.
    const std::vector<std::uint8_t> extendedDxt5{'A', 'T', 'F', 0, 0, 0, 0xFF, 0,
                                                 0,   0,   0,   0, 5, 2, 2,    1};
    // The DXT5 alphas are sevenths of 255: index 2 gives 6/7, about 218.6, and index 7 gives 1/7,
    // about 36.4, both within the tolerance of 1.
    const Case cases[] = {
        {"raw",
         "bgra",
         join({plain(0, 2, 1), level(raw)}),
         0,
         {{1, 0, {239, 8, 16, 255}}, {3, 3, {15, 120, 240, 255}}}},
        {"raw at an offset",
         "bgra",
         join({{9, 9, 9, 9, 9}, plain(1, 2, 1), level(raw)}),
         5,
         {{0, 0, {255, 0, 0, 255}}}},
        // Red and blue: four colours, the two mixes at 2:1 and 1:2.
        {"dxt1",
         "compressed",
         join({plain(2, 2, 1), level(DXT1_FOUR)}),
         0,
         {{0, 0, RED},
          {1, 0, BLUE},
          {2, 0, {170, 0, 85, 255}},
          {3, 0, {85, 0, 170, 255}},
          {2, 2, BLUE}}},
        // Blue not above red: three colours and transparent black.
        {"dxt1 with transparency",
         "compressed",
         join({plain(3, 2, 1), level({0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0})}),
         0,
         {{0, 0, BLUE}, {1, 0, RED}, {2, 0, {127, 0, 127, 255}}, {3, 0, {0, 0, 0, 0}}}},
        // Alphas 255 and 0 with six steps between: indices 0, 1, 2, 7 on the first row.
        {"dxt5, extended header",
         "compressedAlpha",
         join({extendedDxt5,
               level({0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0})}),
         0,
         {{0, 0, WHITE},
          {1, 0, {255, 255, 255, 0}},
          {2, 0, {255, 255, 255, 218}},
          {3, 0, {255, 255, 255, 36}},
          {0, 1, WHITE}}},
    };
    // With a buffer of 4 x 4 pixels, the size of the textures, pixel (x, y) shows texel (x, y).
    auto context = newContext(4, 4);
    for (const Case& c : cases) {
        auto texture = context->createTexture(4, 4, c.format, false);
        texture->uploadCompressedTextureFromByteArray(c.data, c.offset);
        drawTexture(*context, texture, "<2d,nearest>");
        const Frame frame(*context);
        for (const Texel& t : c.texels) {
            EXPECT_TRUE(near(frame.at(t.x, t.y), t.colour)) << c.what << " " << t.x << "," << t.y;
        }
    }
}

// A single texture takes the whole list of refusals and then a valid upload, which shows that a
// refusal leaves it fit for use.
TEST(TextureTest, MalformedCompressedDataIsRefusedAndTheTextureStaysUsable) {
    struct Case {
        const char* what;
        std::shared_ptr<velmora::native::utils::ByteArray> data;
        std::uint32_t offset;
        const char* message;
    };
    // The cases aim at one point at a time: the case of another size carries 32 bytes, the four
    // 8-byte blocks that 8 x 8 texels need, so the size is what gets refused.
    const Case cases[] = {
        {"signature", join({{'A', 'T', 'G', 0, 0, 0, 2, 2, 2, 1}, level(DXT1_FOUR)}), 0,
         "no \"ATF\" signature"},
        {"short header", join({{'A', 'T', 'F', 0, 0}}), 0, "the header is cut short"},
        {"offset beyond the data", join({plain(2, 2, 1), level(DXT1_FOUR)}), 99,
         "the offset lies beyond the data"},
        {"unknown format", join({plain(6, 2, 1), level(DXT1_FOUR)}), 0, "unknown format 6"},
        {"cube map", join({plain(0x82, 2, 1), level(DXT1_FOUR)}), 0, "cube maps are not supported"},
        {"other format", join({plain(4, 2, 1), level(std::vector<std::uint8_t>(16, 0))}), 0,
         "of the format \"compressedAlpha\" cannot fill a texture of the format \"compressed\""},
        {"other size", join({plain(2, 3, 1), level(std::vector<std::uint8_t>(32, 0))}), 0,
         "of 8 x 8 cannot fill a texture of 4 x 4"},
        {"level length", join({plain(2, 2, 1), level({1, 2, 3, 4, 5, 6, 7, 8, 9})}), 0,
         "level 0 holds 9 bytes; 8 are expected"},
        {"cut level", join({plain(2, 2, 1), {0, 0, 0, 8, 1, 2, 3, 4}}), 0, "level 0 is cut short"},
        {"missing level", join({plain(2, 2, 2), level(DXT1_FOUR)}), 0, "level 1 is missing"},
        {"no levels", join({plain(2, 2, 0)}), 0, "0 levels; a 4 x 4 texture has 1 to 3"},
        {"too many levels", join({plain(2, 2, 4)}), 0, "4 levels; a 4 x 4 texture has 1 to 3"},
    };
    auto context = newContext(4, 4);
    auto texture = context->createTexture(4, 4, "compressed", false);
    for (const Case& c : cases) {
        try {
            texture->uploadCompressedTextureFromByteArray(c.data, c.offset);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos)
                << c.what << ": " << e.message();
        }
    }
    // Every level of the chain: 4 x 4, 2 x 2 and 1 x 1 blocks of DXT1.
    texture->uploadCompressedTextureFromByteArray(
        join({plain(2, 2, 3), level(DXT1_FOUR), level(DXT1_FOUR), level(DXT1_FOUR)}), 0);
    // Drawn at one texel per pixel, so the mipmapped option reads level 0 of the complete chain.
    drawTexture(*context, texture, "<2d,nearest,mipnearest>");
    EXPECT_TRUE(near(Frame(*context).at(0, 0), RED));
}

TEST(TextureTest, AsynchronousUploadDispatchesTextureReadyOnALaterTurn) {
    // Under the manual clock, turns pass when advance is called, so the test decides when the
    // event may arrive.
    velmora::native::utils::EventLoop::useManualClock();
    auto context = newContext(4, 4);
    auto data = join({plain(2, 2, 1), level(DXT1_FOUR)});
    int ready = 0;
    auto count = velmora::native::Function::of([&ready] { ++ready; });
    auto texture = context->createTexture(4, 4, "compressed", false);
    texture->addEventListener("textureReady", count);
    texture->uploadCompressedTextureFromByteArray(data, 0, true);
    EXPECT_EQ(ready, 0);
    // Even a step of 0 is a turn, and the event comes with the first one.
    velmora::native::utils::EventLoop::advance(0);
    EXPECT_EQ(ready, 1);
    velmora::native::utils::EventLoop::advance(10);
    EXPECT_EQ(ready, 1);
    // A synchronous upload sends nothing; a texture disposed before the turn neither.
    texture->uploadCompressedTextureFromByteArray(data, 0, false);
    texture->uploadCompressedTextureFromByteArray(data, 0, true);
    // Disposed while the event of the asynchronous upload is still pending; it must be dropped, so
    // the count stays at 1.
    texture->dispose();
    velmora::native::utils::EventLoop::advance(10);
    EXPECT_EQ(ready, 1);
}

}  // namespace
