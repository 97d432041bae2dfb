/*
 * These tests pin down how a text field lays out, draws and rebuilds its content, and what happens
 * when user code interferes halfway. Setters mark the field, and a later redraw, called directly
 * or brought on by measuring, flattening or rendering, turns the text into a glyph batch for a
 * registered bitmap font or into a textured image otherwise. Bitmap fonts come from a registry
 * that needs a current instance, so the fixture starts one and a last test runs without it. The
 * later tests let listeners, a format hook or a context restore re-enter a redraw or drop owners,
 * then check that one content, one border and no leaked object remain.
 */
#include "velmora/text/TextField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Error.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/text/FixedMetricsTextEngine.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextFieldAutoSize.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"

namespace velmora::geom {
// Found by the test macros through the argument's namespace.
void PrintTo(const Rect2D& r, std::ostream* out) {
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace velmora::geom

namespace {

using velmora::display::DisplayObject;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::QuadBatch;
using velmora::native::geom::Rectangle;
using velmora::text::BitmapFont;
using velmora::text::TextField;
using Rect2D = velmora::geom::Rect2D;

// Turns a raised Error into one comparable string, its text followed by " #" and the error ID. An
// empty result means that nothing was raised; an exception of another type passes through and
// fails the test.
std::string raisedBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const velmora::native::Error& e) {
        return e.toString() + " #" + std::to_string(e.errorID());
    }
    return "";
}

// Converts to the plain struct, so that one equality check compares all four numbers and a failure
// prints them through PrintTo above.
Rect2D rectOf(const Rectangle& r) {
    return {r.x, r.y, r.width, r.height};
}

// Gives the tests a started instance, which the font registry depends on, and helpers for fields
// in the built-in pixel font.
class TextFieldTest : public texturetest::TexturePixels {
protected:
    // The base is set up first, then the 128 × 64 surface is started; the pixel loops in the
    // drawing test run over exactly this size.
    void SetUp() override {
        TexturePixels::SetUp();
        start(128, 64);
    }

    // Builds a white field in the built-in font at its native size, where glyph sizes are whole
    // pixels. The expected positions in the tests rely on the 100 × 20 default box and on centred
    // alignment.
    static std::shared_ptr<TextField> mini(const std::string& text, int width = 100,
                                           int height = 20) {
        return std::make_shared<TextField>(width, height, text, BitmapFont::MINI,
                                           BitmapFont::NATIVE_SIZE, 0xFFFFFF);
    }

    // Finds the glyph batch by type, since a border may be a child too. Gives null while no redraw
    // has built a batch yet.
    static std::shared_ptr<QuadBatch> batchOf(TextField& field) {
        for (int i = 0; i < field.numChildren(); ++i) {
            if (auto batch = std::dynamic_pointer_cast<QuadBatch>(field.getChildAt(i)))
                return batch;
        }
        return nullptr;
    }
};

TEST_F(TextFieldTest, DefaultsOfAFieldWithoutText) {
    TextField field(100, 20, std::nullopt);
    // A null text is read back as an empty string, not as null.
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.fontName(), "Verdana");
    EXPECT_EQ(field.fontSize(), 12);
    EXPECT_EQ(field.color(), 0u);
    EXPECT_EQ(field.hAlign(), "center");
    EXPECT_EQ(field.vAlign(), "center");
    EXPECT_TRUE(field.kerning());
    EXPECT_FALSE(field.bold() || field.italic() || field.underline() || field.autoScale() ||
                 field.isHtmlText() || field.batchable() || field.border());
    EXPECT_EQ(field.autoSize(), "none");
    EXPECT_EQ(field.leading(), 0);
    EXPECT_FALSE(field.nativeFilters());
    EXPECT_TRUE(field.requiresRedraw());
    // The font name, not the text, decides whether a new field starts out marked: above, the
    // default name marks it without text, while here a null name leaves it unmarked despite its
    // text.
    EXPECT_FALSE(TextField(100, 20, "a", std::nullopt).requiresRedraw());
    EXPECT_EQ(TextField::defaultTextureFormat(), "bgra");
    // Checked when compiling: the type only carries constants and cannot be default-constructed.
    static_assert(!std::is_default_constructible_v<velmora::text::TextFieldAutoSize>);
}

// Each row pairs a setter call that must leave the redraw mark down with one that must raise it,
// so redundant assignments cost no new layout.
TEST_F(TextFieldTest, OnlyChangesMarkARedraw) {
    using Set = std::function<void(TextField&)>;
    struct Case {
        const char* what;
        Set same;
        Set changed;
    };
    // Values are compared exactly: "MINI" differs from "mini", and NaN differs from the native
    // size, here written as -1. An unknown auto-size is accepted as a change. The rows named
    // "always" mark even for an equal value, such as width 100 on a field 100 wide; their first
    // call is therefore a batchable or border change, which never marks.
    const Case cases[] = {
        {"text", [](TextField& f) { f.setText("a"); },
         [](TextField& f) { f.setText(std::nullopt); }},
        {"fontName", [](TextField& f) { f.setFontName("mini"); },
         [](TextField& f) { f.setFontName("MINI"); }},
        {"fontSize", [](TextField& f) { f.setFontSize(-1); },
         [](TextField& f) { f.setFontSize(NAN); }},
        {"color", [](TextField& f) { f.setColor(0xFFFFFF); },
         [](TextField& f) { f.setColor(0xFFFFFE); }},
        {"hAlign", [](TextField& f) { f.setHAlign("center"); },
         [](TextField& f) { f.setHAlign("left"); }},
        {"vAlign", [](TextField& f) { f.setVAlign("center"); },
         [](TextField& f) { f.setVAlign("bottom"); }},
        {"bold", [](TextField& f) { f.setBold(false); }, [](TextField& f) { f.setBold(true); }},
        {"italic", [](TextField& f) { f.setItalic(false); },
         [](TextField& f) { f.setItalic(true); }},
        {"underline", [](TextField& f) { f.setUnderline(false); },
         [](TextField& f) { f.setUnderline(true); }},
        {"kerning", [](TextField& f) { f.setKerning(true); },
         [](TextField& f) { f.setKerning(false); }},
        {"autoScale", [](TextField& f) { f.setAutoScale(false); },
         [](TextField& f) { f.setAutoScale(true); }},
        {"autoSize", [](TextField& f) { f.setAutoSize("none"); },
         [](TextField& f) { f.setAutoSize("anything"); }},
        {"isHtmlText", [](TextField& f) { f.setIsHtmlText(false); },
         [](TextField& f) { f.setIsHtmlText(true); }},
        {"leading", [](TextField& f) { f.setLeading(0); }, [](TextField& f) { f.setLeading(2); }},
        {"width always", [](TextField& f) { f.setBatchable(true); },
         [](TextField& f) { f.setWidth(100); }},
        {"height always", [](TextField& f) { f.setBorder(true); },
         [](TextField& f) { f.setHeight(20); }},
        {"nativeFilters always", [](TextField& f) { f.setBorder(false); },
         [](TextField& f) { f.setNativeFilters(std::nullopt); }},
    };
    for (const Case& c : cases) {
        const auto field = mini("a");
        // Brings the mark down first, since a freshly built field may already carry it and would
        // hide what the setters do.
        field->redraw();
        ASSERT_FALSE(field->requiresRedraw()) << c.what;
        c.same(*field);
        EXPECT_FALSE(field->requiresRedraw()) << c.what;
        c.changed(*field);
        EXPECT_TRUE(field->requiresRedraw()) << c.what;
    }

    // The box is resized, not the field scaled; a flatten redraws.
    const auto field = mini("a");
    // The field gets a parent here because it is the parent's flatten that must trigger the
    // pending redraw.
    auto sprite = std::make_shared<velmora::display::Sprite>();
    sprite->addChild(field);
    field->setWidth(50);
    sprite->flatten();
    EXPECT_FALSE(field->requiresRedraw());
    EXPECT_EQ(field->scaleX(), 1);
    EXPECT_EQ(field->width(), 50);
}

// A refused alignment raises an ArgumentError that quotes the value, with null spelled out, and
// the comparison is case-sensitive. The field keeps the alignment it had.
TEST_F(TextFieldTest, RefusesUnknownAlignments) {
    const auto field = mini("a");
    EXPECT_EQ(raisedBy([&] { field->setHAlign("middle"); }),
              "ArgumentError: Invalid horizontal align: middle #0");
    EXPECT_EQ(raisedBy([&] { field->setVAlign(std::nullopt); }),
              "ArgumentError: Invalid vertical align: null #0");
    EXPECT_EQ(raisedBy([&] { field->setVAlign("Top"); }),
              "ArgumentError: Invalid vertical align: Top #0");
    EXPECT_EQ(field->hAlign(), "center");
    EXPECT_EQ(field->vAlign(), "center");
}

TEST_F(TextFieldTest, RegistryIgnoresLetterCase) {
    const auto font = std::make_shared<BitmapFont>();
    // The name is returned in the caller's spelling, although lookups fold its case.
    EXPECT_EQ(TextField::registerBitmapFont(font, "Pixel Font"), "Pixel Font");
    for (const char* name : {"Pixel Font", "pixel font", "PIXEL FONT"})
        EXPECT_EQ(TextField::getBitmapFont(name), font) << name;
    EXPECT_EQ(TextField::getBitmapFont(std::nullopt), nullptr);

    // Under its own name; a replaced font is not disposed.
    const auto other = std::make_shared<BitmapFont>();
    // Without a name argument the font goes under its own name, "mini".
    EXPECT_EQ(TextField::registerBitmapFont(other), "mini");
    EXPECT_EQ(TextField::getBitmapFont("Mini"), other);
    // This replaces the other font and leaves the first one registered twice, as "Pixel Font" and
    // as "mini".
    TextField::registerBitmapFont(font, "MINI");
    EXPECT_EQ(TextField::getBitmapFont("mini"), font);
    EXPECT_FALSE(other->texture()->root()->disposed());

    // An unknown name is ignored without an error.
    TextField::unregisterBitmapFont("absent");
    // Passing false removes the entry but keeps the texture, which the "mini" entry still needs.
    TextField::unregisterBitmapFont("pixel FONT", false);
    EXPECT_EQ(TextField::getBitmapFont("Pixel Font"), nullptr);
    EXPECT_FALSE(font->texture()->root()->disposed());
    // Disposal is the default: removing this last entry also disposes the texture.
    TextField::unregisterBitmapFont("Mini");
    EXPECT_EQ(TextField::getBitmapFont("mini"), nullptr);
    EXPECT_TRUE(font->texture()->root()->disposed());
}

// Building a field registers the built-in font on demand, but only for the exact spelling "mini".
// "MINI" registers nothing, although once the font is there a lookup by "MINI" finds it.
TEST_F(TextFieldTest, OnlyTheExactMiniNameRegistersTheBuiltInFont) {
    TextField upper(100, 20, "a", "MINI");
    EXPECT_EQ(TextField::getBitmapFont("mini"), nullptr);
    TextField exact(100, 20, "a", "mini");
    const auto font = TextField::getBitmapFont("mini");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name(), "mini");
    // A second field finds the font already registered and must not replace it, or the first
    // field's glyphs would belong to another texture.
    TextField again(100, 20, "a", "mini");
    EXPECT_EQ(TextField::getBitmapFont("MINI"), font);
}

TEST_F(TextFieldTest, AFontWhoseTextureWasDisposedIsNotDrawn) {
    // Registered twice, unregistered with disposal under one name.
    const auto font = std::make_shared<BitmapFont>();
    TextField::registerBitmapFont(font, "first");
    TextField::registerBitmapFont(font, "second");
    // The entry "second" survives this call, but it leads to the same font, whose texture is now
    // gone.
    TextField::unregisterBitmapFont("first");
    const auto field = std::make_shared<TextField>(100, 20, "a", "second");
    EXPECT_EQ(raisedBy([&] { field->redraw(); }),
              "Error: The font 'mini' cannot draw: its texture was disposed. #0");
    // A failed redraw keeps the mark, so the field does not pass for up to date.
    EXPECT_TRUE(field->requiresRedraw());
}

// Auto-size shrinks the box to the right edge or bottom of the glyphs, not to their tight bounds:
// the width is 14 + 7 = 21 and the height 2 + 5 = 7. Empty text gives a 0 × 0 box, and an unknown
// mode such as "sideways" leaves the box alone.
TEST_F(TextFieldTest, AutoSizeFitsTheBoxToTheGlyphs) {
    struct Case {
        const char* autoSize;
        std::string text;
        double width, height;
    };
    // "Aa m" at the native size: A 5 × 5 at x 0, a 4 × 4 at 6, m 7 × 4 at 14
    // (right edge 21); A's top is 2 below a line's top, the glyphs end at 7.
    const Case cases[] = {
        {"horizontal", "Aa m", 21, 20},    {"vertical", "Aa m", 100, 7},
        {"bothDirections", "Aa m", 21, 7}, {"bothDirections", "", 0, 0},
        {"sideways", "Aa m", 100, 20},
    };
    for (const Case& c : cases) {
        const auto field = mini(c.text);
        field->setAutoSize(c.autoSize);
        // No redraw is called here: reading the width has to bring the pending layout up to date
        // first.
        EXPECT_EQ(field->width(), c.width) << c.autoSize << " '" << c.text << "'";
        EXPECT_EQ(field->height(), c.height) << c.autoSize << " '" << c.text << "'";
    }
    // Horizontal lays out left-aligned, the height keeps the centring.
    const auto field = mini("Aa m");
    field->setAutoSize("horizontal");
    // The x of 0 shows the left alignment; centred in the 100 wide box the text would start
    // further right. The y of 8 is the same as for centred text without auto-size.
    EXPECT_EQ(rectOf(*field->textBounds()), (Rect2D{0, 8, 21, 5}));
}

TEST_F(TextFieldTest, TextBoundsAreACopy) {
    const auto field = mini("Aa");
    const auto bounds = field->textBounds();
    // A at (44, 8) 5 × 5, a at (50, 9) 4 × 4.
    EXPECT_EQ(rectOf(*bounds), (Rect2D{44, 8, 10, 5}));
    // Writing to the returned rectangle must not reach the bounds that the field keeps.
    bounds->setTo(1, 2, 3, 4);
    EXPECT_EQ(rectOf(*field->textBounds()), (Rect2D{44, 8, 10, 5}));
    field->setText("a");
    EXPECT_EQ(rectOf(*field->textBounds()), (Rect2D{47, 9, 4, 4}));  // (100 - 5) / 2 cut to 47
}

TEST_F(TextFieldTest, TheBorderIsFourLinesInsideTheBox) {
    const auto field = mini("a");
    field->setColor(0xFF0000);
    field->setBorder(true);
    // The border is there at once, without a redraw, so it is still the only child; the glyph
    // batch comes later.
    ASSERT_EQ(field->numChildren(), 1);
    auto border = std::dynamic_pointer_cast<velmora::display::Sprite>(field->getChildAt(0));
    ASSERT_TRUE(border);
    ASSERT_EQ(border->numChildren(), 4);
    // In child order: top, right, bottom, left. The right line starts at 100 - 1 = 99 and the
    // bottom one at 20 - 1 = 19, so the border never grows the box.
    const Rect2D expected[] = {{0, 0, 100, 1}, {99, 0, 1, 20}, {0, 19, 100, 1}, {0, 0, 1, 20}};
    for (int i = 0; i < 4; ++i) {
        auto& line = dynamic_cast<Quad&>(*border->getChildAt(i));
        EXPECT_EQ(line.boundsIn(field.get()), expected[i]) << i;
        EXPECT_EQ(line.color(), 0xFF0000u) << i;
    }
    field->setColor(0x00FF00);
    field->setWidth(50);
    // A new colour reaches existing lines only with the next redraw; neither the colour setter nor
    // the width setter recolours them.
    EXPECT_EQ(dynamic_cast<Quad&>(*border->getChildAt(1)).color(), 0xFF0000u);
    field->redraw();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dynamic_cast<Quad&>(*border->getChildAt(i)).color(), 0x00FF00u) << i;
    // The right line has followed the narrower box to 50 - 1 = 49.
    EXPECT_EQ(border->getChildAt(1)->boundsIn(field.get()), (Rect2D{49, 0, 1, 20}));

    const auto line = border->getChildAt(0);
    bool disposed = false;
    // The listener serves as a probe: disposing a display object drops its listeners, so its
    // absence later shows that the line was disposed and not merely removed.
    line->addEventListener("anything", velmora::native::Function::of([] {}));
    field->setBorder(false);
    disposed = !line->hasEventListener("anything");
    EXPECT_TRUE(disposed);
    EXPECT_FALSE(field->border());
    EXPECT_EQ(border->parent(), nullptr);
    EXPECT_EQ(field->numChildren(), 1);  // the glyph batch
}

// The field resizes the lines it made itself and does not go by index through the border's
// children, since user code can reach the border sprite and rearrange it.
TEST_F(TextFieldTest, TheBorderSizesItsOwnLinesWhateverTheBorderSpriteHolds) {
    using velmora::display::Sprite;
    struct Case {
        const char* what;
        std::function<void(Sprite& border)> meddle;
    };
    const Case cases[] = {
        {"a sprite at index 0", [](Sprite& b) { b.addChildAt(std::make_shared<Sprite>(), 0); }},
        {"lines swapped", [](Sprite& b) { b.swapChildrenAt(0, 3); }},
        {"a line taken out", [](Sprite& b) { b.removeChildAt(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto field = std::make_shared<TextField>(100, 20, "hi", "mini");
        field->setBorder(true);
        const auto border = std::dynamic_pointer_cast<Sprite>(field->getChildAt(0));
        ASSERT_TRUE(border);
        // Taken in creation order before the meddling, so each line keeps its role here even when
        // it is swapped or no longer a child.
        std::vector<std::shared_ptr<Quad>> lines;
        for (int i = 0; i < 4; ++i)
            lines.push_back(std::dynamic_pointer_cast<Quad>(border->getChildAt(i)));
        c.meddle(*border);
        field->setWidth(50);
        EXPECT_EQ(field->boundsIn(field.get()), (Rect2D{0, 0, 50, 20}));
        // Top, right, bottom, left, wherever they stand now (1 × 1 quads, scaled).
        const Rect2D expected[] = {{0, 0, 50, 1}, {49, 0, 1, 20}, {0, 19, 50, 1}, {0, 0, 1, 20}};
        for (std::size_t i = 0; i < 4; ++i) {
            const Quad& line = *lines[i];
            // Read from the line's own position and scale instead of from bounds, which works the
            // same for the line that was taken out of its parent. A 1 × 1 quad has its scale as
            // its size.
            EXPECT_EQ((Rect2D{line.x(), line.y(), line.scaleX(), line.scaleY()}), expected[i]) << i;
        }
    }
}

TEST_F(TextFieldTest, APartTakenOutRefusesALinkBackToItsField) {
    // The field still holds the parts user code took out of it: a link from
    // one of them back to the field would make the two own each other, and
    // neither would ever go.
    using velmora::display::Sprite;
    // The values are indexes into the parts array below, so both must keep the same order.
    enum Part { BATCH, BORDER, LINE };
    struct Case {
        const char* what;
        Part part;
        std::function<void(DisplayObject& part, TextField& field)> link;
    };
    const Case cases[] = {
        {"the field put into its border", BORDER,
         [](DisplayObject& p, TextField& f) { dynamic_cast<Sprite&>(p).addChild(&f); }},
        {"the field put into its border at an index", BORDER,
         [](DisplayObject& p, TextField& f) { dynamic_cast<Sprite&>(p).addChildAt(&f, 2); }},
        {"the field made the mask of its glyph batch", BATCH,
         [](DisplayObject& p, TextField& f) { p.setMask(&f); }},
        {"the field made the mask of a border line", LINE,
         [](DisplayObject& p, TextField& f) { p.setMask(&f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto holder = std::make_shared<Sprite>();
        std::weak_ptr<TextField> gone;
        {
            // The inner block ends before the final check, so that the local owners of the field
            // and its parts are gone by then.
            auto field = mini("a");
            holder->addChild(field);
            // Drawing before the border is switched on puts the batch at index 0 and the border at
            // index 1.
            field->redraw();
            field->setBorder(true);
            const auto border = std::dynamic_pointer_cast<Sprite>(field->getChildAt(1));
            ASSERT_TRUE(border && batchOf(*field));
            const std::shared_ptr<DisplayObject> parts[] = {batchOf(*field), border,
                                                            border->getChildAt(0)};
            const auto& part = parts[c.part];
            // Once out of the tree, the part has no parent chain leading to the field, so an
            // ordinary ancestor check could not spot the loop.
            part->removeFromParent();
            // Adding as a child and setting as a mask are both refused with the same message.
            EXPECT_EQ(raisedBy([&] { c.link(*part, *field); }),
                      "ArgumentError: An object cannot be masked by itself or by an object that "
                      "it masks #0");
            // The refusal must come before any change: the field is still in its holder, the part
            // has no mask and the border is still on.
            EXPECT_EQ(field->parent(), holder.get());
            EXPECT_EQ(part->mask(), nullptr);
            EXPECT_TRUE(field->border());
            gone = field;
            holder->removeChildren();
        }
        // With the holder emptied and the locals gone, an owner that remained could only be a
        // cycle between the field and one of its parts.
        EXPECT_TRUE(gone.expired());
    }
}

// The hit area is the whole box, not the glyphs: (0, 0) hits although the letter sits near the
// middle. The left and top edges count as inside, the right edge does not, so 99.9 hits and 100
// misses. Being invisible or untouchable matters only when testing for a touch.
TEST_F(TextFieldTest, HitTestsUseTheBox) {
    const auto field = mini("a");
    struct Case {
        bool visible, touchable, forTouch;
        double x, y;
        bool hit;
    };
    const Case cases[] = {
        {true, true, true, 0, 0, true},    {true, true, true, 99.9, 19.9, true},
        {true, true, true, 100, 5, false}, {true, true, false, 5, -0.1, false},
        {false, true, true, 5, 5, false},  {false, true, false, 5, 5, true},
        {true, false, true, 5, 5, false},  {true, false, false, 5, 5, true},
    };
    for (const Case& c : cases) {
        field->setVisible(c.visible);
        field->setTouchable(c.touchable);
        const auto* hit = field->hitTest(velmora::native::geom::Point(c.x, c.y), c.forTouch);
        EXPECT_EQ(hit, c.hit ? field.get() : nullptr)
            << c.visible << c.touchable << c.forTouch << " " << c.x << ", " << c.y;
    }
}

TEST_F(TextFieldTest, DrawsTheGlyphsAtTheirLayoutPositions) {
    const auto field = mini("Aa");
    field->setX(10);
    field->setY(5);
    auto sprite = std::make_shared<velmora::display::Sprite>();
    sprite->addChild(field);
    drawRaw(*sprite);
    // A at (44, 8) 5 × 5 and a at (50, 9) 4 × 4 in the field.
    const Rect2D glyphs[] = {{54, 13, 5, 5}, {60, 14, 4, 4}};
    int inked[2] = {0, 0};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const auto c = at(x, y);
            if (c.a == 0) continue;
            int inside = -1;
            for (int g = 0; g < 2; ++g) {
                // Tests the pixel's centre, so a pixel on a glyph's edge belongs clearly to one
                // side.
                if (glyphs[g].contains({x + 0.5, y + 0.5})) inside = g;
            }
            // Ink outside both rectangles means a misplaced glyph.
            ASSERT_GE(inside, 0) << x << ", " << y;
            EXPECT_TRUE(texturetest::within(c, {255, 255, 255, 255}, 0)) << x << ", " << y;
            ++inked[inside];
        }
    }
    // Without these counts a blank picture would pass the loop above.
    EXPECT_GT(inked[0], 0);
    EXPECT_GT(inked[1], 0);
}

// A second dispose must do nothing, and the batch stays a child of the disposed field.
TEST_F(TextFieldTest, DisposesTwiceWithoutHarm) {
    const auto field = mini("a");
    field->redraw();
    const auto batch = batchOf(*field);
    ASSERT_TRUE(batch);
    field->dispose();
    field->dispose();
    EXPECT_EQ(batch->parent(), field.get());
}

TEST_F(TextFieldTest, ARedrawWhoseListenerDropsTheFieldEndsCleanly) {
    // The glyph batch joins the field with an "added" that reaches the
    // field's parent, whose listener takes the field away: its last owner.
    auto holder = std::make_shared<velmora::display::Sprite>();
    auto field = mini("a");
    holder->addChild(field);
    // The raw pointer is how the call is made once the holder is the only owner.
    TextField* raw = field.get();
    const std::weak_ptr<TextField> watched = field;
    field.reset();
    // Added after the field joined its holder, so that the field's own "added" event does not set
    // it off. The child count is checked because nothing may be left to remove.
    holder->addEventListener("added", velmora::native::Function::of([&holder] {
                                 if (holder->numChildren() > 0) holder->removeChildAt(0);
                             }));
    raw->redraw();
    // The redraw has to keep the field alive until it returns and then let go; a hold that
    // outlasted the call would show here.
    EXPECT_TRUE(watched.expired());
}

// A field whose formatText hook runs a step once.
class HookedField : public TextField {
public:
    using TextField::TextField;
    // The pending step; empty means that the hook does nothing.
    std::function<void(TextField&)> onFormat;

protected:
    void formatText(velmora::native::text::TextField&,
                    velmora::native::text::TextFormat&) override {
        // The step is taken out of the field before it runs. A step that redraws enters this hook
        // again and then finds it empty, which prevents endless recursion; it also lets a test see
        // whether the hook ran.
        if (const auto step = std::exchange(onFormat, nullptr)) step(*this);
    }
};

// The field's children in order: "batch", "image" and "border<lines>".
std::string childrenOf(TextField& field) {
    std::string out;
    for (int i = 0; i < field.numChildren(); ++i) {
        const auto child = field.getChildAt(i);
        if (!out.empty()) out += ' ';
        if (std::dynamic_pointer_cast<QuadBatch>(child)) {
            out += "batch";
        } else if (const auto image = std::dynamic_pointer_cast<Image>(child)) {
            // A disposed texture gets its own word, so a test that expects "image" also proves
            // that the image can still be drawn.
            out += image->texture()->root()->disposed() ? "disposed image" : "image";
        } else if (const auto sprite = std::dynamic_pointer_cast<velmora::display::Sprite>(child)) {
            out += "border" + std::to_string(sprite->numChildren());
        } else {
            out += "other";
        }
    }
    return out;
}

// Adding and removing children raises events in the middle of a redraw or a border change, and a
// listener may start another one there. The inner call's outcome stands: the outer call must
// neither add a second content or border nor bring back the older one.
TEST_F(TextFieldTest, ListenersThatCallBackMeanwhileLeaveOneContentAndOneBorder) {
    // Verdana is not a registered bitmap font here, so those fields render through this engine and
    // end up with an image instead of a glyph batch.
    velmora::native::text::TextEngine::use(
        std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    using Step = std::function<void(TextField&)>;
    const Step none = [](TextField&) {};
    const Step draw = [](TextField& f) { f.redraw(); };
    const Step drawWithBorder = [](TextField& f) {
        f.redraw();
        f.setBorder(true);
    };
    // Changing the font between "mini" and "Verdana" also changes the kind of content, so the
    // redraw has to remove the old child and add a new one, raising both events.
    const auto toFont = [](const char* font) {
        return [font](TextField& f) {
            f.setFontName(font);
            f.redraw();
        };
    };
    const auto border = [](bool value) { return [value](TextField& f) { f.setBorder(value); }; };
    const Step raise = [](TextField&) { throw velmora::native::Error("listener"); };
    // The step once raising (the listener runs once), then again.
    const auto twice = [](Step step, std::function<bool(TextField&)> kept) {
        return [step, kept](TextField& f) {
            EXPECT_EQ(raisedBy([&] { step(f); }), "Error: listener #0");
            EXPECT_TRUE(kept(f));
            step(f);
        };
    };
    struct Case {
        const char* what;
        const char* font;
        Step before;
        const char* event;  // "" for the formatText hook
        Step listener;      // runs once
        Step step;
        const char* children;
    };
    // Traced for the second row: the field holds an image, the step selects "mini" and redraws,
    // and removing the image fires "removed". The listener redraws, which builds a glyph batch;
    // back in the outer redraw no second batch may follow, so the result is one "batch". In the
    // raising rows a failed removal leaves the old child in place, while a failed border add keeps
    // the new border with its four lines.
    const Case cases[] = {
        {"host font and redraw on the first glyph batch's added", "mini", none, "added",
         toFont("Verdana"), draw, "image"},
        {"redraw on the image's removed", "Verdana", draw, "removed", draw, toFont("mini"),
         "batch"},
        {"new text and redraw on the image's removed", "Verdana", draw, "removed",
         [](TextField& f) {
             f.setText("b");
             f.redraw();
         },
         toFont("mini"), "batch"},
        {"host font again and redraw on the image's removed", "Verdana", draw, "removed",
         toFont("Verdana"), toFont("mini"), "image"},
        {"bitmap font again and redraw on the glyph batch's removed", "mini", draw, "removed",
         toFont("mini"), toFont("Verdana"), "batch"},
        {"bitmap font and redraw while formatting", "Verdana", none, "", toFont("mini"), draw,
         "batch"},
        {"border off on the border's added", "mini", draw, "added", border(false), border(true),
         "batch"},
        {"border off and on on the border's added", "mini", draw, "added",
         [](TextField& f) {
             f.setBorder(false);
             f.setBorder(true);
         },
         border(true), "batch border4"},
        {"border on on the border's removed", "mini", drawWithBorder, "removed", border(true),
         border(false), "batch border4"},
        {"raising on the image's removed", "Verdana", draw, "removed", raise,
         twice(toFont("mini"), [](TextField& f) { return childrenOf(f) == "image"; }), "batch"},
        {"raising on the border's removed", "mini", drawWithBorder, "removed", raise,
         twice(border(false), [](TextField& f) { return f.border(); }), "batch"},
        {"raising on the border's added", "mini", draw, "added", raise,
         twice(border(true), [](TextField& f) { return childrenOf(f) == "batch border4"; }),
         "batch border4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto field = std::make_shared<HookedField>(100, 20, "a", c.font);
        c.before(*field);
        // Holds the images from before the step, since their textures can be examined only while
        // something still owns them.
        std::vector<std::shared_ptr<Image>> images;
        for (int i = 0; i < field->numChildren(); ++i) {
            if (auto image = std::dynamic_pointer_cast<Image>(field->getChildAt(i)))
                images.push_back(image);
        }
        bool ran = false;
        // The flag is set before the listener runs, so events raised by the listener itself do not
        // start it again. The field is captured raw because a shared pointer inside its own
        // listener would keep it alive for good.
        const auto once = [&ran, &c, raw = field.get()] {
            if (!std::exchange(ran, true)) c.listener(*raw);
        };
        if (*c.event) {
            field->addEventListener(c.event, velmora::native::Function::of(once));
        } else {
            field->onFormat = [once](TextField&) { once(); };
        }
        c.step(*field);
        // Guards against a row that passes only because its event never fired.
        EXPECT_TRUE(ran);
        EXPECT_EQ(childrenOf(*field), c.children);
        // Whatever happened in between, the content must match the latest settings.
        EXPECT_FALSE(field->requiresRedraw());
        // An image that left took its texture along.
        for (const auto& image : images) {
            if (image->parent() != field.get()) {
                EXPECT_TRUE(image->texture()->root()->disposed());
            }
        }
    }
}

TEST_F(TextFieldTest, AFormatHookThatRedrawsDuringARestoreLeavesTheRedrawsContent) {
    // A host-font field's texture is rendered again when the context comes
    // back; its formatText hook switches to the mini font and redraws. That
    // redraw's glyphs and bounds stand, and the restore gives up quietly.
    velmora::native::text::TextEngine::use(
        std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    const auto field = std::make_shared<HookedField>(100, 20, "a", "Verdana");
    // With the box fitted to the text, bounds left over from the host font could differ from those
    // of the mini font and be noticed.
    field->setAutoSize(velmora::text::TextFieldAutoSize::HORIZONTAL);
    field->redraw();
    // A field that used the mini font from the start supplies the expected bounds.
    const auto reference = std::make_shared<TextField>(100, 20, "a", "mini");
    reference->setAutoSize(velmora::text::TextFieldAutoSize::HORIZONTAL);
    const auto expected = reference->textBounds();
    // Set only after the first redraw, so the hook waits for the one that the restore starts.
    field->onFormat = [](TextField& f) {
        f.setFontName("mini");
        f.redraw();
    };

    // Drops the device; settling then lets the restore run, which renders the field's texture
    // again and thereby calls the hook.
    layer()->simulateDeviceLoss();
    settle();
    EXPECT_FALSE(field->onFormat);  // the hook ran
    EXPECT_EQ(childrenOf(*field), "batch");
    const auto bounds = field->textBounds();
    EXPECT_EQ(bounds->toString(), expected->toString());
    // Giving up must not be reported as a failed restore either.
    for (const auto& line : quiet.entries())
        EXPECT_EQ(line.find("restore"), std::string::npos) << line;
}

// A call whose redraw runs a formatText hook that drops the field's last
// other owner finishes on the field it began with.
TEST_F(TextFieldTest, ACallWhoseUserCodeDropsTheFieldFinishesOnIt) {
    velmora::native::text::TextEngine::use(
        std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    using Call = std::function<void(TextField&)>;
    struct Case {
        const char* what;
        Call call;
    };
    // None of these asks for a redraw by name; the field is still marked, so each one runs it, and
    // with it the hook, before it can answer.
    const Case cases[] = {
        {"bounds", [](TextField& f) { f.boundsIn(nullptr); }},
        {"textBounds", [](TextField& f) { f.textBounds(); }},
        {"render", [this](TextField& f) { drawRaw(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not through make_shared, whose one block would outlive the field
        // while weak references remain: the sanitizers see its memory freed.
        std::shared_ptr<HookedField> field(new HookedField(100, 20, "a", "Verdana"));
        // The only owner, which the formatText hook lets go.
        const auto owner = std::make_shared<std::shared_ptr<HookedField>>(field);
        field->onFormat = [owner](TextField&) { owner->reset(); };
        HookedField* const raw = field.get();
        const std::weak_ptr<TextField> watched = field;
        // From here on only the holder captured by the hook owns the field, so the call below has
        // to hold the field itself.
        field.reset();
        c.call(*raw);
        EXPECT_TRUE(watched.expired());
    }
}

// Measuring against the parent (width, height, bounds) holds the parent
// while a field's redraw runs: its formatText hook may take the parent out of
// the tree that alone held it. Measured: the field, or a clipped sprite
// holding it (whose clip box is measured after its children).
TEST_F(TextFieldTest, MeasuringAgainstTheParentHoldsIt) {
    velmora::native::text::TextEngine::use(
        std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    using velmora::display::Sprite;
    using Measure = std::function<double(DisplayObject&)>;
    struct Case {
        const char* what;
        bool clipped;
        Measure measure;
        double expected;
    };
    // The clipped rows expect the clip's 50 × 10 instead of the field's 100 × 20. Their clip is
    // applied after the children are measured, and so after the hook has already removed the
    // parent.
    const Case cases[] = {
        {"width", false, [](DisplayObject& o) { return o.width(); }, 100},
        {"height", false, [](DisplayObject& o) { return o.height(); }, 20},
        {"bounds", false, [](DisplayObject& o) { return o.bounds()->width; }, 100},
        {"clipped width", true, [](DisplayObject& o) { return o.width(); }, 50},
        {"clipped bounds", true, [](DisplayObject& o) { return o.bounds()->height; }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto root = std::make_shared<Sprite>();
        // Not through make_shared, so that the sanitizers see its memory go.
        std::shared_ptr<Sprite> panel(new Sprite);
        panel->setX(10);
        const auto field = std::make_shared<HookedField>(100, 20, "a", "Verdana");
        // Either the field or the clip around it; this pointer keeps it alive when its parent
        // goes.
        std::shared_ptr<DisplayObject> measured = field;
        if (c.clipped) {
            auto clip = std::make_shared<Sprite>();
            clip->setClipRect(std::make_shared<Rectangle>(0, 0, 50, 10));
            clip->addChild(field);
            measured = clip;
        }
        panel->addChild(measured);
        root->addChild(panel);
        const std::weak_ptr<Sprite> watched = panel;
        // A weak pointer, because a shared one in the hook would own the panel and the test could
        // not tell whether measuring holds it.
        field->onFormat = [watched](TextField&) { watched.lock()->removeFromParent(); };
        // The root's child list is now the panel's only owner, so the hook's removal would destroy
        // it in mid-measurement unless the measuring call holds it.
        panel.reset();
        // The box (100 x 20, or the clip's 50 x 10) in the space of the parent
        // that it still had.
        EXPECT_EQ(c.measure(*measured), c.expected);
        // The hold ends with the call: the panel is gone and the measured object is left without a
        // parent.
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(measured->parent(), nullptr);
    }
}

// Without a current instance the registry cannot be reached.
TEST(TextFieldWithoutInstance, RaisesTheNullReferenceError) {
    // Built from the error class itself, so the test does not repeat the message text.
    const std::string error =
        "TypeError: " + velmora::native::TypeError::nullReference().message() + " #" +
        std::to_string(velmora::native::TypeError::NULL_REFERENCE_ID);
    EXPECT_EQ(raisedBy([] { TextField::getBitmapFont("mini"); }), error);
    EXPECT_EQ(raisedBy([] { TextField::unregisterBitmapFont("mini"); }), error);
    // Naming "mini" makes the constructor reach for the registry at once. The field below uses the
    // default font and can be built; it raises only when its redraw looks the font up.
    EXPECT_EQ(raisedBy([] { TextField field(10, 10, "a", "mini"); }), error);
    const auto field = std::make_shared<TextField>(10, 10, "a");
    EXPECT_EQ(raisedBy([&] { field->redraw(); }), error);
    EXPECT_TRUE(field->requiresRedraw());
    // Disposing needs no instance, and a second call does no harm here either.
    field->dispose();
    field->dispose();
}

}  // namespace
