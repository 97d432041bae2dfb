// Text fields in real fonts, drawn into bitmaps. Positions are compared with
// the box of the drawn ink, with the tolerance stated at each check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>

#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/PixelTestSupport.h"
#include "velmora/native/filters/BlurFilter.h"
#include "velmora/native/filters/DropShadowFilter.h"
#include "velmora/native/filters/GlowFilter.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/text/FixedMetricsTextEngine.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFieldAutoSize.h"
#include "velmora/native/text/TextFormatAlign.h"

namespace {

using velmora::native::display::BitmapData;
using velmora::native::text::TextField;
using velmora::native::text::TextFormat;

std::shared_ptr<TextField> field(const std::string& text, double size = 14,
                                 const char* align = "left", bool bold = false) {
    auto f = std::make_shared<TextField>();
    TextFormat format("Verdana", size, 0x000000, bold);
    format.setAlign(align);
    f->setDefaultTextFormat(format);
    f->setText(text);
    return f;
}

// The field drawn into a transparent bitmap 40 pixels larger each way,
// placed at (20, 20).
std::shared_ptr<BitmapData> drawn(const std::shared_ptr<TextField>& f) {
    auto bitmap = std::make_shared<BitmapData>(static_cast<int>(f->width()) + 40,
                                               static_cast<int>(f->height()) + 40, true, 0);
    bitmap->draw(f, std::make_shared<velmora::native::geom::Matrix>(1, 0, 0, 1, 20, 20));
    return bitmap;
}

TEST(TextFieldRenderingTest, TheInkLiesWithinTheReportedTextSize) {
    for (const double size : {9.0, 14.0, 24.0, 40.0}) {
        SCOPED_TRACE(size);
        auto f = field("Hello, Wjq gy! 0123", size);
        f->setAutoSize(velmora::native::text::TextFieldAutoSize::LEFT);
        const pixels::Box ink = pixels::inkBox(*drawn(f));
        ASSERT_FALSE(ink.empty());
        // The text begins 2 pixels inside the field, at (22, 22); +-1 pixel.
        EXPECT_GE(ink.left, 22 - 1);
        EXPECT_GE(ink.top, 22 - 1);
        EXPECT_LE(ink.right, 22 + f->textWidth() + 1);
        EXPECT_LE(ink.bottom, 22 + f->textHeight() + 1);
        // And it fills most of it: the measure is not loose.
        EXPECT_GT(ink.right - ink.left, 0.9 * f->textWidth());
        EXPECT_GT(ink.bottom - ink.top, 0.6 * f->textHeight());
    }
}

TEST(TextFieldRenderingTest, MeasuresAreStableAndFollowTheRules) {
    auto a = field("The same words", 14);
    auto b = field("The same words", 14);
    EXPECT_EQ(a->textWidth(), b->textWidth());
    EXPECT_EQ(a->textHeight(), b->textHeight());
    // The height does not change with the letters; spaces count in the width.
    EXPECT_EQ(field("xxx", 14)->textHeight(), field("Hjg", 14)->textHeight());
    EXPECT_GT(field("ab  ", 14)->textWidth(), field("ab", 14)->textWidth());
    // Two lines are twice as high as one; bold is wider than regular.
    EXPECT_EQ(field("a\nb", 14)->textHeight(), 2 * field("a", 14)->textHeight());
    EXPECT_GT(field("Wide words", 14, "left", true)->textWidth(),
              field("Wide words", 14)->textWidth());
    // Sizes scale the measure.
    EXPECT_NEAR(field("Scaled", 28)->textWidth(), 2 * field("Scaled", 14)->textWidth(), 0.5);
    EXPECT_EQ(field("", 14)->textWidth(), 0.0);
    EXPECT_EQ(field("", 14)->textHeight(), 0.0);
}

TEST(TextFieldRenderingTest, AlignmentMovesTheInk) {
    struct Case {
        const char* align;
        double expectedCentre;  // of the ink, in bitmap columns
    };
    // A 200-pixel field at x 20: the text's room runs from 22 to 218.
    for (const char* align : {"left", "center", "right"}) {
        SCOPED_TRACE(align);
        auto f = field("abc", 14, align);
        f->setWidth(200);
        f->setHeight(30);
        const pixels::Box ink = pixels::inkBox(*drawn(f));
        const double width = f->textWidth();
        const double left = std::string(align) == "left"     ? 22
                            : std::string(align) == "center" ? 120 - width / 2
                                                             : 218 - width;
        EXPECT_NEAR(ink.left, left, 2);
        EXPECT_NEAR(ink.right, left + width, 2);
    }
}

TEST(TextFieldRenderingTest, WordWrapBreaksAtTheWidth) {
    const std::string words = "several words that cannot fit on one short line";
    auto wrapped = field(words);
    wrapped->setWidth(100);
    wrapped->setWordWrap(true);
    auto single = field(words);
    single->setWidth(100);
    EXPECT_LE(wrapped->textWidth(), 96.0);
    EXPECT_GE(wrapped->textHeight(), 3 * single->textHeight());
    EXPECT_GT(single->textWidth(), 96.0);
    // The ink stays inside the field.
    const pixels::Box ink = pixels::inkBox(*drawn(wrapped));
    EXPECT_LE(ink.right, 20 + 100);
    // A word longer than the line is cut.
    auto word = field(std::string(60, 'm'));
    word->setWordWrap(true);
    word->setWidth(100);
    EXPECT_LE(word->textWidth(), 96.0);
    EXPECT_GT(word->textHeight(), word->textHeight() / 2);
}

TEST(TextFieldRenderingTest, EmbeddedFontsGiveEmptyText) {
    auto f = field("Nothing to see");
    f->setEmbedFonts(true);
    EXPECT_EQ(f->textWidth(), 0.0);
    EXPECT_EQ(f->textHeight(), 0.0);
    EXPECT_TRUE(pixels::inkBox(*drawn(f)).empty());
    f->setEmbedFonts(false);
    EXPECT_GT(f->textWidth(), 0.0);
}

TEST(TextFieldRenderingTest, TheTestEngineGivesItsExactNumbersAndDrawsNothing) {
    velmora::native::text::TextEngine::use(
        std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    auto f = field("abcd", 12);
    EXPECT_EQ(f->textWidth(), 24.0);
    EXPECT_EQ(f->textHeight(), 15.0);
    EXPECT_TRUE(pixels::inkBox(*drawn(f)).empty());
    velmora::native::text::TextEngine::use(nullptr);  // the real engine again, laid out anew
    EXPECT_NE(f->textWidth(), 24.0);
}

TEST(TextFieldRenderingTest, HtmlTextRendersItsColours) {
    auto f = field("");
    f->setHtmlText("<font color=\"#FF0000\">RRRR</font> <font color=\"#0000FF\">BBBB</font>");
    EXPECT_EQ(f->text(), "RRRR BBBB");
    f->setWidth(200);
    const auto bitmap = drawn(f);
    int reds = 0, blues = 0;
    for (int y = 0; y < bitmap->height(); ++y) {
        for (int x = 0; x < bitmap->width(); ++x) {
            const std::uint32_t p = bitmap->getPixel32(x, y);
            if (pixels::alpha(p) < 128) continue;
            if (pixels::red(p) > 200 && pixels::blue(p) < 50) ++reds;
            if (pixels::blue(p) > 200 && pixels::red(p) < 50) ++blues;
        }
    }
    EXPECT_GT(reds, 20);
    EXPECT_GT(blues, 20);
}

TEST(TextFieldRenderingTest, MarkupOutsideTheSubsetShowsAsText) {
    auto f = field("");
    f->setHtmlText("a < b <blink>x</blink> &bogus; <b");
    EXPECT_EQ(f->text(), "a < b <blink>x</blink> &bogus; <b");
    EXPECT_GT(f->textWidth(), field("a < b")->textWidth());
}

// Filters extend the ink by what their properties give.
TEST(TextFieldRenderingTest, FiltersExtendTheInk) {
    auto plain = field("Mm");
    plain->setWidth(60);
    plain->setHeight(30);
    const pixels::Box base = pixels::inkBox(*drawn(plain));
    struct Case {
        const char* name;
        std::shared_ptr<velmora::native::filters::BitmapFilter> filter;
        int left, top, right, bottom;  // how far the ink grows on each side
    };
    using namespace velmora::native::filters;
    const Case cases[] = {
        // A box of 11 (blur 10): 5 pixels each way.
        {"glow", std::make_shared<GlowFilter>(0xFF0000, 1, 10, 10, 2), 5, 5, 5, 5},
        {"blur", std::make_shared<BlurFilter>(6, 0), 3, 0, 3, 0},
        // A sharp shadow 6 pixels to the right, then 6 down.
        {"shadow right", std::make_shared<DropShadowFilter>(6, 0, 0, 1, 0, 0), 0, 0, 6, 0},
        {"shadow down", std::make_shared<DropShadowFilter>(6, 90, 0, 1, 0, 0), 0, 0, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = field("Mm");
        f->setWidth(60);
        f->setHeight(30);
        f->setFilters({c.filter});
        const pixels::Box ink = pixels::inkBox(*drawn(f));
        // +-1 pixel: the faintest reach of a blur may round to nothing.
        EXPECT_NEAR(base.left - ink.left, c.left, 1);
        EXPECT_NEAR(base.top - ink.top, c.top, 1);
        EXPECT_NEAR(ink.right - base.right, c.right, 1);
        EXPECT_NEAR(ink.bottom - base.bottom, c.bottom, 1);
    }
    // Filters are read by name, and the field keeps copies.
    auto glow = std::make_shared<velmora::native::filters::GlowFilter>(0xFF0000, 1, 10, 12);
    auto f = field("x");
    f->setFilters({glow});
    glow->blurX = 99;
    EXPECT_EQ(f->filters().front()->property("blurX"), 10.0);
    EXPECT_EQ(f->filters().front()->property("blurY"), 12.0);
    EXPECT_EQ(f->filters().front()->property("angle"), std::nullopt);
    EXPECT_THROW(f->setFilters({nullptr}), velmora::native::Error);
    EXPECT_EQ(f->filters().size(), 1u);
}

TEST(TextFieldRenderingTest, EnormousAndBrokenTextIsLaidOutInReasonableTime) {
    struct Case {
        const char* name;
        std::string text;
        bool wrap;
    };
    std::string paragraph;
    while (paragraph.size() < (1u << 20))
        paragraph += "lorem ipsum dolor sit amet ";
    const Case cases[] = {
        {"1 MB of words", paragraph, true},
        {"100,000 letters without a space", std::string(100000, 'w'), true},
        {"invalid UTF-8", "ok \xFF\xFE \xC0\xAF \xED\xA0\x80 end", false},
        {"NUL bytes", std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = field(c.text);
        f->setWidth(300);
        f->setWordWrap(c.wrap);
        // The process's CPU time, not the wall's: a loaded machine may keep
        // the test waiting for a core, which says nothing of the layout.
        const std::clock_t start = std::clock();
        EXPECT_GT(f->textWidth(), 0.0);
        EXPECT_GT(f->textHeight(), 0.0);
        EXPECT_EQ(f->text(), c.text);  // kept as given
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
    }
    // A size that cannot be laid out takes no room.
    auto f = field("abc", NAN);
    EXPECT_EQ(f->textWidth(), 0.0);
}

// At size 1000 a "W" (2025/2048 of the size in DejaVu Sans) is wider than a
// wrapped line's 96 pixels, so each takes a line of its own: n of them are n
// lines, or one line of n advances. Tall and long text measured in 1/1024
// pixel overflows 32 bits past 2,097,151 pixels (about 1,800 lines or 2,100
// letters here).
TEST(TextFieldRenderingTest, TallAndLongTextIsMeasuredInFull) {
    const double advance = 1000 * 2025.0 / 2048;
    const auto measured = [](int letters, bool wrap) {
        auto f = field(std::string(static_cast<std::size_t>(letters), 'W'), 1000);
        f->setWordWrap(wrap);
        return std::pair{f->textWidth(), f->textHeight()};
    };
    const auto [lineWidth, lineHeight] = measured(1, true);
    const auto [wrappedWidth, twoLines] = measured(2, true);
    ASSERT_EQ(lineWidth, advance);
    ASSERT_GT(lineHeight, 1000.0);
    ASSERT_EQ(twoLines, 2 * lineHeight);
    double lastHeight = 0, lastWidth = 0;
    // Only the first 65,536 bytes are laid out: 70,000 letters measure as many.
    for (const int letters : {1, 100, 1000, 1800, 2200, 3000, 10000, 65536, 70000}) {
        SCOPED_TRACE(letters);
        const int laidOut = std::min(letters, 65536);
        const auto [width, height] = measured(letters, true);
        EXPECT_EQ(height, laidOut * lineHeight);
        EXPECT_EQ(width, letters == 1 ? lineWidth : wrappedWidth);
        const auto [unwrappedWidth, unwrappedHeight] = measured(letters, false);
        EXPECT_EQ(unwrappedWidth, laidOut * advance);
        EXPECT_EQ(unwrappedHeight, lineHeight);
        // Never negative, and never less for more text.
        EXPECT_GE(height, lastHeight);
        EXPECT_GE(unwrappedWidth, lastWidth);
        lastHeight = height;
        lastWidth = unwrappedWidth;
    }
    // Words between spaces (a space is wider than the line too): 3000 of
    // them take 300 times the lines of 10.
    const auto spaced = [](int words) {
        std::string text;
        for (int i = 0; i < words; ++i)
            text += "W ";
        auto f = field(text, 1000);
        f->setWordWrap(true);
        return f->textHeight();
    };
    EXPECT_EQ(spaced(3000), 300 * spaced(10));
    // An auto-sized field takes the whole height.
    auto tall = field(std::string(10000, 'W'), 1000);
    tall->setWordWrap(true);
    tall->setAutoSize(velmora::native::text::TextFieldAutoSize::LEFT);
    EXPECT_EQ(tall->height(), 10000 * lineHeight + 4);
}

// A negative leading lifts a line, but the text never measures less than
// its first line: from the first line's top to the lowest bottom.
TEST(TextFieldRenderingTest, ANegativeLeadingNeverMakesTheHeightNegative) {
    const double lineHeight = field("a", 14)->textHeight();
    struct Case {
        double leading;
        double expectedTwoLines;
    };
    const Case cases[] = {{0, 2 * lineHeight},      {3, 2 * lineHeight + 3},
                          {-5, 2 * lineHeight - 5}, {-lineHeight, lineHeight},
                          {-100, lineHeight},       {-1000, lineHeight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leading);
        const auto withLeading = [&](const std::string& text) {
            auto f = field(text, 14);
            TextFormat format;
            format.setLeading(c.leading);
            f->setDefaultTextFormat(format);
            f->setText(text);
            return f->textHeight();
        };
        EXPECT_EQ(withLeading("a"), lineHeight);
        EXPECT_NEAR(withLeading("a\nb"), c.expectedTwoLines, 1.0 / 1024);
        EXPECT_GE(withLeading("a\nb\nc"), withLeading("a\nb"));
    }
}

// The framework renders its text with a host field: 72-pixel letters in a
// box of its width, wrapped, from ~70 KB of markup. In a 100-pixel field one
// "W" (71 pixels) fills a line, so the text is more than 2,097,151 pixels high.
TEST(TextFieldRenderingTest, LargeMarkupAtALargeSizeIsMeasuredAndDrawn) {
    const int lines = 65000;
    const std::string html = "<p align='right'><b>" + std::string(lines, 'W') + "</b></p>";
    auto f = field("", 72);
    f->setWordWrap(true);
    f->setMultiline(true);
    f->setHtmlText(html);
    EXPECT_GT(f->textHeight(), 72.0 * lines);
    EXPECT_LT(f->textWidth(), 2 * 72.0);  // a letter and a hyphen
    // Its last lines are drawn where the measure puts them.
    f->setHeight(f->textHeight() + 4);
    auto bitmap = std::make_shared<BitmapData>(440, 440, true, 0);
    bitmap->draw(
        f, std::make_shared<velmora::native::geom::Matrix>(1, 0, 0, 1, 20, 440 - f->height()));
    const pixels::Box ink = pixels::inkBox(*bitmap);
    EXPECT_FALSE(ink.empty());
    EXPECT_LE(ink.bottom, 440 - 2);
}

// Glyphs are drawn at most 1000 pixels large whatever the matrix: through a
// matrix that would make 40-pixel letters 120,000 pixels large, the text is
// drawn as through the same matrix scaled down to 1000 / 40 = 25.
TEST(TextFieldRenderingTest, TheMatrixCannotMakeGlyphsLargerThanTheLargestSize) {
    struct Case {
        const char* name;
        velmora::native::geom::Matrix matrix, capped;
    };
    using velmora::native::geom::Matrix;
    const Case cases[] = {
        {"scale 3000", Matrix(3000, 0, 0, 3000, 10, 10), Matrix(25, 0, 0, 25, 10, 10)},
        {"scale 1e9", Matrix(1e9, 0, 0, 1e9, 10, 10), Matrix(25, 0, 0, 25, 10, 10)},
        {"turned a quarter, scale 3000", Matrix(0, 3000, -3000, 0, 1190, 10),
         Matrix(0, 25, -25, 0, 1190, 10)},
        {"one way only", Matrix(3000, 0, 0, 25, 10, 10), Matrix(25, 0, 0, 25.0 / 120, 10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = field("W", 40);
        const auto draw = [&](const Matrix& matrix) {
            auto bitmap = std::make_shared<BitmapData>(1200, 1200, true, 0);
            bitmap->draw(f, std::make_shared<Matrix>(matrix));
            return bitmap;
        };
        const auto bitmap = draw(c.matrix);
        const auto expected = draw(c.capped);
        int differing = 0;
        for (int y = 0; y < 1200; ++y) {
            for (int x = 0; x < 1200; ++x)
                differing += bitmap->getPixel32(x, y) != expected->getPixel32(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
    // A 1000-pixel "W": its ink is about as high as the letters' cap height
    // (1493/2048 of the size, 729 pixels), within 2 pixels.
    auto f = field("W", 40);
    auto bitmap = std::make_shared<BitmapData>(1200, 1200, true, 0);
    bitmap->draw(f, std::make_shared<velmora::native::geom::Matrix>(3000, 0, 0, 3000, 10, 10));
    const pixels::Box ink = pixels::inkBox(*bitmap);
    EXPECT_NEAR(ink.bottom - ink.top, 729, 2);
}

// The box of a field as wide and high as a field can be still shows its text.
TEST(TextFieldRenderingTest, AVastFieldDrawsItsText) {
    const pixels::Box small = pixels::inkBox(*drawn(field("abc", 20)));
    ASSERT_FALSE(small.empty());
    for (const double side : {1e7, 2147483647.0}) {
        SCOPED_TRACE(side);
        auto f = field("abc", 20);
        f->setWidth(side);
        f->setHeight(side);
        auto bitmap = std::make_shared<BitmapData>(140, 140, true, 0);
        bitmap->draw(f, std::make_shared<velmora::native::geom::Matrix>(1, 0, 0, 1, 20, 20));
        const pixels::Box ink = pixels::inkBox(*bitmap);
        EXPECT_EQ(ink.left, small.left);
        EXPECT_EQ(ink.top, small.top);
        EXPECT_EQ(ink.right, small.right);
        EXPECT_EQ(ink.bottom, small.bottom);
    }
}

// A line far longer than what Pango's int of 1/1024 pixel holds (2,097,152
// pixels) draws every glyph where it is measured. A space and then "W"s at
// size 1000: in a field 300 pixels wide only the space (2 to 320) lies, so
// nothing is drawn there; and the line's end, laid on column 300, ends its
// ink where a short line's does (+-1 pixel).
TEST(TextFieldRenderingTest, ALineLongerThanPangosUnitsIsDrawnWhereItIsMeasured) {
    const auto line = [](int letters) {
        auto f = field(" " + std::string(static_cast<std::size_t>(letters), 'W'), 1000);
        f->setWordWrap(false);
        f->setHeight(1200);
        return f;
    };
    const auto inkAtTheEnd = [](const std::shared_ptr<TextField>& f) {
        const double end = 2 + f->textWidth();
        f->setWidth(end + 2);
        auto bitmap = std::make_shared<BitmapData>(600, 1200, true, 0);
        bitmap->draw(f, std::make_shared<velmora::native::geom::Matrix>(1, 0, 0, 1, 300 - end, 0));
        return pixels::inkBox(*bitmap);
    };
    const pixels::Box shortEnd = inkAtTheEnd(line(3));
    ASSERT_FALSE(shortEnd.empty());
    for (const int letters : {300, 1000, 3000, 4300, 20000, 60000}) {
        SCOPED_TRACE(letters);
        auto start = line(letters);
        start->setWidth(300);
        auto bitmap = std::make_shared<BitmapData>(300, 1200, true, 0);
        bitmap->draw(start);
        const pixels::Box ink = pixels::inkBox(*bitmap);
        EXPECT_TRUE(ink.empty()) << ink.left << ".." << ink.right;

        const pixels::Box end = inkAtTheEnd(line(letters));
        EXPECT_EQ(end.left, shortEnd.left);
        EXPECT_NEAR(end.right, shortEnd.right, 1);
        EXPECT_EQ(end.top, shortEnd.top);
        EXPECT_EQ(end.bottom, shortEnd.bottom);
    }
}

// A line of several runs (one every 256 characters) draws as its runs drawn
// one by one at their measured places: only a pixel that two neighbouring
// glyphs share (the "W"s stand 0.8 pixels apart at size 12) may differ, by
// the product of their coverages, below 3 of 255.
TEST(TextFieldRenderingTest, ALineOfSeveralRunsDrawsAsItsRunsOneByOne) {
    const auto wide = [](int letters) {
        auto f = field(std::string(static_cast<std::size_t>(letters), 'W'), 12);
        f->setWordWrap(false);
        f->setWidth(4800);
        f->setHeight(20);
        return f;
    };
    auto whole = std::make_shared<BitmapData>(4800, 20, true, 0);
    whole->draw(wide(600));
    auto parts = std::make_shared<BitmapData>(4800, 20, true, 0);
    double x = 0;
    for (const int letters : {256, 256, 88}) {
        auto part = wide(letters);
        parts->draw(part, std::make_shared<velmora::native::geom::Matrix>(1, 0, 0, 1, x, 0));
        x += part->textWidth();
    }
    ASSERT_FALSE(pixels::inkBox(*whole).empty());
    int differing = 0;
    for (int y = 0; y < 20; ++y) {
        for (int px = 0; px < 4800; ++px) {
            const std::uint32_t a = whole->getPixel32(px, y), b = parts->getPixel32(px, y);
            if (std::abs(pixels::alpha(a) - pixels::alpha(b)) > 3 && differing++ < 3)
                ADD_FAILURE() << px << "," << y << ": " << std::hex << a << " against " << b;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
