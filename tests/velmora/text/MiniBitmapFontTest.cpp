/*
 * These tests hold the mini font's two parts, its XML description and its compressed pixel table,
 * to each other and to fixed values. Most of them parse the description afresh into rows keyed by
 * character id, then check those rows alone, against the decoded bitmap, or against the width of a
 * line of text. The stream tests leave the description out: they inflate the number table
 * directly, or pass hand-built streams to the decoder to see which ones it refuses. No test
 * changes state that another relies on, so they can run in any order.
 */
#include "velmora/text/MiniBitmapFont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "velmora/native/IOError.h"
#include "velmora/native/display/ImageEncoder.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/native/xml/XML.h"

namespace {

using velmora::native::display::BitmapData;
using velmora::text::MiniBitmapFont;

// Rows are filled by position, both from the XML and in the table of fixed rows. All fields are
// ints, so reordering them would still compile and would put values in the wrong places. The
// defaulted comparison covers all eight fields.
struct Row {
    int id, x, y, width, height, xoffset, yoffset, xadvance;
    bool operator==(const Row&) const = default;
};

// A missing or empty attribute is recorded as a failure, but reading goes on with 0, which is what
// atoi gives for empty text. EXPECT is needed here because gtest's ASSERT macros work only in
// functions that return void.
int intAttribute(const velmora::native::xml::XML& element, const char* name) {
    const std::string text = element.attribute(name);
    EXPECT_FALSE(text.empty()) << name;
    return std::atoi(text.c_str());
}

// The description's font element and its rows by id; a repeated id fails.
struct Description {
    std::shared_ptr<velmora::native::xml::XML> root;
    std::map<int, Row> rows;
};

Description readDescription() {
    Description d{velmora::native::xml::XML::parse(MiniBitmapFont::XML_TEXT), {}};
    const auto chars = d.root->children("chars", "").children("char", "");
    for (std::size_t i = 0; i < chars.length(); ++i) {
        const auto& c = *chars.at(i);
        const Row row{intAttribute(c, "id"),      intAttribute(c, "x"),
                      intAttribute(c, "y"),       intAttribute(c, "width"),
                      intAttribute(c, "height"),  intAttribute(c, "xoffset"),
                      intAttribute(c, "yoffset"), intAttribute(c, "xadvance")};
        // When an id repeats, emplace keeps the first row and returns false, so the failure is
        // recorded and the later row is dropped.
        EXPECT_TRUE(d.rows.emplace(row.id, row).second) << "id " << row.id << " repeated";
    }
    return d;
}

TEST(MiniBitmapFontTest, DescriptionHoldsTheFontValuesAndTheCharacterSet) {
    const Description d = readDescription();
    EXPECT_EQ(d.root->localName(), "font");
    struct Case {
        const char* element;
        const char* attribute;
        const char* value;
    };
    const Case cases[] = {
        {"info", "face", "mini"}, {"info", "size", "8"},       {"info", "bold", "0"},
        {"info", "italic", "0"},  {"info", "smooth", "0"},     {"common", "lineHeight", "8"},
        {"common", "base", "7"},  {"common", "scaleW", "128"}, {"common", "scaleH", "64"},
        {"common", "pages", "1"}, {"common", "packed", "0"},   {"chars", "count", "191"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute);
        const auto elements = d.root->children(c.element, "");
        // This must stop the test on a mismatch, since the next line reads element 0.
        ASSERT_EQ(elements.length(), 1u);
        EXPECT_EQ(elements.at(0)->attribute(c.attribute), c.value);
    }
    EXPECT_EQ(d.root->children("kernings", "").length(), 0u);

    // The euro sign is one code, and the two loops below add 95 each (32 to 126 and 161 to 255),
    // which makes 191. Comparing whole sets finds missing ids as well as extra ones, and ties the
    // rows themselves to the declared count.
    std::set<int> expected{8364};
    for (int id = 32; id <= 126; ++id)
        expected.insert(id);
    for (int id = 161; id <= 255; ++id)
        expected.insert(id);
    std::set<int> ids;
    for (const auto& [id, row] : d.rows)
        ids.insert(id);
    EXPECT_EQ(ids, expected);  // 191 codes: no tab, no no-break space
}

TEST(MiniBitmapFontTest, FixedRowsStandExactly) {
    const Row fixedRows[] = {
        {195, 1, 1, 5, 9, 0, -2, 6},  {206, 113, 1, 3, 8, -1, -1, 2}, {106, 13, 19, 2, 7, 0, 2, 3},
        {124, 28, 19, 1, 7, 1, 1, 4}, {103, 54, 19, 4, 6, 0, 3, 5},   {8364, 65, 27, 6, 5, 0, 2, 7},
        {65, 72, 27, 5, 5, 0, 2, 6},  {74, 73, 39, 4, 5, 0, 2, 5},    {33, 37, 45, 1, 5, 1, 2, 3},
        {109, 43, 45, 7, 4, 0, 3, 8}, {97, 67, 45, 4, 4, 0, 3, 5},    {46, 97, 51, 1, 1, 0, 6, 2},
        {32, 6, 56, 0, 0, 0, 127, 3},
    };
    const Description d = readDescription();
    for (const Row& row : fixedRows) {
        SCOPED_TRACE(row.id);
        // The lookup below throws for an absent id, so a missing row has to end the test here.
        ASSERT_TRUE(d.rows.count(row.id));
        EXPECT_EQ(d.rows.at(row.id), row);
    }
}

TEST(MiniBitmapFontTest, RowsKeepTheMetricBounds) {
    // The vertical bar and I with circumflex advance other than by their
    // width, as their fixed rows say; every other glyph advances by its
    // x offset and width plus one blank column.
    const std::set<int> ownAdvance{124, 206};
    // Binding to a member of the returned temporary keeps the whole description alive for the
    // length of the loop.
    for (const auto& [id, r] : readDescription().rows) {
        SCOPED_TRACE(id);
        if (id == 32) continue;  // the space: no pixels, checked with the fixed rows
        EXPECT_TRUE(r.width >= 1 && r.width <= 9 && r.height >= 1 && r.height <= 9);
        EXPECT_TRUE(r.xoffset >= -1 && r.xoffset <= 1);
        EXPECT_TRUE(r.yoffset >= -2 && r.yoffset <= 7);
        EXPECT_TRUE(r.xadvance >= 2 && r.xadvance <= 10);
        if (!ownAdvance.count(id)) {
            EXPECT_EQ(r.xadvance, r.xoffset + r.width + 1);
        }
        // Right and bottom edges are exclusive, so a glyph may end exactly at the bitmap's width
        // or height.
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= MiniBitmapFont::BITMAP_WIDTH &&
                    r.y + r.height <= MiniBitmapFont::BITMAP_HEIGHT);
    }
}

TEST(MiniBitmapFontTest, BitmapHoldsWhiteGlyphsInsideDisjointRectangles) {
    const auto rows = readDescription().rows;
    const auto bitmap = MiniBitmapFont::getBitmapData();
    // The loops below use 128 and 64 as literals, so another size must end the test before any
    // pixel is read.
    ASSERT_EQ(bitmap->width(), 128);
    ASSERT_EQ(bitmap->height(), 64);

    // Each pixel's owner: the one glyph whose rectangle holds it, -1 for none.
    std::vector<int> owner(128 * 64, -1);
    for (const auto& [id, r] : rows) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                // Pixels are indexed row by row: (72, 27), the corner of glyph 65, is cell 27 *
                // 128 + 72 = 3528. The reference lets the line after the check claim the cell; on
                // an overlap the later id takes it over.
                int& cell = owner[y * 128 + x];
                EXPECT_EQ(cell, -1)
                    << "glyphs " << cell << " and " << id << " overlap at " << x << ", " << y;
                cell = id;
            }
        }
    }
    std::set<int> inked;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const std::uint32_t pixel = bitmap->getPixel32(x, y);
            if (pixel == 0) continue;
            EXPECT_EQ(pixel, 0xFFFFFFFFu) << "at " << x << ", " << y;
            EXPECT_NE(owner[y * 128 + x], -1) << "ink outside every glyph at " << x << ", " << y;
            if (y == 0) ADD_FAILURE() << "ink on the top row at " << x;
            inked.insert(owner[y * 128 + x]);
        }
    }
    for (const auto& [id, r] : rows) {
        // The space has a rectangle of no size, so it can own no ink.
        if (id != 32) {
            EXPECT_TRUE(inked.count(id)) << "glyph " << id << " has no pixel";
        }
    }
}

TEST(MiniBitmapFontTest, StreamIsOneZlibStreamOfTheBitmapsBytes) {
    ASSERT_FALSE(MiniBitmapFont::BITMAP_DATA.empty());
    EXPECT_EQ(MiniBitmapFont::BITMAP_DATA[0] >> 16, 0x78DAu);  // zlib, best compression
    auto bytes = std::make_shared<velmora::native::utils::ByteArray>();
    // Each number stands for four bytes of the stream. Inflating replaces the compressed bytes in
    // the same array, so the length checked afterwards is that of the pixels: 128 * 64 * 4 =
    // 32768.
    for (const std::uint32_t n : MiniBitmapFont::BITMAP_DATA)
        bytes->writeUnsignedInt(n);
    bytes->uncompress();
    EXPECT_EQ(bytes->length(), 32768u);
}

// A zlib stream of one stored (uncompressed) block holding `data`, padded with
// zeros to whole numbers, as the number table keeps it.
std::vector<std::uint32_t> storedStream(const std::vector<std::uint8_t>& data) {
    // Two bytes of zlib header, then the block byte: its lowest bit marks the last block, and the
    // type bits of 0 mean stored.
    std::vector<std::uint8_t> s{0x78, 0x01, 0x01};
    // A stored block gives its length in 16 bits, so `data` may hold at most 65535 bytes; the
    // largest used here is 32772.
    const auto n = static_cast<std::uint16_t>(data.size());
    // The length goes low byte first, followed by its complement: 32772 is 0x8004, written as 04
    // 80 FB 7F.
    s.insert(s.end(),
             {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)});
    s.insert(s.end(), data.begin(), data.end());
    // This is the Adler-32 checksum of the uncompressed data. For four bytes of 0xFF, a runs 256,
    // 511, 766, 1021 and b runs 256, 767, 1533, 2554, giving 0x09FA03FD.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    // Unlike the block length, the checksum is stored high byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(std::uint8_t(adler >> shift));
    // Four data bytes make 3 + 4 + 4 + 4 = 15, so one zero is added. The packing loop reads four
    // bytes at a time and relies on this.
    while (s.size() % 4)
        s.push_back(0);
    std::vector<std::uint32_t> numbers;
    for (std::size_t i = 0; i < s.size(); i += 4) {
        numbers.push_back(std::uint32_t(s[i]) << 24 | std::uint32_t(s[i + 1]) << 16 |
                          std::uint32_t(s[i + 2]) << 8 | s[i + 3]);
    }
    return numbers;
}

TEST(MiniBitmapFontTest, DecodingRefusesAnyStreamThatIsNotOneBitmap) {
    const std::vector<std::uint32_t> real(MiniBitmapFont::BITMAP_DATA.begin(),
                                          MiniBitmapFont::BITMAP_DATA.end());
    std::vector<std::uint32_t> damaged = real;
    // Flipping one byte in the middle keeps the stream's length, so this case differs from the
    // truncated ones.
    damaged[damaged.size() / 2] ^= 0x00FF0000u;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> numbers;
        const char* says;
    };
    const Case cases[] = {
        {"no numbers", {}, "truncated"},
        {"first half", {real.begin(), real.begin() + real.size() / 2}, "truncated"},
        {"damaged", damaged, "damaged"},
        {"4 bytes", storedStream(std::vector<std::uint8_t>(4, 0xFF)), "inflates to 4 bytes"},
        {"one pixel short", storedStream(std::vector<std::uint8_t>(32764)),
         "inflates to 32764 bytes"},
        {"one pixel over", storedStream(std::vector<std::uint8_t>(32772)),
         "inflates to 32772 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MiniBitmapFont::decodeBitmap(c.numbers);
            // Reached only when decoding did not throw, so a stream that is accepted by mistake
            // fails the case.
            ADD_FAILURE() << "decoded";
        } catch (const velmora::native::IOError& e) {
            EXPECT_EQ(e.errorID(), 2058);
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
    }

    // Any stream of exactly one bitmap's bytes decodes, compressed or not.
    std::vector<std::uint8_t> pixels(32768, 0);
    // Pixel (1, 1) is number 1 * 128 + 1 = 129, at four bytes each. Its neighbours are checked
    // below as well, so a shift by a pixel would show.
    for (std::size_t i = 4 * 129; i < 4 * 130; ++i)
        pixels[i] = 0xFF;  // pixel (1, 1)
    const auto bitmap = MiniBitmapFont::decodeBitmap(storedStream(pixels));
    EXPECT_EQ(bitmap->getPixel32(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap->getPixel32(0, 0), 0u);
    EXPECT_EQ(bitmap->getPixel32(2, 1), 0u);
}

TEST(MiniBitmapFontTest, StatsLinesFitTheirFieldOnOneLine) {
    // The statistics display's text field is 48 units wide and shows the font
    // at its own size: a line breaks where a glyph's right edge passes 48.
    const auto rows = readDescription().rows;
    for (const char* line : {"FPS: 99.9", "MEM: 999.9", "DRW: 9999"}) {
        SCOPED_TRACE(line);
        int pen = 0;
        for (const char* c = line; *c; ++c) {
            ASSERT_TRUE(rows.count(*c)) << *c;
            const Row& r = rows.at(*c);
            // The glyph's right edge counts, not the pen after it: an "A" (5 wide, advance 6) at
            // pen 43 ends at 48 and fits, though the pen moves on to 49.
            EXPECT_LE(pen + r.xoffset + r.width, 48) << "at " << *c;
            pen += r.xadvance;
        }
    }
}

// Writes the bitmap, 8 times enlarged, as /tmp/mini_font_atlas.png for a
// person to look at. Run with --gtest_also_run_disabled_tests.
TEST(MiniBitmapFontTest, DISABLED_WritesAnEnlargedAtlasToLookAt) {
    constexpr int SCALE = 8;
    const auto glyphs = MiniBitmapFont::getBitmapData();
    BitmapData enlarged(128 * SCALE, 64 * SCALE, true, 0);
    for (int y = 0; y < 64 * SCALE; ++y) {
        for (int x = 0; x < 128 * SCALE; ++x) {
            // Integer division maps each 8 by 8 block to one atlas pixel, so (15, 8) shows pixel
            // (1, 1). Blocks without ink alternate between two greys, which keeps single pixels
            // countable.
            const bool checker = (x / SCALE + y / SCALE) % 2;
            const std::uint32_t ink = glyphs->getPixel32(x / SCALE, y / SCALE);
            enlarged.setPixel32(x, y, ink ? ink : checker ? 0xFF303030 : 0xFF404040);
        }
    }
    velmora::native::display::ImageEncoder::writePng(enlarged, "/tmp/mini_font_atlas.png");
}

}  // namespace
