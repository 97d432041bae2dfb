/*
 * Runs bitmap fonts from their XML description to placed glyphs and compares metrics, positions,
 * scales, log entries and drawn pixels. Most layout tests go through the fixture's helpers, which
 * build a sprite and read its children back. The counter of layout attempts and the pools of glyph
 * records are static and outlive a single test, so tests compare readings taken before and after a
 * call, or check that nothing is left on loan. Tests that expect log entries install a capture
 * before the call that writes them.
 */
#include "velmora/text/BitmapFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/RaisedError.h"
#include "velmora/display/Image.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Error.h"
#include "velmora/native/Log.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/xml/XML.h"
#include "velmora/text/BitmapChar.h"
#include "velmora/text/CharLocation.h"
#include "velmora/text/MiniBitmapFont.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"

namespace {

using testsupport::raisedBy;
using velmora::display::Image;
using velmora::native::geom::Rectangle;
using velmora::text::BitmapChar;
using velmora::text::BitmapFont;
using velmora::text::CharLocation;
using velmora::text::MiniBitmapFont;
using velmora::textures::Texture;

// A glyph as placed: its code and position in box units, and its scale.
struct Placed {
    int id;
    double x, y;
    // Coordinates are compared exactly, without a tolerance, so expected values must be exact as
    // well; 27 * 7.0 / 8 works because eighths have an exact binary form.
    friend bool operator==(const Placed&, const Placed&) = default;
};

// It stands in the same namespace as the type so that GoogleTest finds it by argument-dependent
// lookup and prints failed placements in readable form. The cast to char suits the ASCII glyphs
// used in these tests.
std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << "'" << static_cast<char>(p.id) << "' (" << p.x << ", " << p.y << ")";
}

class BitmapFontTest : public texturetest::TexturePixels {
protected:
    void SetUp() override {
        TexturePixels::SetUp();
        // The pixel test at the end scans exactly this area, x below 128 and y below 64, so its
        // loops must change together with these numbers.
        start(128, 64);
    }

    // A font on a 64 × 64 texture (scale as given) from the description text.
    std::shared_ptr<BitmapFont> fontOf(const std::string& description, double scale = 1) {
        // Width and height are passed in points, so a scale of 2 asks for 32 × 32 points and the
        // texture stays 64 pixels wide. Texture coordinates of a scaled font are therefore
        // fractions of 32.
        return std::make_shared<BitmapFont>(
            Texture::empty(64 / scale, 64 / scale, true, false, false, scale),
            velmora::native::xml::XML::parse(description));
    }

    // Lays the text out as a sprite and turns each child back into a character code and a
    // position, in child order. Auto-scale is off unless asked for, so a plain call shows the
    // layout at exactly the given size.
    static std::vector<Placed> layout(BitmapFont& font, double width, double height,
                                      const velmora::native::NullableString& text, double fontSize,
                                      const char* hAlign = "left", const char* vAlign = "top",
                                      bool autoScale = false, bool kerning = true) {
        // An image does not tell its character, so it is recognised by the address of its glyph's
        // texture. This needs one texture object per glyph: if two codes shared one, the code
        // visited later would be reported for both. An unknown texture makes at() throw.
        std::map<const Texture*, int> ids;
        const auto allIds = font.getCharIDs();
        for (int id : *allIds)
            ids[font.getChar(id)->texture().get()] = id;
        const auto sprite = font.createSprite(width, height, text, fontSize, 0xFFFFFF, hAlign,
                                              vAlign, autoScale, kerning);
        std::vector<Placed> placed;
        for (int i = 0; i < sprite->numChildren(); ++i) {
            const auto& image = static_cast<const Image&>(*sprite->getChildAt(i));
            placed.push_back({ids.at(image.texture().get()), image.x(), image.y()});
        }
        return placed;
    }

    // With auto-scale on, the first child's scale reveals the size that was chosen: size 7 of a
    // font of size 8 gives 7 / 8. When nothing was placed the result is NaN, which equals no
    // number, so an empty layout cannot pass for a match.
    static double scaleOfFirst(BitmapFont& font, double width, double height,
                               const std::string& text, double fontSize, bool kerning = true) {
        const auto sprite = font.createSprite(width, height, text, fontSize, 0xFFFFFF, "left",
                                              "top", true, kerning);
        return sprite->numChildren() == 0 ? NAN : sprite->getChildAt(0)->scaleX();
    }

    // Whether the text fits whole at the size, auto-scale on: then no other
    // size is tried.
    static bool fitsAt(BitmapFont& font, double width, double height, const std::string& text,
                       double fontSize, bool kerning = true) {
        // The counter is static and keeps rising, so only the difference between two readings says
        // how many layouts this one call took.
        const auto attempts = BitmapFont::layoutAttempts();
        font.createSprite(width, height, text, fontSize, 0xFFFFFF, "left", "top", true, kerning);
        return BitmapFont::layoutAttempts() - attempts == 1;
    }

    // A search over up to 2^53 sizes: the start, the last size, 53 halvings
    // and the size found laid out once more.
    static constexpr std::uint64_t MOST_ATTEMPTS = 56;
};

// --- Description ------------------------------------------------------------------------------

TEST_F(BitmapFontTest, ReadsTheSizeRuleAndTheFontValues) {
    struct Case {
        const char* info;
        double size;
        const char* warning;
    };
    // A size of 0 becomes 16 and a negative one loses its sign, both with a warning that names the
    // face. Leading blanks and a trailing unit are ignored, so " -12px" gives 12. A missing size
    // stays NaN without any warning.
    const Case cases[] = {
        {R"(face="f" size="0")", 16, "[Velmora] Warning: invalid font size in 'f' font."},
        {R"(face="g" size=" -12px")", 12, "[Velmora] Warning: invalid font size in 'g' font."},
        {R"(face="h")", NAN, nullptr},
        {R"(size="9")", 9, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, set up before the font is built because the warning is
        // written during construction. Entries of an earlier case therefore do not count here.
        velmora::native::LogCapture log;
        const auto font = fontOf(std::string("<font><info ") + c.info +
                                 R"(/><common lineHeight="10" base="8"/></font>)");
        // NaN is unequal to itself, so the missing size cannot go through the equality check.
        if (std::isnan(c.size)) {
            EXPECT_TRUE(std::isnan(font->size())) << c.info;
        } else {
            EXPECT_EQ(font->size(), c.size) << c.info;
        }
        EXPECT_EQ(log.entries(),
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.info;
        EXPECT_EQ(font->lineHeight(), 10);
        EXPECT_EQ(font->baseline(), 8);
        EXPECT_EQ(font->offsetX(), 0);
    }
    // Neither an info nor a common element is required: the name is then empty and the line height
    // NaN, and construction still succeeds.
    const auto nameless = fontOf("<f/>");
    EXPECT_EQ(nameless->name(), "");
    EXPECT_TRUE(std::isnan(nameless->lineHeight()));
}

TEST_F(BitmapFontTest, SmoothingFollowsTheSmoothAttribute) {
    EXPECT_EQ(fontOf(R"(<font><info smooth="0"/></font>)")->smoothing(), "none");
    EXPECT_EQ(fontOf(R"(<font><info smooth="1"/></font>)")->smoothing(), "bilinear");
    const auto font = fontOf("<font/>");
    EXPECT_EQ(font->smoothing(), "bilinear");
    font->setSmoothing("trilinear");
    EXPECT_EQ(font->smoothing(), "trilinear");
    EXPECT_EQ(raisedBy([&] { font->setSmoothing("soft"); }),
              "ArgumentError: Invalid smoothing mode: soft");
}

TEST_F(BitmapFontTest, GlyphsAreDividedByTheScaleAndShiftedByTheFrame) {
    // The description is in pixels and every metric is halved at scale 2. The odd advance of 9
    // becomes 4.5, which shows that the division does not round, and the negative offset keeps its
    // sign.
    const auto halved = fontOf(R"(<font><info size="16"/><common lineHeight="20"/><chars>
        <char id="65" x="10" y="4" width="8" height="6" xoffset="2" yoffset="-2" xadvance="9"/>
        </chars></font>)",
                               2);
    EXPECT_EQ(halved->size(), 8);
    EXPECT_EQ(halved->lineHeight(), 10);
    const auto glyph = halved->getChar(65);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->width(), 4);
    EXPECT_EQ(glyph->height(), 3);
    EXPECT_EQ(glyph->xOffset(), 1);
    EXPECT_EQ(glyph->yOffset(), -1);
    EXPECT_EQ(glyph->xAdvance(), 4.5);
    std::vector<double> uv{0, 0};
    glyph->texture()->adjustTexCoords(uv);
    EXPECT_DOUBLE_EQ(uv[0], 5.0 / 32);  // region x 5 of 32 points
    EXPECT_DOUBLE_EQ(uv[1], 2.0 / 32);

    // A font texture framed at (-3, -5) inside a region at (8, 8) of its parent.
    velmora::native::LogCapture log;
    const auto framed = Texture::fromTexture(Texture::empty(64, 64, true, false),
                                             std::make_shared<Rectangle>(8, 8, 32, 32),
                                             std::make_shared<Rectangle>(-3, -5, 40, 40));
    BitmapFont font(framed, velmora::native::xml::XML::parse(R"(<font><chars>
        <char id="66" x="10" y="20" width="4" height="4"/></chars></font>)"));
    uv = {0, 0};
    font.getChar(66)->texture()->adjustTexCoords(uv);
    // Region origin, glyph position and frame origin are added: 8 + 10 - 3 = 15 and 8 + 20 - 5 =
    // 23, each out of the parent's 64. Ignoring the frame would give 18 and 28.
    EXPECT_DOUBLE_EQ(uv[0], (8 + 10 - 3) / 64.0);
    EXPECT_DOUBLE_EQ(uv[1], (8 + 20 - 5) / 64.0);
}

TEST_F(BitmapFontTest, LaterDuplicatesWinAndOrphanKerningsAreDropped) {
    const auto font = fontOf(R"(<font><chars>
        <char id="97" x="0" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        <char id="98" x="5" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        <char id="97" x="10" y="0" width="3" height="4" xadvance="7"/>
        </chars><kernings>
        <kerning first="98" second="97" amount="-2"/>
        <kerning first="97" second="120" amount="-3"/>
        <kerning first="120" second="98" amount="1.5"/>
        </kernings></font>)");
    EXPECT_EQ(font->getChar(97)->xAdvance(), 7);
    // A kerning is kept by its second character and looked up by the first, so the pair 98, 97 is
    // read from glyph 97. A pair whose second character has no glyph has nowhere to go, which is
    // why the one ending in 120 is dropped. Pairs that were never described give 0.
    EXPECT_EQ(font->getChar(97)->getKerning(98), -2);
    EXPECT_EQ(font->getChar(97)->getKerning(99), 0);
    EXPECT_EQ(font->getChar(98)->getKerning(120), 1.5);  // the first need not exist
    EXPECT_EQ(font->getChar(120), nullptr);

    // A vector passed in is appended to and returned, not cleared: three old entries plus two
    // codes make five, with the duplicated 97 counted once. The new codes are compared as a set
    // because their order is not part of the contract tested here.
    auto ids = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{7, 8, 9});
    EXPECT_EQ(font->getCharIDs(ids), ids);
    ASSERT_EQ(ids->size(), 5u);
    EXPECT_EQ(std::vector<std::int32_t>(ids->begin(), ids->begin() + 3),
              (std::vector<std::int32_t>{7, 8, 9}));
    EXPECT_EQ((std::set<std::int32_t>(ids->begin() + 3, ids->end())),
              (std::set<std::int32_t>{97, 98}));

    struct Case {
        velmora::native::NullableString text;
        bool has;
    };
    // Tab, space, CR and LF count as present although this font has no glyph for them, and null or
    // empty text lacks nothing. The last text is "a" followed by é in UTF-8, code 233, for which
    // there is no glyph.
    const Case cases[] = {{"a\tb", true},       {"ab \r\n", true}, {"abc", false},
                          {std::nullopt, true}, {"", true},        {"a\xC3\xA9", false}};
    for (const Case& c : cases)
        EXPECT_EQ(font->hasChars(c.text), c.has) << c.text.value_or("null");
}

TEST_F(BitmapFontTest, RefusesAMissingTextureOrDescription) {
    // Only a call with no arguments at all selects the built-in font; a texture without a
    // description is an error, and so is a description without a texture.
    EXPECT_EQ(raisedBy([] { BitmapFont font(Texture::empty(8, 8, true, false)); }),
              "ArgumentError: fontXml cannot be null!");
    EXPECT_EQ(
        raisedBy([] { BitmapFont font(nullptr, velmora::native::xml::XML::parse("<font/>")); }),
        "ArgumentError: Texture cannot be null");
}

// --- The mini font ----------------------------------------------------------------------------

TEST_F(BitmapFontTest, WithoutArgumentsItIsTheMiniFont) {
    BitmapFont font;
    EXPECT_EQ(font.name(), BitmapFont::MINI);
    EXPECT_EQ(font.size(), 8);
    EXPECT_EQ(font.lineHeight(), 8);
    EXPECT_EQ(font.baseline(), 7);
    EXPECT_EQ(font.smoothing(), "none");
    EXPECT_EQ(font.getCharIDs()->size(), 191u);
    // 8364 is the euro sign, 160 the no-break space and 9 the tab. The failing layout further down
    // relies on the no-break space having no glyph here. The ordinary space has one, with no width
    // but an advance of 3, so it moves the pen without leaving an image.
    EXPECT_TRUE(font.getChar(8364));
    EXPECT_FALSE(font.getChar(160));
    EXPECT_FALSE(font.getChar(9));
    EXPECT_EQ(font.getChar(32)->width(), 0);
    EXPECT_EQ(font.getChar(32)->xAdvance(), 3);
    EXPECT_EQ(MiniBitmapFont::xml(), MiniBitmapFont::xml());
}

TEST_F(BitmapFontTest, MiniTexturesAreSeparateAndSurviveALostContext) {
    // Each call hands out a texture of its own, so a font may dispose its texture without blanking
    // another font's glyphs.
    const auto first = MiniBitmapFont::texture();
    const auto second = MiniBitmapFont::texture();
    ASSERT_NE(first, second);
    EXPECT_EQ(first->width(), 128);
    EXPECT_EQ(first->height(), 64);
    drawTexture(first);
    const auto pixels = frame;
    // Without this check two blank frames would compare equal below and the test would prove
    // nothing.
    EXPECT_NE(pixels, std::vector<std::uint8_t>(pixels.size(), 0));
    drawTexture(second);
    EXPECT_EQ(frame, pixels);

    first->dispose();
    drawTexture(second);
    EXPECT_EQ(frame, pixels);

    // The second texture has to get its pixels back after the loss even though the first one is
    // already disposed. The context must be valid again before anything is drawn, hence the wait
    // and the assertion in between.
    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    drawTexture(second);
    EXPECT_EQ(frame, pixels);
}

TEST_F(BitmapFontTest, ADisposedFontRefusesToDraw) {
    BitmapFont font;
    font.dispose();
    // Disposing twice is allowed. Drawing afterwards raises an error before the batch is touched
    // or a glyph record is borrowed, as the counts at the end show.
    font.dispose();
    velmora::display::QuadBatch batch;
    EXPECT_EQ(raisedBy([&] { font.fillQuadBatch(batch, 100, 20, "a"); }),
              "Error: The font 'mini' cannot draw: its texture was disposed.");
    EXPECT_EQ(raisedBy([&] { font.createSprite(100, 20, "a"); }),
              "Error: The font 'mini' cannot draw: its texture was disposed.");
    EXPECT_EQ(batch.numQuads(), 0);
    EXPECT_EQ(CharLocation::instancesOnLoan(), 0u);
}

// --- Layout -------------------------------------------------------------------------------------

TEST_F(BitmapFontTest, PlacesTheMiniFontsGlyphs) {
    BitmapFont font;
    struct Case {
        const char* what;
        double width, height;
        std::string text;
        double size;
        const char* hAlign;
        const char* vAlign;
        std::vector<Placed> expected;
    };
    // A negative size is a multiple of the font's own size. "Aa" is 6 + 5 = 11 units wide: in a
    // box of 100 the left margin is 44.5, cut to 44. At twice the size the box holds 50 × 10
    // units, the margin is 19.5, cut to 19, and A lands at 19 × 2 = 38. Its y is (1 + 2) × 2 = 6:
    // one unit from centring the line of 8 and two from the glyph's offset.
    const Case cases[] = {
        {"centred", 100, 20, "Aa", -1, "center", "center", {{'A', 44, 8}, {'a', 50, 9}}},
        {"twice the size", 100, 20, "Aa", -2, "center", "center", {{'A', 38, 6}, {'a', 50, 8}}},
        {"broken at the space",
         12,
         20,
         "aa m",
         -1,
         "left",
         "top",
         {{'a', 0, 3}, {'a', 5, 3}, {'m', 0, 11}}},
        {"a glyphless tab after the break",
         14,
         20,
         "a a\tm",
         -1,
         "left",
         "top",
         {{'a', 0, 3}, {'a', 0, 11}, {'m', 5, 11}}},
        {"a word wider than the box",
         12,
         30,
         "mam",
         -1,
         "left",
         "top",
         {{'m', 0, 3}, {'a', 8, 3}, {'m', 0, 11}}},
        {"CR LF ends two lines", 100, 40, "a\r\na", -1, "left", "top", {{'a', 0, 3}, {'a', 0, 19}}},
        {"a final LF adds no line", 100, 40, "a\n", -1, "left", "bottom", {{'a', 0, 35}}},
        {"trailing spaces count right", 100, 20, "a  ", -1, "right", "top", {{'a', 89, 3}}},
        {"trailing spaces count centred", 100, 20, "a  ", -1, "center", "top", {{'a', 44, 3}}},
        {"a centred offset of 3.5 is 3", 12, 8, "a", -1, "center", "top", {{'a', 3, 3}}},
        {"a box lower than a line", 100, 5, "a", -1, "left", "top", {}},
        {"empty text", 100, 20, "", -1, "left", "top", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout(font, c.width, c.height, c.text, c.size, c.hAlign, c.vAlign), c.expected)
            << c.what;
        // Records and line vectors are borrowed from shared pools during a layout. They must be
        // back after every call, also after one that places nothing.
        EXPECT_EQ(CharLocation::instancesOnLoan(), 0u) << c.what;
        EXPECT_EQ(CharLocation::vectorsOnLoan(), 0u) << c.what;
    }
    EXPECT_GT(CharLocation::instancesInPool(), 0u);
    EXPECT_EQ(layout(font, 100, 20, std::nullopt, -1), std::vector<Placed>{});
}

TEST_F(BitmapFontTest, LogsEachMissingCharacterAndKernsAcrossIt) {
    const auto font = fontOf(R"(<font><info size="4"/><common lineHeight="4"/><chars>
        <char id="86" x="0" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        <char id="65" x="5" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        </chars><kernings><kerning first="86" second="65" amount="-2"/></kernings></font>)");
    velmora::native::LogCapture log;
    // Size -2 doubles the font: A starts at (5 - 2) × 2 = 6. The next call has kerning off and
    // gives 5 × 2 = 10.
    EXPECT_EQ(layout(*font, 100, 20, "VA", -2), (std::vector<Placed>{{'V', 0, 0}, {'A', 6, 0}}));
    EXPECT_EQ(layout(*font, 100, 20, "V#A", -2, "left", "top", false, false),
              (std::vector<Placed>{{'V', 0, 0}, {'A', 10, 0}}));
    // The missing character takes no room and does not become the previous character, so A still
    // kerns with V and starts at 5 - 2 = 3.
    EXPECT_EQ(layout(*font, 100, 20, "V#A#", -1), (std::vector<Placed>{{'V', 0, 0}, {'A', 3, 0}}));
    // Each occurrence is logged, not each distinct character: one "#" in the second call and two
    // in the third. 35 is the code of "#".
    EXPECT_EQ(log.entries(), (std::vector<std::string>(3, "[Velmora] Missing character: 35")));
}

// Logging happens in the middle of a layout, and a sink may itself lay out text with the same
// font. The nested call must not overwrite the lines the outer one is still collecting, whether
// its text is longer or shorter.
TEST_F(BitmapFontTest, ALogSinkThatLaysOutTextLeavesTheLayoutAsItWas) {
    const auto font = fontOf(R"(<font><info size="4"/><common lineHeight="4"/><chars>
        <char id="65" x="0" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        <char id="66" x="5" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="2"/>
        </chars></font>)");
    struct Case {
        const char* what;
        // What the sink lays out at each missing character, and how.
        const char* text;
        bool intoBatch;
    };
    const Case cases[] = {
        {"a longer text into a sprite", "BA BA BA BA BA BA BA BA BA BA BA BA", false},
        {"a shorter text into a batch", "B", true},
        {"a text whose own missing character nests again", "#B A#", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const velmora::native::LogCapture restoresTheLog;
        int depth = 0;
        velmora::native::Log::setSink([&](const std::string&) {
            // The third text has missing characters of its own, so laying it out calls the sink
            // again. Stopping at two nested levels keeps this from recursing forever.
            if (depth == 2) return;
            ++depth;
            velmora::display::QuadBatch batch;
            if (c.intoBatch) {
                font->fillQuadBatch(batch, 12, 20, c.text, -1);
            } else {
                font->createSprite(12, 100, c.text, -1);
            }
            --depth;
        });
        // Lines "AB" (A at 10 overflows), "A" (broken at the space) and "BA";
        // the missing characters take no room.
        EXPECT_EQ(
            layout(*font, 12, 20, "AB#A B#A", -1),
            (std::vector<Placed>{{'A', 0, 0}, {'B', 5, 0}, {'A', 0, 4}, {'B', 0, 8}, {'A', 5, 8}}));
        EXPECT_EQ(CharLocation::instancesOnLoan(), 0u);
        EXPECT_EQ(CharLocation::vectorsOnLoan(), 0u);
    }
    // The alignment is the one asked for, though the sink changes its string.
    const velmora::native::LogCapture restoresTheLog;
    std::string hAlign = "left";
    velmora::native::Log::setSink([&](const std::string&) { hAlign = "right"; });
    // The "#" is there only to trigger the sink, which changes the string while this call is still
    // running.
    const auto sprite = font->createSprite(12, 20, "A#", -1, 0xFFFFFF, hAlign, "top", false);
    EXPECT_EQ(sprite->getChildAt(0)->x(), 0);  // right-aligned: 12 - 5
}

TEST_F(BitmapFontTest, AutoScaleShrinksUntilTheTextFits) {
    BitmapFont font;
    // "mm mm" needs two lines above size 7 but the box holds one line up to
    // size 12 only; at 7 it fits on one line (34 units in 240 / 7).
    EXPECT_EQ(scaleOfFirst(font, 30, 12, "mm mm", 12), 7.0 / 8);
    const auto placed = layout(font, 30, 12, "mm mm", 12, "left", "top", true);
    ASSERT_EQ(placed.size(), 4u);
    // Two m, a space and a third m take 8 + 8 + 3 + 8 = 27 units before the last glyph. Both the
    // advance and the glyph's own offset of 3 are scaled by 7 / 8.
    EXPECT_EQ(placed[3], (Placed{'m', 27 * 7.0 / 8, 3 * 7.0 / 8}));
    // Never fitting: nothing at size 3 either.
    EXPECT_EQ(layout(font, 2, 20, "m", 12, "left", "top", true), std::vector<Placed>{});
    // At size 3 the scale is 3 / 8, so a box 2 high holds about 5.3 units, less than the line
    // height of 8.
    EXPECT_EQ(layout(font, 100, 2, "a", 12, "left", "top", true), std::vector<Placed>{});
    // The partial lines of the last size are output.
    EXPECT_EQ(scaleOfFirst(font, 12, 3, "a a", 4), 3.0 / 8);
}

TEST_F(BitmapFontTest, AutoScaleSkipsSizesThatCannotFit) {
    BitmapFont font;
    // Candidate sizes lie whole steps below the start. From 20.5 the first one that fits is 19.5,
    // not 20, while 3.5 fits at once and is kept. Infinity and NaN end with nothing placed.
    struct Case {
        double size;
        double scale;
    };
    // 100 × 20 holds a line up to size 20 (8 units in 160 / 20).
    const Case cases[] = {{1e9, 20.0 / 8}, {1e300, 20.0 / 8}, {INFINITY, NAN},
                          {NAN, NAN},      {20.5, 19.5 / 8},  {3.5, 3.5 / 8}};
    for (const Case& c : cases) {
        const auto attempts = BitmapFont::layoutAttempts();
        const double scale = scaleOfFirst(font, 100, 20, "a b", c.size);
        if (std::isnan(c.scale)) {
            EXPECT_TRUE(std::isnan(scale)) << c.size;
        } else {
            EXPECT_DOUBLE_EQ(scale, c.scale) << c.size;
        }
        // Going down one by one would take about a billion attempts from 1e9 and would never end
        // from 1e300, because 1e300 - 1 is the same double. The limit holds for every start in the
        // table.
        EXPECT_LE(BitmapFont::layoutAttempts() - attempts, MOST_ATTEMPTS) << c.size;
    }
}

TEST_F(BitmapFontTest, AutoScaleFindsTheSizeTheOneByOneStepsFind) {
    BitmapFont mini;
    // V and A kern by -2, so "VA" is 8 units wide, not 10.
    const auto kerned = fontOf(R"(<font><info size="4"/><common lineHeight="5"/><chars>
        <char id="86" x="0" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        <char id="65" x="5" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/>
        <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="3"/>
        </chars><kernings><kerning first="86" second="65" amount="-2"/></kernings></font>)");
    struct Case {
        const char* what;
        // A reference, so both fonts must outlive the table.
        BitmapFont& font;
        double width, height;
        std::string text;
        double size;
        bool kerning;
    };
    const Case cases[] = {
        {"one line, shrinks to 7", mini, 30, 12, "mm mm", 12, true},
        {"a fractional start", mini, 30, 12, "mm mm", 12.5, true},
        {"fits at the start", mini, 200, 40, "hi there", 12, true},
        {"wrapped into several lines", mini, 60, 30, "the quick brown fox jumps over the lazy dog",
         40, true},
        {"one long word", mini, 50, 50, "abcdefghijklmnop", 30, true},
        {"line feeds", mini, 40, 40, "ab\ncd\r\nef\n", 30, true},
        {"never fits", mini, 2, 20, "m", 12, true},
        {"too low for any line", mini, 100, 2, "a", 12, true},
        {"a large start", mini, 300, 200, "lorem ipsum dolor sit amet", 5000, true},
        {"kerned", *kerned, 20, 10, "VAVA VA AV", 16, true},
        {"kerning off", *kerned, 20, 10, "VAVA VA AV", 16, false},
        {"kerned, one line", *kerned, 30, 30, "VAVAVAVA", 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The steps of the loop that tries one size after the other.
        double expected = c.size;
        // This slow loop is the reference the faster search is measured against. It gives up at 3,
        // or just below for a fractional start: 3.5 would step to 2.5.
        while (expected > 3 && !fitsAt(c.font, c.width, c.height, c.text, expected, c.kerning))
            expected -= 1;
        const auto autoScaled = [&](double size) {
            return layout(c.font, c.width, c.height, c.text, size, "center", "bottom", true,
                          c.kerning);
        };
        const auto placed = autoScaled(c.size);
        EXPECT_EQ(placed, autoScaled(expected));
        // Two empty layouts would compare equal above. If the loop stopped above 3, the text fits
        // there, so something must have been placed.
        EXPECT_FALSE(placed.empty() && expected > 3);
        const double scale = scaleOfFirst(c.font, c.width, c.height, c.text, c.size, c.kerning);
        if (!placed.empty()) {
            EXPECT_DOUBLE_EQ(scale, expected / c.font.size());
        }
    }
}

TEST_F(BitmapFontTest, AutoScaleEndsSoonWithHostileSizes) {
    // One glyph: four of them are 3 × 12 + 10 = 46 units wide; with the
    // kerning -4 of the second font, 3 × 8 + 10 = 34.
    const auto description = [](const char* size, const char* lineHeight, const char* kerning) {
        return std::string(R"(<font><info size=")") + size + R"("/><common lineHeight=")" +
               lineHeight + R"("/><chars>
            <char id="65" x="0" y="0" width="10" height="12" xoffset="0" yoffset="0" xadvance="12"/>
            </chars><kernings><kerning first="65" second="65" amount=")" +
               kerning + R"("/></kernings></font>)";
    };
    velmora::native::LogCapture log;  // the size rule's warning
    const auto plain = fontOf(description("16", "20", "0"));
    // A box height divided by these line heights is infinite, or minus infinity for -0; 1e-320 is
    // so small that the quotient overflows. The width alone then decides the size, which is why
    // all three cases expect the same result.
    const auto flat = fontOf(description("16", "0", "-4"));
    const auto negativeZero = fontOf(description("16", "-0", "-4"));
    const auto tiny = fontOf(description("16", "1e-320", "-4"));
    // The sign is dropped as for any negative size, which leaves 2147483649, more than a signed
    // 32-bit integer can hold. The case using this font starts at size -1, that is at this very
    // number.
    const auto huge = fontOf(description("-2147483649", "20", "0"));
    const auto mini = std::make_shared<BitmapFont>();
    struct Case {
        const char* what;
        std::shared_ptr<BitmapFont> font;
        double width, height;
        std::string text;
        double size;
        double found;  // worked out from the widths above
    };
    const double box = 2147483647;
    const Case cases[] = {
        // 46 <= box / (s / 16) up to s = 746950833.74
        {"a huge box and size", plain, box, box, "AAAA", 1e9, 746950833},
        // 34 <= box / (s / 16) up to s = 1010580539.76
        {"line height 0", flat, box, box, "AAAA", 1e10, 1010580539},
        {"line height -0", negativeZero, box, box, "AAAA", 1e10, 1010580539},
        {"line height 1e-320", tiny, box, box, "AAAA", 1e10, 1010580539},
        // 46 <= 30 / (s / 2147483649) up to s = 1400532814.57
        {"a font of size 2147483649", huge, 30, 20, "AAAA", -1, 1400532814},
        // 199 × 8 + 7 = 1599 <= 1e7 / (s / 8) up to s = 50031.27
        {"the mini font in a large box", mini, 1e7, 1e7, std::string(200, 'm'), 1e12, 50031},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t records = CharLocation::instancesInPool();
        const std::size_t vectors = CharLocation::vectorsInPool();
        const auto attempts = BitmapFont::layoutAttempts();
        velmora::display::QuadBatch batch;
        c.font->fillQuadBatch(batch, c.width, c.height, c.text, c.size, 0xFFFFFF, "left", "top");
        EXPECT_LE(BitmapFont::layoutAttempts() - attempts, MOST_ATTEMPTS);
        // Every glyph of the text must have been placed, so a search that settled on a size
        // cutting the text short would fail here.
        EXPECT_EQ(batch.numQuads(), static_cast<int>(c.text.size()));
        // Every attempt reused the records and lines of the one before.
        EXPECT_LE(CharLocation::instancesInPool(), records + c.text.size());
        EXPECT_LE(CharLocation::vectorsInPool(), vectors + 2);
        EXPECT_EQ(CharLocation::instancesOnLoan(), 0u);

        EXPECT_DOUBLE_EQ(scaleOfFirst(*c.font, c.width, c.height, c.text, c.size),
                         c.found / c.font->size());
        // Confirms the worked-out limit from both sides: the size found is laid out just once,
        // while the next larger one sends the search on to other sizes.
        EXPECT_TRUE(fitsAt(*c.font, c.width, c.height, c.text, c.found));
        EXPECT_FALSE(fitsAt(*c.font, c.width, c.height, c.text, c.found + 1));
    }
}

TEST_F(BitmapFontTest, WhereFittingFlipsBackTheSearchKeepsASizeThatFits) {
    // A, B and Y are 3 wide and advance 4; a space takes no room and pulls
    // an X after it 6 to the left; an X alone is 12 wide. "A B Y X" in a box
    // 12 wide, at 12 / size × 12 units:
    // size 14 (10.3 units): "A B" and "Y X" (X at -2, 10 wide); fits.
    // size 13 (11.1 units): "A B Y" and then X alone, 12 wide; does not fit.
    // size 12 (12 units): "A B Y" and X alone; fits, and so do smaller sizes.
    const auto font = fontOf(R"(<font><info size="12"/><common lineHeight="1"/><chars>
        <char id="65" x="0" y="0" width="3" height="3" xoffset="0" yoffset="0" xadvance="4"/>
        <char id="66" x="4" y="0" width="3" height="3" xoffset="0" yoffset="0" xadvance="4"/>
        <char id="89" x="8" y="0" width="3" height="3" xoffset="0" yoffset="0" xadvance="4"/>
        <char id="88" x="0" y="4" width="12" height="3" xoffset="0" yoffset="0" xadvance="12"/>
        <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="0"/>
        </chars><kernings><kerning first="32" second="88" amount="-6"/></kernings></font>)");
    // Pins down that fitting is not monotonic before the search is tried on it. At 15 the box is
    // 9.6 units wide, so X, which would end at 10 behind Y, moves to a line of its own, where its
    // 12 units do not fit either.
    EXPECT_FALSE(fitsAt(*font, 12, 100, "A B Y X", 15));
    EXPECT_TRUE(fitsAt(*font, 12, 100, "A B Y X", 14));
    EXPECT_FALSE(fitsAt(*font, 12, 100, "A B Y X", 13));
    EXPECT_TRUE(fitsAt(*font, 12, 100, "A B Y X", 12));
    // From 16 the steps one by one stop at 14; halving between 16 and 3
    // meets 10 (fits), 13 (does not) and 12 (fits) and keeps 12.
    EXPECT_EQ(layout(*font, 12, 100, "A B Y X", 16, "left", "top", true),
              (std::vector<Placed>{{'A', 0, 0}, {'B', 4, 0}, {'Y', 8, 0}, {'X', 0, 1}}));
}

TEST_F(BitmapFontTest, AFailedLayoutReachesTheCallerAndLeavesThePoolsAsTheyWere) {
    BitmapFont font;
    // A record another layout keeps on loan stays so.
    const auto kept = CharLocation::instanceFromPool(font.getChar('a'));
    ASSERT_TRUE(kept->glyph);
    // Read after the loan above, so these are the numbers that a failed layout has to restore.
    const std::size_t records = CharLocation::instancesInPool();
    const std::size_t vectors = CharLocation::vectorsInPool();
    // Out of memory at the glyph that is missing (at the very end).
    const velmora::native::LogCapture restoresTheLog;
    // The exception leaves through the logging call, from the middle of a layout, and has to pass
    // through to the caller unchanged.
    velmora::native::Log::setSink([](const std::string& entry) {
        if (entry.starts_with("[Velmora] Missing character")) throw std::bad_alloc();
    });
    // More records than the pool holds, on more lines than fit at size 40.
    std::string text;
    // Each round adds five characters, so a quarter of the pool's count is already enough to empty
    // it. The 300 extra words make the text too long for the first size: at 40 the box is 200 ×
    // 200 units, which is 25 lines of 8 words.
    for (std::size_t i = 0; i < records / 4 + 300; ++i)
        text += "aaaa ";
    // The no-break space has no glyph in this font. As the last character it is reached only by an
    // attempt in which all the text before it has been laid out.
    text += "\u00A0";
    velmora::display::QuadBatch batch;
    const auto attempts = BitmapFont::layoutAttempts();
    EXPECT_THROW(font.fillQuadBatch(batch, 1000, 1000, text, 40), std::bad_alloc);
    // Shows that the failure came in a later attempt, after the first had ended for lack of room,
    // so records had already been reused between attempts.
    EXPECT_GT(BitmapFont::layoutAttempts() - attempts, 1u);
    EXPECT_THROW(font.createSprite(1000, 1000, text, 40), std::bad_alloc);

    EXPECT_EQ(batch.numQuads(), 0);
    EXPECT_EQ(CharLocation::instancesOnLoan(), 1u);
    EXPECT_EQ(CharLocation::vectorsOnLoan(), 0u);
    // Records created because the pool ran out must be gone again, and the pool may not shrink
    // either. The one still on loan is the record taken at the start, and it keeps its glyph.
    EXPECT_EQ(CharLocation::instancesInPool(), records);
    EXPECT_EQ(CharLocation::vectorsInPool(), vectors);
    EXPECT_EQ(kept->glyph, font.getChar('a'));
    CharLocation::rechargePool();

    // And the next layout works.
    font.fillQuadBatch(batch, 100, 20, "a a", -1);
    EXPECT_EQ(batch.numQuads(), 2);
}

TEST_F(BitmapFontTest, FillsABatchThroughOneImage) {
    BitmapFont font;
    velmora::display::QuadBatch batch;
    font.fillQuadBatch(batch, 100, 20, "a a", -1, 0xFF0000, "left", "top", false);
    EXPECT_EQ(batch.numQuads(), 2);  // the space has no quad
    // Filling adds to what the batch already holds. Blanks and empty text add no quads, so the
    // count stays at 2.
    font.fillQuadBatch(batch, 100, 20, "  ", -1);
    font.fillQuadBatch(batch, 100, 20, "");
    EXPECT_EQ(batch.numQuads(), 2);
    EXPECT_EQ(CharLocation::instancesOnLoan(), 0u);
    EXPECT_EQ(CharLocation::vectorsOnLoan(), 0u);

    // Drawn at twice the size in red: "a" is 8 × 8 pixels at (0, 6).
    velmora::display::QuadBatch big;
    // The glyph is 4 units square, 3 units below the top of the line. Doubled, it covers x from 0
    // to 8 and y from 6 to 14, the bounds checked in the loop.
    font.fillQuadBatch(big, 100, 40, "a", -2, 0xFF0000, "left", "top", false);
    drawRaw(big);
    int red = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const auto c = at(x, y);
            // Transparent pixels are skipped, inside the glyph's square as well, since the letter
            // does not fill it. The rest must lie within the square and have no green, which shows
            // that the white glyph took the colour.
            if (c.a == 0) continue;
            EXPECT_TRUE(x < 8 && y >= 6 && y < 14) << x << ", " << y;
            EXPECT_EQ(c.g, 0);
            red += c.r > 0;
        }
    }
    // A blank frame would pass every check in the loop, so at least one red pixel is required.
    EXPECT_GT(red, 0);
}

}  // namespace
