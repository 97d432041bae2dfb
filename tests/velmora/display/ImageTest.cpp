/*
 * Checks how an image takes size, coordinates and alpha mode from its texture, when it rebuilds
 * its cached vertices, and which pixels and programs result from drawing it. The first tests need
 * no rendering: a texture stub reports chosen values and counts the calls that adjust vertices, so
 * a rebuild of the cache can be seen from outside. The pixel tests share a fixture that must be
 * started with a stage size before textures are made and drawn. They then compare single pixels
 * with colours worked out by hand from the source bitmap.
 */
#include "velmora/display/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "support/RaisedError.h"
#include "velmora/core/ContextData.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/display/Bitmap.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/textures/SubTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"
#include "velmora/utils/VertexData.h"

namespace {

using testsupport::raisedBy;
using texturetest::Rgba;
using texturetest::within;
using velmora::display::Image;
using velmora::native::display::BitmapData;
using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;
using velmora::textures::SubTexture;
using velmora::textures::Texture;
using velmora::utils::VertexData;

// A texture of a given size in points that counts the adjustments it makes.
class CountingTexture : public Texture {
public:
    // The premultiplied flag defaults to true, so a test passes false where it wants straight
    // alpha.
    CountingTexture(double width, double height, bool premultiplied = true)
        : mWidth(width), mHeight(height), mPremultiplied(premultiplied) {}
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    bool premultipliedAlpha() const override { return mPremultiplied; }
    // An image calls this when it rebuilds its cached vertices, so the count equals the number of
    // rebuilds. The vertices stay as they are, which lets the tests read back the values they set.
    void adjustVertexData(VertexData&, std::int32_t, std::int32_t) override { ++adjustments; }
    int adjustments = 0;

private:
    double mWidth, mHeight;
    bool mPremultiplied;
};

// Turns the out-parameter of getPosition into a return value, so that an assertion can read x and
// y directly.
Point positionOf(const VertexData& data, int vertex) {
    Point p;
    data.getPosition(vertex, p);
    return p;
}

TEST(ImageTest, TakesItsSizeAndCoordinatesFromTheTexture) {
    EXPECT_EQ(raisedBy([] { Image image(nullptr); }), "ArgumentError: Texture cannot be null");
    // One zero side is enough for a refusal: the height here is a valid 4.
    EXPECT_EQ(raisedBy([] { Image image(std::make_shared<CountingTexture>(0, 4)); }),
              "ArgumentError: Invalid size: width and height must not be zero");

    // Width, height and alpha mode all come from the texture. The flag is false here because the
    // stub's default of true would not show that the image really asks for it.
    Image plain(std::make_shared<CountingTexture>(64, 32, false));
    EXPECT_EQ(plain.width(), 64);
    EXPECT_EQ(plain.height(), 32);
    EXPECT_FALSE(plain.tinted());
    EXPECT_FALSE(plain.premultipliedAlpha());
    EXPECT_EQ(plain.smoothing(), "bilinear");
    // The vertices run top left, top right, bottom left, bottom right; the corner tables further
    // down use the same order.
    const double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const auto coords = plain.getTexCoords(i);
        EXPECT_EQ(coords->x, uv[i][0]);
        EXPECT_EQ(coords->y, uv[i][1]);
    }

    // A frame gives the size; the copied corners are pulled in to the region.
    const auto parent = std::make_shared<CountingTexture>(100, 100);
    // The region is 30 × 20, and its frame begins 5 to the left and 10 above it. The image
    // therefore measures 40 × 40, with the region inset by 5 and 10.
    Image framed(std::make_shared<SubTexture>(parent, std::make_shared<Rectangle>(0, 0, 30, 20),
                                              false, std::make_shared<Rectangle>(-5, -10, 40, 40)));
    EXPECT_EQ(framed.width(), 40);
    EXPECT_EQ(framed.height(), 40);
    VertexData copy(4);
    framed.copyVertexDataTo(copy);
    // The left edge is 5 and the right edge 5 + 30 = 35; the top is 10 and the bottom 10 + 20 =
    // 30. The untrimmed frame would give 0 and 40 instead.
    const double corners[4][2] = {{5, 10}, {35, 10}, {5, 30}, {35, 30}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(positionOf(copy, i).x, corners[i][0]) << i;
        EXPECT_EQ(positionOf(copy, i).y, corners[i][1]) << i;
    }
    // Bounds follow the frame and not the trimmed corners, so transparent margins still count
    // towards layout.
    const auto bounds = framed.getBounds(&framed);
    EXPECT_EQ(bounds->toString(), "(x=0, y=0, w=40, h=40)");
    // The coordinates set on the image stay relative to the texture.
    EXPECT_EQ(framed.getTexCoords(1)->x, 1);
    // The copied coordinates are relative to the parent: the region's right edge lies at 30 of
    // 100, hence 0.3, while the image itself still answers 1.
    Point u;
    copy.getTexCoords(1, u);
    EXPECT_DOUBLE_EQ(u.x, 0.3);
}

TEST(ImageTest, AdjustsItsVerticesOnlyAfterAChange) {
    const auto texture = std::make_shared<CountingTexture>(8, 8);
    Image image(texture);
    VertexData copy(4);
    // The first copy fills the cache and the transformed copy reads the same cache, so two copies
    // cost one adjustment.
    image.copyVertexDataTo(copy);
    image.copyVertexDataTransformedTo(copy, 0, nullptr);
    EXPECT_EQ(texture->adjustments, 1);

    // Changes that reach the vertices refresh the cache once.
    image.setVertexColor(2, 0x00FF00);
    // Two copies after one change: the first rebuilds the cache and the second must find it
    // current, taking the count from 1 to 2.
    image.copyVertexDataTo(copy);
    image.copyVertexDataTo(copy);
    EXPECT_EQ(texture->adjustments, 2);
    EXPECT_EQ(copy.getColor(2), 0x00FF00u);
    // Texture coordinates are part of the cached vertices too, so moving one corner makes the next
    // copy rebuild them.
    image.setTexCoordsTo(0, 0.5, 0.5);
    image.copyVertexDataTo(copy);
    EXPECT_EQ(texture->adjustments, 3);

    // Neither smoothing, the object alpha nor the same texture do.
    image.setSmoothing("trilinear");
    image.setAlpha(0.5);
    image.setTexture(texture);
    image.copyVertexDataTo(copy);
    EXPECT_EQ(texture->adjustments, 3);

    // A refused mode or texture must leave the earlier value in place, which the getters confirm
    // after each error.
    EXPECT_EQ(raisedBy([&] { image.setSmoothing("linear"); }),
              "ArgumentError: Invalid smoothing mode: linear");
    EXPECT_EQ(image.smoothing(), "trilinear");
    EXPECT_EQ(raisedBy([&] { image.setTexture(nullptr); }),
              "ArgumentError: Texture cannot be null");
    EXPECT_EQ(image.texture(), texture);
}

TEST(ImageTest, ANewTextureKeepsTheSizeAndConvertsTheColours) {
    Image image(std::make_shared<CountingTexture>(8, 8, true));
    image.setVertexColor(0, 0x804020);
    image.setVertexAlpha(0, 0.5);
    // The target is premultiplied like the first texture, so its raw floats can be compared with
    // the stored channels without a conversion.
    VertexData copy(4, true);
    image.copyVertexDataTo(copy);
    // The first vertex's red channel is stored already multiplied by its alpha: 128 / 255 × 0.5 is
    // about 0.251.
    const double red = copy.rawData()[VertexData::COLOR_OFFSET];
    EXPECT_DOUBLE_EQ(red, 0x80 / 255.0 * 0.5);

    const auto straight = std::make_shared<CountingTexture>(16, 4, false);
    // The new texture differs in both size and alpha mode. The mode must change at once, because
    // the stored colours have to match the texture they are drawn with, while the size waits for
    // an explicit call.
    image.setTexture(straight);
    EXPECT_FALSE(image.premultipliedAlpha());
    EXPECT_EQ(image.width(), 8);  // until readjustSize
    image.copyVertexDataTo(copy);
    // Stored channels c of a vertex of alpha a become c / a.
    EXPECT_NEAR(copy.rawData()[VertexData::COLOR_OFFSET], 0x80 / 255.0, 1e-12);
    // The colour read through the image is the same before and after the conversion, although the
    // stored floats differ.
    EXPECT_EQ(image.getVertexColor(0), 0x804020u);
    image.readjustSize();
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.height(), 4);
}

// Adds a bitmap of four plain colours to the pixel fixture. Its blocks have sharp borders, so a
// sampled colour tells exactly which texels were mixed and by how much.
class ImagePixelsTest : public texturetest::TexturePixels {
protected:
    // Red, green / blue, white: one texel each.
    std::shared_ptr<Texture> fourColours(int side) {
        // The bitmap is two blocks wide and high. It starts fully transparent, and the four fills
        // below cover all of it.
        auto bitmap = std::make_shared<BitmapData>(2 * side, 2 * side, true, 0);
        const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        for (int i = 0; i < 4; ++i) {
            // The remainder picks the column and the quotient the row: colour 2 lands at (0,
            // side), the lower left block.
            bitmap->fillRect(Rectangle((i % 2) * side, (i / 2) * side, side, side), colours[i]);
        }
        return Texture::fromBitmapData(bitmap, false);
    }
};

TEST_F(ImagePixelsTest, AnAtlasSamplesNearestExactlyAndLinearlyBetweenColours) {
    start(8, 8);
    drawTexture(fourColours(4));
    const Rgba expected[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // At one texel per pixel, each pixel must match exactly. Pixel (5, 2) gives index 0 × 2 + 1,
    // which is green.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(at(x, y), expected[(y / 4) * 2 + x / 4]) << x << ", " << y;
        }
    }

    // 2 × 2 texels magnified 4 times: pixel x samples texel coordinate
    // (x + 0.5) / 4 - 0.5, clamped at the edges.
    drawTexture(fourColours(1), 4, "bilinear");
    struct Case {
        int x, y;
        Rgba expected;
    };
    // Pixel 3 samples at 3.5 / 4 - 0.5 = 0.375, so red keeps 0.625 of 255, about 159. In the
    // diagonal case white adds to all channels: red is (0.390625 + 0.140625) × 255, about 135.
    const Case cases[] = {
        {0, 0, {255, 0, 0, 255}},      // at the edge: red alone
        {3, 0, {159, 96, 0, 255}},     // 0.625 red + 0.375 green
        {4, 0, {96, 159, 0, 255}},     // 0.375 red + 0.625 green
        {3, 3, {135, 96, 96, 255}},    // weights .390625, .234375, .234375, .140625
        {7, 5, {223, 255, 223, 255}},  // 0.125 green + 0.875 white
        {7, 7, {255, 255, 255, 255}},  // white alone
    };
    // One step of tolerance per channel allows for rounding in the filter.
    for (const Case& c : cases) {
        EXPECT_TRUE(within(at(c.x, c.y), c.expected, 1)) << c.x << ", " << c.y;
    }
}

TEST_F(ImagePixelsTest, SubTexturesShowTheirRegions) {
    start(128, 64);
    // The pattern's colour at a position can be computed with patternColor, so a pixel on the
    // stage reveals which atlas pixel it came from.
    const auto atlas = Texture::fromBitmapData(pattern(128, 64), false);
    const auto region = std::make_shared<Rectangle>(32, 16, 64, 32);
    // The source callback maps a stage pixel to the atlas pixel expected there. The check returns
    // at the first mismatch, so a wrong mapping reports one failure instead of thousands.
    const auto expectEvery = [this](int width, int height, auto&& source) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto [sx, sy] = source(x, y);
                if (at(x, y) != opaque(patternColor(sx, sy))) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << at(x, y);
                    return;
                }
            }
        }
    };

    drawTexture(Texture::fromTexture(atlas, region));
    expectEvery(64, 32, [](int x, int y) { return std::pair{32 + x, 16 + y}; });
    // The image ends at x = 63; the next pixel must stay clear, which shows that nothing is drawn
    // past the region.
    EXPECT_EQ(at(64, 0), Rgba{});

    // Turned: the image is 32 × 64, its top row running down the region's right edge.
    const auto rotated = Texture::fromTexture(atlas, region, nullptr, true);
    drawTexture(rotated);
    // Pixel (0, 0) shows atlas pixel (95, 16), the region's top right corner, since 32 + 64 - 1 =
    // 95. Moving right on the stage goes down the atlas, and moving down goes left.
    expectEvery(32, 64, [](int x, int y) { return std::pair{95 - y, 16 + x}; });

    // A sub-texture of a sub-texture: the right half of the region.
    const auto outer = Texture::fromTexture(atlas, region);
    drawTexture(Texture::fromTexture(outer, std::make_shared<Rectangle>(32, 0, 32, 32)));
    // The offsets add up: 32 of the outer region plus 32 of the inner one start the image at atlas
    // column 64.
    expectEvery(32, 32, [](int x, int y) { return std::pair{64 + x, 16 + y}; });

    // A frame of 74 × 42 around the region: the region 5 pixels in.
    const auto framed =
        Texture::fromTexture(atlas, region, std::make_shared<Rectangle>(-5, -5, 74, 42));
    auto sprite = place(framed);
    drawRaw(*sprite);
    // The four samples sit on both sides of two opposite corners. The region's last pixel is at 5
    // + 63 = 68 and 5 + 31 = 36, which is atlas pixel (95, 47).
    EXPECT_EQ(at(4, 4), Rgba{});
    EXPECT_EQ(at(5, 5), opaque(patternColor(32, 16)));
    EXPECT_EQ(at(68, 36), opaque(patternColor(95, 47)));
    EXPECT_EQ(at(69, 37), Rgba{});
}

TEST_F(ImagePixelsTest, VertexColoursTintAndANewTextureShowsAtTheOldSize) {
    start(16, 16);
    // Grey is 128 per channel, so a tint is halved and the test sees texture and vertex colour
    // multiplied together.
    const auto grey = Texture::fromColor(8, 8, 0xFF808080);
    auto sprite = place(grey);
    auto image = std::static_pointer_cast<Image>(sprite->getChildAt(0));
    // Red at the top, blue at the bottom: row y mixes them by (y + 0.5) / 8.
    for (int vertex : {0, 1})
        image->setVertexColor(vertex, 0xFF0000);
    for (int vertex : {2, 3})
        image->setVertexColor(vertex, 0x0000FF);
    drawRaw(*sprite);
    // Row 0 mixes 0.0625 of blue into 0.9375 of red; times 128 that gives 8 and 120. Row 7 is the
    // mirror image.
    EXPECT_TRUE(within(at(4, 0), {120, 0, 8, 255}, 1));
    EXPECT_TRUE(within(at(4, 7), {8, 0, 120, 255}, 1));

    // White on all vertices removes the tint, so the green of the next texture arrives unchanged.
    image->setColor(0xFFFFFF);
    image->setTexture(Texture::fromColor(4, 4, 0xFF00FF00));
    drawRaw(*sprite);
    // The 4 × 4 texture is stretched over the old 8 × 8 size, so pixel (6, 6) is covered until
    // readjustSize shrinks the image and leaves it clear.
    EXPECT_EQ(at(6, 6), (Rgba{0, 255, 0, 255}));
    image->readjustSize();
    drawRaw(*sprite);
    EXPECT_EQ(at(3, 3), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(6, 6), Rgba{});

    // An image of a bitmap keeps the texture made for it.
    const auto fromBitmap = Image::fromBitmap(
        std::make_shared<velmora::native::display::Bitmap>(pattern(6, 4)), false, 2);
    // Scale 2 turns 6 × 4 pixels into 3 × 2 points, while the native width keeps counting pixels.
    EXPECT_EQ(fromBitmap->width(), 3);
    EXPECT_EQ(fromBitmap->height(), 2);
    EXPECT_FALSE(fromBitmap->texture()->mipMapping());
    EXPECT_EQ(fromBitmap->texture()->nativeWidth(), 6);
}

// The programs that drawing an image registers, by tint, texture and smoothing.
TEST_F(ImagePixelsTest, ChoosesTintedAndUntintedPrograms) {
    // The mipmaps and repeat flags go into the texture when it is created; setUp changes the image
    // after it has been placed.
    struct Case {
        const char* profile;
        const char* what;
        std::function<void(Image&)> setUp;
        bool mipmaps;
        bool repeat;
        const char* program;
    };
    const auto nothing = [](Image&) {};
    // A colour or alpha on a single vertex, or the object's alpha, is each enough to leave the
    // untinted program. The standard profile uses the tinted one even with no tint at all.
    const Case cases[] = {
        {"baseline", "untinted", nothing, false, false, "QB_i.0"},
        {"baseline", "a vertex colour", [](Image& i) { i.setVertexColor(1, 0xFF0000); }, false,
         false, "QB_i.1"},
        {"baseline", "a vertex alpha", [](Image& i) { i.setVertexAlpha(1, 0.5); }, false, false,
         "QB_i.1"},
        {"baseline", "object alpha", [](Image& i) { i.setAlpha(0.5); }, false, false, "QB_i.1"},
        {"baseline", "nearest", [](Image& i) { i.setSmoothing("none"); }, false, false, "QB_i.8"},
        {"baseline", "mipmaps", nothing, true, false, "QB_i.2"},
        {"baseline", "trilinear", [](Image& i) { i.setSmoothing("trilinear"); }, true, false,
         "QB_i.12"},
        {"baseline", "repeat", nothing, true, true, "QB_i.6"},
        {"baselineConstrained", "untinted", nothing, false, false, "QB_i.0"},
        {"standard", "untinted (always tinted)", nothing, false, false, "QB_i.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + ", " + c.what);
        start(8, 8, c.profile);
        auto sprite =
            place(Texture::fromBitmapData(pattern(8, 8), c.mipmaps, false, 1, "bgra", c.repeat), 0,
                  0, 1, "bilinear");
        c.setUp(static_cast<Image&>(*sprite->getChildAt(0)));
        drawRaw(*sprite);
        // Comparing whole sets demands that one program and no other was registered, so a needless
        // extra program fails as well.
        std::set<std::string> names;
        for (const auto& [name, program] : *velmora->contextData()->programs)
            names.insert(name);
        EXPECT_EQ(names, std::set<std::string>{c.program});
        // Each case disposes its instance, since the next one starts with its own profile and must
        // begin with no programs registered.
        velmora->dispose();
    }
}

}  // namespace
