/*
 * Checks the bitmap: its size limits, how it stores colours with and without transparency,
 * filling, copying, loading from bytes, and its behaviour once disposed. Pixels are 32-bit ARGB
 * values in row order, and the tests mostly compare the whole pixel array, so a stray write
 * anywhere shows up. Rectangles and points are given as doubles, rounded to whole pixels and
 * clipped to the bitmap. Small helpers build a bitmap or a byte array from literal values and read
 * the pixels back.
 */
#include "velmora/native/display/BitmapData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/TypeError.h"

namespace {

using velmora::native::display::BitmapData;
using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;
using Pixels = std::vector<std::uint32_t>;

// Copies the pixels out, so that the result can be compared with a literal list and does not
// change with the bitmap.
Pixels pixelsOf(const BitmapData& b) {
    auto span = b.pixels();
    return Pixels(span.begin(), span.end());
}

// A bitmap whose pixels are given row by row.
std::shared_ptr<BitmapData> bitmapOf(int width, int height, bool transparent, const Pixels& p) {
    auto b = std::make_shared<BitmapData>(width, height, transparent, 0);
    // Turns the running index into column and row: at width 3, index 4 is column 1 of row 1. The
    // list must hold at least width * height entries. Each value goes through setPixel32, so the
    // transparency rules apply to it.
    for (int i = 0; i < width * height; ++i)
        b->setPixel32(i % width, i / width, p[i]);
    return b;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(BitmapDataTest, StoredPixelsFollowTheTransparencyRules) {
    struct Case {
        bool transparent;
        std::uint32_t written, stored;
    };
    // An opaque bitmap forces alpha to FF and keeps the colour: 0x80102030 is stored as
    // 0xFF102030. A transparent one keeps the value as written unless alpha is 0.
    const Case cases[] = {
        {true, 0xFFFFFFFF, 0xFFFFFFFF},  {true, 0x80102030, 0x80102030},
        {true, 0x00FF0000, 0x00000000},  // no colour without alpha
        {false, 0x00FF0000, 0xFFFF0000}, {false, 0x80102030, 0xFF102030},
        {false, 0x00000000, 0xFF000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.written << " transparent " << c.transparent);
        // The same value is stored in three ways, by the constructor, by setPixel32 and by
        // fillRect, and they must agree.
        BitmapData filled(2, 1, c.transparent, c.written);
        EXPECT_EQ(pixelsOf(filled), (Pixels{c.stored, c.stored}));
        BitmapData set(1, 1, c.transparent, 0x12345678);
        set.setPixel32(0, 0, c.written);
        EXPECT_EQ(set.getPixel32(0, 0), c.stored);
        // Puts another colour in between; otherwise the pixel left by setPixel32 would satisfy the
        // last check even if fillRect did nothing.
        set.fillRect(Rectangle(0, 0, 1, 1), 0x12345678);
        set.fillRect(Rectangle(0, 0, 1, 1), c.written);
        EXPECT_EQ(set.getPixel32(0, 0), c.stored);
    }
}

TEST(BitmapDataTest, ConstructorKeepsSizeAndRefusesBadSizes) {
    BitmapData b(3, 2, false);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 2);
    EXPECT_FALSE(b.transparent());
    auto rect = b.rect();
    EXPECT_EQ(rect->toString(), "(x=0, y=0, w=3, h=2)");
    EXPECT_NE(rect, b.rect());  // a new rectangle each time
    // Without a fill colour the bitmap starts opaque white; this is its last pixel.
    EXPECT_EQ(b.getPixel32(2, 1), 0xFFFFFFFFu);
    // The largest area: 16384 x 1024 = 2^24 pixels.
    EXPECT_NO_THROW(BitmapData(16384, 1024));

    // A side must lie between 1 and 16384, and the area may not exceed 2^24 = 16777216. The last
    // two pairs have permitted sides but too large an area: 4097 x 4096 is 4096 pixels over, and
    // 16384 x 1025 is 16384 over.
    const std::pair<int, int> bad[] = {{0, 5},     {5, 0},     {-1, 5},      {5, -2147483647 - 1},
                                       {16385, 1}, {1, 16385}, {4097, 4096}, {16384, 1025}};
    for (auto [w, h] : bad) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        try {
            BitmapData refused(w, h);
            ADD_FAILURE() << "accepted";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.errorID(), 2015);
            // Searches for the part with both sizes, so the rest of the message may vary.
            EXPECT_NE(e.message().find("Invalid BitmapData size " + std::to_string(w) + " x " +
                                       std::to_string(h)),
                      std::string::npos)
                << e.message();
        }
    }
}

TEST(BitmapDataTest, PixelAccessOutsideTheBitmapReadsZeroAndWritesNothing) {
    BitmapData b(2, 2, true, 0xFF0000FF);
    // The positions lie just past each of the four edges. The largest int is added because
    // arithmetic done on it before the range check could overflow.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {2147483647, 0}};
    for (auto [x, y] : outside) {
        b.setPixel32(x, y, 0xFFFFFFFF);
        EXPECT_EQ(b.getPixel32(x, y), 0u);
    }
    // The whole bitmap is compared because a bad position can land on a real pixel: at width 2,
    // column 2 of row 0 has the same index as column 0 of row 1.
    EXPECT_EQ(pixelsOf(b), Pixels(4, 0xFF0000FF));
}

TEST(BitmapDataTest, FillRectRoundsEdgesAndClips) {
    struct Case {
        const char* name;
        double x, y, w, h;
        // Rows are separated by '|', so a failure prints as a small picture.
        const char* mask;  // 4 x 3, '#' filled
    };
    // The edges are rounded, not the width and height. Above left, the rectangle spans -2 to 1 in
    // both directions, so one corner pixel remains. In the infinite row the right edge is
    // -infinity + infinity, which is NaN, and nothing is filled. To infinity has a valid left
    // edge, and its right edge is clipped to the width.
    const Case cases[] = {
        {"whole", 0, 0, 4, 3, "####|####|####"},
        {"inner", 1, 1, 2, 1, "....|.##.|...."},
        // Edges 0.5 -> 1, 1.7 -> 2 across; 0.4 -> 0, 1.6 -> 2 down.
        {"fractional", 0.5, 0.4, 1.2, 1.2, ".#..|.#..|...."},
        {"above left", -2, -2, 3, 3, "#...|....|...."},
        {"past the bottom right", 3, 2, 10, 10, "....|....|...#"},
        {"negative width", 2, 0, -1, 3, "....|....|...."},
        {"NaN", NaN, 0, 4, 3, "....|....|...."},
        {"huge", -1e300, -1e300, 1e301, 1e301, "####|####|####"},
        {"infinite", -INFINITY, 1, INFINITY, 1, "....|....|...."},
        {"to infinity", 1, 1, INFINITY, 1, "....|.###|...."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData b(4, 3, true, 0);
        // Starting from zero, a pixel has the fill colour only if this call wrote it.
        b.fillRect(Rectangle(c.x, c.y, c.w, c.h), 0xFF112233);
        std::string mask;
        for (int y = 0; y < 3; ++y) {
            if (y) mask += '|';
            for (int x = 0; x < 4; ++x)
                mask += b.getPixel32(x, y) == 0xFF112233 ? '#' : '.';
        }
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(BitmapDataTest, CopyPixelsMapsTheSourceCornerToTheDestinationAndClips) {
    // Source 3 x 2: A B C / D E F.
    constexpr std::uint32_t A = 0xFF0000A0, B = 0xFF0000B0, C = 0xFF0000C0, D = 0xFF0000D0,
                            E = 0xFF0000E0, F = 0xFF0000F0;
    struct Case {
        const char* name;
        // The source rectangle comes first, then the destination point for its top left corner.
        double x, y, w, h, dx, dy;
        Pixels expected;  // destination 4 x 3, started transparent black
    };
    // With the source clipped, the rectangle starts at (-1, -1), so A at (0, 0) lands one right
    // and one down, at (1, 1). With the destination clipped, the shift by -2 leaves column 2 of
    // the source, and its lower row falls below the bitmap, so only C arrives. The point (0.5,
    // 1.49) rounds to (1, 1). A NaN coordinate copies nothing.
    const Case cases[] = {
        {"whole at origin", 0, 0, 3, 2, 0, 0, {A, B, C, 0, D, E, F, 0, 0, 0, 0, 0}},
        {"whole at (1, 1)", 0, 0, 3, 2, 1, 1, {0, 0, 0, 0, 0, A, B, C, 0, D, E, F}},
        {"inner part", 1, 1, 2, 1, 0, 2, {0, 0, 0, 0, 0, 0, 0, 0, E, F, 0, 0}},
        // Source rectangle starting left of and above the source: its corner
        // still maps to the destination point.
        {"source clipped", -1, -1, 3, 3, 0, 0, {0, 0, 0, 0, 0, A, B, 0, 0, D, E, 0}},
        {"destination clipped", 0, 0, 3, 2, -2, 2, {0, 0, 0, 0, 0, 0, 0, 0, C, 0, 0, 0}},
        {"past the right edge", 0, 0, 3, 2, 3, 0, {0, 0, 0, A, 0, 0, 0, D, 0, 0, 0, 0}},
        {"outside", 0, 0, 3, 2, 4, 0, Pixels(12, 0)},
        {"NaN point", 0, 0, 3, 2, NaN, 0, Pixels(12, 0)},
        {"fractional point", 0, 0, 1, 1, 0.5, 1.49, {0, 0, 0, 0, 0, A, 0, 0, 0, 0, 0, 0}},
    };
    auto source = bitmapOf(3, 2, true, {A, B, C, D, E, F});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData dest(4, 3, true, 0);
        dest.copyPixels(source, Rectangle(c.x, c.y, c.w, c.h), Point(c.dx, c.dy));
        EXPECT_EQ(pixelsOf(dest), c.expected);
    }
    // The one source serves every row of the table, so it must come through the copies unchanged.
    EXPECT_EQ(pixelsOf(*source), (Pixels{A, B, C, D, E, F}));
}

TEST(BitmapDataTest, CopyPixelsKeepsAlphaUnmergedAndOpaqueDestinationsOpaque) {
    auto translucent = bitmapOf(2, 1, true, {0x80FF0000, 0x00000000});
    auto intoTransparent = std::make_shared<BitmapData>(2, 1, true, 0xFF00FF00);
    intoTransparent->copyPixels(translucent, Rectangle(0, 0, 2, 1), Point(0, 0));
    // The copy replaces and does not blend: no green is left under the half transparent red, and
    // the fully transparent pixel overwrites too.
    EXPECT_EQ(pixelsOf(*intoTransparent), (Pixels{0x80FF0000, 0x00000000}));

    auto intoOpaque = std::make_shared<BitmapData>(2, 1, false, 0xFF00FF00);
    intoOpaque->copyPixels(translucent, Rectangle(0, 0, 2, 1), Point(0, 0));
    // The destination's own rule applies on arrival: alpha becomes FF, so the transparent pixel
    // turns into opaque black.
    EXPECT_EQ(pixelsOf(*intoOpaque), (Pixels{0xFFFF0000, 0xFF000000}));

    auto opaque = std::make_shared<BitmapData>(1, 1, false, 0x00123456);
    intoTransparent->copyPixels(opaque, Rectangle(0, 0, 1, 1), Point(1, 0));
    // An opaque source hands over alpha FF, although its fill colour was given with alpha 0.
    EXPECT_EQ(intoTransparent->getPixel32(1, 0), 0xFF123456u);
}

// Source and destination overlap in these moves. Moving right, the top row 1 2 3 must become 1 1
// 2; a plain copy from left to right would read the 1 it had just written and give 1 1 1.
TEST(BitmapDataTest, CopyPixelsWithinOneBitmapReadsTheOriginalPixels) {
    struct Case {
        const char* name;
        double dx, dy;
        Pixels expected;
    };
    // 3 x 3 bitmap 1..9; the top-left 2 x 2 block (1 2 / 4 5) is moved.
    const Case cases[] = {
        {"down right", 1, 1, {1, 2, 3, 4, 1, 2, 7, 4, 5}},
        {"down", 0, 1, {1, 2, 3, 1, 2, 6, 4, 5, 9}},
        {"right", 1, 0, {1, 1, 2, 4, 4, 5, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels start;
        // Alpha FF is added because a transparent bitmap stores 0 for a value without alpha, and
        // the small numbers would be lost.
        for (std::uint32_t i = 1; i <= 9; ++i)
            start.push_back(0xFF000000 | i);
        auto b = bitmapOf(3, 3, true, start);
        b->copyPixels(b, Rectangle(0, 0, 2, 2), Point(c.dx, c.dy));
        Pixels expected;
        for (auto v : c.expected)
            expected.push_back(0xFF000000 | v);
        EXPECT_EQ(pixelsOf(*b), expected);
    }
}

std::shared_ptr<velmora::native::utils::ByteArray> bytesOf(
    std::initializer_list<std::uint8_t> values) {
    auto bytes = std::make_shared<velmora::native::utils::ByteArray>();
    bytes->writeBytes(std::vector<std::uint8_t>(values));
    // Writing leaves the position at the end, and readers start from the position, so it is set
    // back.
    bytes->setPosition(0);
    return bytes;
}

TEST(BitmapDataTest, SetPixelsReadsBigEndianArgbRowByRowFromThePosition) {
    auto bytes = bytesOf({0xEE,                    // skipped: before the position
                          0xFF, 0x11, 0x22, 0x33,  // (1, 0)
                          0x00, 0x44, 0x55, 0x66,  // (2, 0): alpha 0 stores 0
                          0x80, 0x01, 0x02, 0x03,  // (1, 1)
                          0x7F, 0x0A, 0x0B, 0x0C,  // (2, 1)
                          0x99});                  // left over
    bytes->setPosition(1);
    BitmapData b(3, 2, true, 0xFFFFFFFF);
    // The rectangle reaches past the right edge; only columns 1 and 2 are read.
    b.setPixels(Rectangle(1, 0, 5, 2), bytes);
    // Column 0 lies outside the rectangle and keeps its white in both rows. The bytes are laid out
    // for the two columns left after clipping, not for the five asked for.
    EXPECT_EQ(pixelsOf(b),
              (Pixels{0xFFFFFFFF, 0xFF112233, 0x00000000, 0xFFFFFFFF, 0x80010203, 0x7F0A0B0C}));
    // Started at 1 and read 4 pixels of 4 bytes, so it stops at 17, before the left over byte.
    EXPECT_EQ(bytes->position(), 17u);
}

TEST(BitmapDataTest, SetPixelsWithTooFewBytesChangesNothing) {
    // Seven bytes where two pixels need eight. The first pixel is complete, so storing pixels
    // while reading would leave it behind in the bitmap.
    auto bytes = bytesOf({0xFF, 0x11, 0x22, 0x33, 0xFF, 0x44, 0x55});
    BitmapData b(2, 1, true, 0);
    try {
        b.setPixels(Rectangle(0, 0, 2, 1), bytes);
        ADD_FAILURE() << "accepted";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.errorID(), 2030);
    }
    EXPECT_EQ(pixelsOf(b), (Pixels{0, 0}));
    // The position has not moved either, so the caller can add the missing bytes and try again.
    EXPECT_EQ(bytes->position(), 0u);
}

TEST(BitmapDataTest, NullArgumentsRaiseTheNullReferenceError) {
    BitmapData b(1, 1);
    EXPECT_THROW(b.copyPixels(nullptr, Rectangle(0, 0, 1, 1), Point(0, 0)),
                 velmora::native::TypeError);
    EXPECT_THROW(b.setPixels(Rectangle(0, 0, 1, 1), nullptr), velmora::native::TypeError);
}

TEST(BitmapDataTest, EveryUseAfterDisposeRaisesAndDisposeTwiceIsHarmless) {
    auto b = std::make_shared<BitmapData>(2, 2);
    // The other partner for copyPixels, which must refuse a disposed bitmap as the target and as
    // the source.
    auto live = std::make_shared<BitmapData>(2, 2);
    b->dispose();
    b->dispose();
    // This query still works after disposal, unlike the uses listed below.
    EXPECT_TRUE(b->disposed());
    // Four bytes are enough for the one pixel asked for, so a shortage of data cannot be the
    // reason for the refusal.
    auto bytes = bytesOf({1, 2, 3, 4});
    const std::function<void()> uses[] = {
        [&] { b->width(); },
        [&] { b->height(); },
        [&] { b->transparent(); },
        [&] { b->rect(); },
        [&] { b->getPixel32(0, 0); },
        [&] { b->setPixel32(0, 0, 0); },
        [&] { b->fillRect(Rectangle(0, 0, 1, 1), 0); },
        [&] { b->copyPixels(live, Rectangle(0, 0, 1, 1), Point(0, 0)); },
        [&] { live->copyPixels(b, Rectangle(0, 0, 1, 1), Point(0, 0)); },
        [&] { b->setPixels(Rectangle(0, 0, 1, 1), bytes); },
        [&] { b->pixels(); },
        [&] { b->mutablePixels(); },
    };
    for (const auto& use : uses) {
        // The functions have no names, so the trace gives the index, taken from the address. This
        // needs the loop to go by reference; a copy would not lie inside the array.
        SCOPED_TRACE(::testing::Message() << "use " << (&use - uses));
        try {
            use();
            ADD_FAILURE() << "a disposed bitmap was used";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.errorID(), 2015);
            // The error number is the same as for a bad size, so the text is what tells the two
            // apart.
            EXPECT_NE(e.message().find("disposed"), std::string::npos);
        }
    }
}

}  // namespace
