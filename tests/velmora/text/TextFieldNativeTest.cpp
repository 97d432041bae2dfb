#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "velmora/display/Image.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Log.h"
#include "velmora/native/filters/DropShadowFilter.h"
#include "velmora/native/filters/GlowFilter.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/text/FixedMetricsTextEngine.h"
#include "velmora/native/text/PangoTextEngine.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/native/text/TextField.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextField.h"
#include "velmora/text/TextFieldAutoSize.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"

namespace {

using velmora::display::Image;
using velmora::native::text::StyledText;
using velmora::native::text::TextLayout;
using velmora::text::TextField;

// The fixed metrics (half the size per character, lines 1.25 × the size),
// recording the size and font of every layout of text; with a smallest or a
// largest size, sizes beyond are laid out at it, as the host's engine does;
// or, with a stubborn width, a measurement that no font size changes.
class RecordingEngine : public velmora::native::text::TextEngine {
public:
    std::unique_ptr<TextLayout> layout(const StyledText& text, double wrapWidth) override {
        if (!text.text.empty()) {
            sizes.push_back(text.firstStyle().size);
            fonts.push_back(text.firstStyle().font);
        }
        if (stubbornWidth) return std::make_unique<Stubborn>(*stubbornWidth);
        if (smallestSize || largestSize) {
            StyledText clamped = text;
            for (auto& run : clamped.runs) {
                run.style.size = std::fmax(run.style.size, smallestSize.value_or(0));
                run.style.size = std::fmin(run.style.size, largestSize.value_or(INFINITY));
            }
            return mFixed.layout(clamped, wrapWidth);
        }
        return mFixed.layout(text, wrapWidth);
    }

    std::vector<double> sizes;
    std::vector<std::string> fonts;
    std::optional<double> stubbornWidth;
    std::optional<double> smallestSize;
    std::optional<double> largestSize;

private:
    struct Stubborn : TextLayout {
        explicit Stubborn(double w) : w(w) {}
        double width() const override { return w; }
        double height() const override { return 10; }
        void draw(const velmora::native::display::PixelCanvas&,
                  const velmora::native::geom::Matrix&, double, double) const override {}
        double w;
    };
    velmora::native::text::FixedMetricsTextEngine mFixed;
};

// The host's engine, keeping the first size of every layout of text.
class CountingEngine : public velmora::native::text::TextEngine {
public:
    std::unique_ptr<TextLayout> layout(const StyledText& text, double wrapWidth) override {
        if (!text.text.empty()) sizes.push_back(text.firstStyle().size);
        return velmora::native::text::PangoTextEngine::instance()->layout(text, wrapWidth);
    }

    std::vector<double> sizes;
};

class TextFieldNativeTest : public texturetest::TexturePixels {
protected:
    void SetUp() override {
        TexturePixels::SetUp();
        start(128, 64);  // "baseline": textures up to 2048 per side
        velmora::native::text::TextEngine::use(engine);
    }

    static std::shared_ptr<Image> imageOf(TextField& field) {
        for (int i = 0; i < field.numChildren(); ++i) {
            if (auto image = std::dynamic_pointer_cast<Image>(field.getChildAt(i))) return image;
        }
        return nullptr;
    }

    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
};

TEST_F(TextFieldNativeTest, RendersAtTheContentScaleWithinTheTextureLimit) {
    struct Case {
        const char* what;
        double width, height;
        int stageWidth;  // of the 128-pixel viewport
        double viewportWidth;
        const char* autoSize;
        double bitmapWidth, bitmapHeight, scale;
    };
    const double twice = 2048.0 / 3005 * (2047.0 / 2050);
    const Case cases[] = {
        {"fractions cut", 100.6, 20.2, 128, 128, "none", 100, 20, 1},
        {"at scale 2", 100.6, 20.2, 64, 128, "none", 201, 40, 2},
        {"below a pixel", 0.4, 0.4, 64, 128, "none", 1, 1, 2},
        {"scale infinite", 10, 10, 0, 128, "none", 10, 10, 1},
        {"scale negative", 10, 10, -128, 128, "none", 10, 10, 1},
        {"scale 0", 10, 10, 128, 0, "none", 10, 10, 1},
        {"scale NaN", 10, 10, 128, NAN, "none", 10, 10, 1},
        // 3000 wide: one pass at 2048 / 3000 fits.
        {"one shrink", 3000, 50, 128, 128, "none", 2048, 34, 2048.0 / 3000},
        // Measured, never allocated at 20000 × 20000 (past the host's bitmaps).
        {"past the host's bitmaps", 20000, 20000, 128, 128, "none", 2048, 2048, 2048.0 / 20000},
        // 500 characters of 6 at size 12: 3005 wide, then 2050 at 2048 / 3005
        // (the 5 is not scaled), then 2047 at (2048 - 1) / 2050 of that.
        {"two shrinks", 10, 50, 128, 128, "horizontal", 2047, 34, twice},
    };
    for (const Case& c : cases) {
        velmora->stage()->setStageWidth(c.stageWidth);
        velmora->setViewPort(
            std::make_shared<velmora::native::geom::Rectangle>(0, 0, c.viewportWidth, 64));
        const auto field = std::make_shared<TextField>(0, 0, std::string(500, 'x'));
        field->setWidth(c.width);
        field->setHeight(c.height);
        field->setAutoSize(c.autoSize);
        field->redraw();
        const auto image = imageOf(*field);
        ASSERT_TRUE(image) << c.what;
        const auto& texture = *image->texture();
        EXPECT_EQ(texture.nativeWidth(), c.bitmapWidth) << c.what;
        EXPECT_EQ(texture.nativeHeight(), c.bitmapHeight) << c.what;
        EXPECT_DOUBLE_EQ(texture.scale(), c.scale) << c.what;
        EXPECT_DOUBLE_EQ(field->width(), c.bitmapWidth / c.scale) << c.what;
        EXPECT_DOUBLE_EQ(field->height(), c.bitmapHeight / c.scale) << c.what;
        EXPECT_EQ(image->width(), field->width()) << c.what;
    }
}

TEST_F(TextFieldNativeTest, CropsWhatShrinkingCannotFitWithOneLogLine) {
    engine->stubbornWidth = 5000;
    const auto field = std::make_shared<TextField>(10, 20, "wide");
    field->setAutoSize("horizontal");
    velmora::native::LogCapture log;
    field->redraw();
    // The one pass at 2048 / 5005 measures as wide: the first scale is kept.
    EXPECT_EQ(
        log.entries(),
        std::vector<std::string>{
            "[Velmora] Warning: text of 5005x20 pixels cropped to the texture limit of 2048."});
    const auto image = imageOf(*field);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->texture()->nativeWidth(), 2048);
    EXPECT_LE(engine->sizes.size(), 17u);  // the first pass and at most 16 more
    EXPECT_EQ(field->width(), 2048);
    EXPECT_EQ(field->height(), 20);
}

// Shrinking ends where it stops helping, and the box it reports stays within
// what the box and the limit allow.
TEST_F(TextFieldNativeTest, ShrinkingStopsAtTheSmallestFontAndAPixelOfTheBox) {
    engine->smallestSize = 1;
    struct Case {
        const char* what;
        std::string text;
        double width, height;
        const char* autoSize;
        std::vector<double> sizes;  // of each layout
        double bitmapWidth, bitmapHeight, scale;
    };
    // 4000 "x" at 72 in 200 wide: 5 a line, 800 lines of 90, 72004 high.
    // At 2048 / 72004 the font is 2.05 and the room 1.69: 4000 lines, 10244
    // high. The next pass would take the font below 1: it takes 1 (scale
    // 1 / 72), 4000 lines of 1.25, and ends there, cropped (drawn after one
    // more layout, as the measured height is set on the host's field).
    const double first = 2048.0 / 72004;
    // 1e9 × 10: the pass keeps the 10 high side at one pixel (scale 0.1), not
    // 2048 / 1e9, at which it would report 1e9 × 488281.
    const Case cases[] = {
        {"font at the smallest size",
         std::string(4000, 'x'),
         200,
         10,
         "vertical",
         {72, 72 * first, 1, 1},
         2,
         2048,
         1.0 / 72},
        {"box side at a pixel", "abc", 1e9, 10, "none", {12, 1.2}, 2048, 1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->sizes.clear();
        const double fontSize = c.sizes.front();
        const auto field = std::make_shared<TextField>(0, 0, c.text, "Verdana", fontSize);
        field->setWidth(c.width);
        field->setHeight(c.height);
        field->setAutoSize(c.autoSize);
        velmora::native::LogCapture log;
        field->redraw();
        ASSERT_EQ(engine->sizes.size(), c.sizes.size());
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_NEAR(engine->sizes[i], c.sizes[i], 1e-9) << i;
        EXPECT_EQ(log.entries().size(), 1u);
        const auto image = imageOf(*field);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->texture()->nativeWidth(), c.bitmapWidth);
        EXPECT_EQ(image->texture()->nativeHeight(), c.bitmapHeight);
        EXPECT_DOUBLE_EQ(image->texture()->scale(), c.scale);
        EXPECT_DOUBLE_EQ(field->width(), c.bitmapWidth / c.scale);
        EXPECT_DOUBLE_EQ(field->height(), c.bitmapHeight / c.scale);
    }
}

TEST_F(TextFieldNativeTest, FilterOffsetsKeepEffectsInsideTheBitmap) {
    using velmora::native::filters::DropShadowFilter;
    using velmora::native::filters::GlowFilter;
    struct Case {
        const char* what;
        std::shared_ptr<velmora::native::filters::BitmapFilter> filter;
        const char* hAlign;
        const char* vAlign;
        double x, y;
    };
    // "abcd" at size 12: 24 × 15 in a 100 × 40 box.
    const Case cases[] = {
        {"none", nullptr, "left", "top", 2, 2},
        {"glow of blur 10", std::make_shared<GlowFilter>(0xFF0000, 1, 10, 10), "left", "top",
         2 + 6.65, 2 + 6.65},
        {"glow centred", std::make_shared<GlowFilter>(0xFF0000, 1, 10, 10), "center", "center", 38,
         12.5},
        {"shadow right", std::make_shared<DropShadowFilter>(4, 0, 0, 1, 0, 0), "right", "top",
         100 - 24 - 2 - 4, 2},
        {"shadow centred", std::make_shared<DropShadowFilter>(4, 0, 0, 1, 0, 0), "center", "bottom",
         38, 40 - 15 - 2},
        {"shadow down, bottom", std::make_shared<DropShadowFilter>(4, 90, 0, 1, 0, 0), "left",
         "bottom", 2, 40 - 15 - 2 - 4},
    };
    for (const Case& c : cases) {
        const auto field = std::make_shared<TextField>(100, 40, "abcd");
        if (c.filter) field->setNativeFilters(TextField::Filters{c.filter});
        field->setHAlign(c.hAlign);
        field->setVAlign(c.vAlign);
        const auto bounds = field->textBounds();
        EXPECT_DOUBLE_EQ(bounds->x, c.x) << c.what;
        EXPECT_NEAR(bounds->y, c.y, 1e-12) << c.what;
        EXPECT_EQ(bounds->width, 24) << c.what;
        EXPECT_EQ(bounds->height, 15) << c.what;
    }
}

TEST_F(TextFieldNativeTest, AutoScaleAppliesWholeSizesDownToFive) {
    struct Case {
        const char* what;
        double size;
        std::vector<double> applied;  // the layouts after the first
    };
    const Case cases[] = {
        {"from 12", 12, {12, 11, 10, 9, 8, 7, 6, 5}},
        {"from 4", 4, {}},
        {"from 5.5", 5.5, {5.5, 4.5}},
    };
    for (const Case& c : cases) {
        engine->sizes.clear();
        const auto field = std::make_shared<TextField>(10, 10, "never fits", "Verdana", c.size);
        field->setAutoScale(true);
        field->redraw();
        ASSERT_FALSE(engine->sizes.empty()) << c.what;
        EXPECT_EQ(engine->sizes.front(), c.size) << c.what;
        EXPECT_EQ(std::vector<double>(engine->sizes.begin() + 1, engine->sizes.end()), c.applied)
            << c.what;
    }

    // Huge sizes end in few layouts: "ab" fits 100 × 20 (96 × 16 inside)
    // from size 12 down (12 wide, 15 high).
    for (const double size : {1e9, 1e300}) {
        engine->sizes.clear();
        const auto field = std::make_shared<TextField>(100, 20, "ab", "Verdana", size);
        field->setAutoScale(true);
        field->redraw();
        EXPECT_LT(engine->sizes.size(), 200u) << size;
        EXPECT_EQ(engine->sizes.back(), 12) << size;
    }
    engine->sizes.clear();
    const auto infinite = std::make_shared<TextField>(100, 20, "ab", "Verdana", INFINITY);
    infinite->setAutoScale(true);
    infinite->redraw();
    EXPECT_LE(engine->sizes.size(), 2u);
}

// Sizes past the host's largest lay out alike: once a step changes nothing
// of the measure, the rest is searched from the smallest size up.
TEST_F(TextFieldNativeTest, AutoScaleSearchesOnceTheHostCapsTheSize) {
    engine->largestSize = 1000;
    struct Case {
        const char* what;
        double width, height;
        const char* text;
        std::vector<double> sizes;  // of each layout
    };
    const double huge = 1e9;
    const Case cases[] = {
        // 5 does not fit 10 × 10 (6 × 4 inside): it stays.
        {"fits at no size", 10, 10, "never fits", {huge, huge, huge - 1, 5}},
        // "ab" fits 96 × 16 from 12 down: 5, 6, 8, 12 fit, 20 does not,
        // then 16, 14 and 13 do not either.
        {"fits from 12", 100, 20, "ab", {huge, huge, huge - 1, 5, 6, 8, 12, 20, 16, 14, 13, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->sizes.clear();
        const auto field = std::make_shared<TextField>(c.width, c.height, c.text, "Verdana", huge);
        field->setAutoScale(true);
        field->redraw();
        EXPECT_EQ(engine->sizes, c.sizes);
    }
}

TEST_F(TextFieldNativeTest, ANullFontNameTakesTheDefaultFamily) {
    const auto field = std::make_shared<TextField>(100, 20, "a", "Courier");
    field->redraw();
    field->setFontName(std::nullopt);
    field->setText("b");
    field->redraw();
    EXPECT_EQ(engine->fonts, (std::vector<std::string>{
                                 "Courier", velmora::native::text::TextField::DEFAULT_FONT}));
}

// A host-font field whose formatText hook measures another host-font field
// with a redraw pending: each renders as it would alone.
TEST_F(TextFieldNativeTest, AFormatHookThatRendersAnotherFieldLeavesThisRenderingAlone) {
    struct Measured : TextField {
        using TextField::TextField;
        std::function<void()> onFormat;
        void formatText(velmora::native::text::TextField&,
                        velmora::native::text::TextFormat&) override {
            if (const auto step = std::exchange(onFormat, nullptr)) step();
        }
    };
    const auto make = [](const char* text, double size) {
        auto field = std::make_shared<Measured>(100, 20, text, "Verdana", size);
        field->setAutoSize(velmora::text::TextFieldAutoSize::BOTH_DIRECTIONS);
        return field;
    };
    // Fixed metrics: 10 characters of 8 pixels, one line of 20; 7 of 12, one of 30.
    const auto field = make("Outer text", 16);
    const auto other = make("Inner t", 24);
    field->onFormat = [other] { other->textBounds(); };
    const auto bounds = field->textBounds();
    EXPECT_FALSE(field->onFormat);
    EXPECT_EQ(bounds->toString(), velmora::native::geom::Rectangle(2, 2, 80, 20).toString());
    EXPECT_EQ(field->width(), 85);
    EXPECT_EQ(field->height(), 24);
    EXPECT_EQ(imageOf(*field)->texture()->width(), 85);
    EXPECT_EQ(other->textBounds()->toString(),
              velmora::native::geom::Rectangle(2, 2, 84, 30).toString());
    EXPECT_EQ(other->width(), 89);
    EXPECT_EQ(other->height(), 34);
}

TEST_F(TextFieldNativeTest, SwitchingKindsDisposesTheOtherContent) {
    const auto field = std::make_shared<TextField>(100, 20, "a", "mini");
    field->redraw();
    const auto batch = field->getChildAt(0);
    field->setFontName("Verdana");
    field->redraw();
    EXPECT_EQ(batch->parent(), nullptr);
    const auto image = imageOf(*field);
    ASSERT_TRUE(image);
    EXPECT_EQ(field->numChildren(), 1);
    const auto texture = image->texture();
    field->setText("b");
    field->redraw();
    EXPECT_TRUE(texture->root()->disposed());  // replaced by the new rendering
    const auto second = image->texture();
    field->setFontName("mini");
    field->redraw();
    EXPECT_TRUE(second->root()->disposed());
    EXPECT_EQ(image->parent(), nullptr);
    EXPECT_EQ(field->numChildren(), 1);
    field->dispose();
    field->dispose();
}

// The real engine: the drawn text stays inside the bounds the field reports,
// and comes back after a lost context without a redraw.
TEST_F(TextFieldNativeTest, RealTextInkLiesInsideItsBoundsAndSurvivesALoss) {
    velmora::native::text::TextEngine::use(nullptr);
    const auto field = std::make_shared<TextField>(120, 40, "Hello", "Verdana", 16, 0xFFFFFF);
    field->setHAlign("right");
    field->setVAlign("bottom");
    drawRaw(*field);
    const auto before = frame;
    const auto bounds = field->textBounds();
    int inked = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (at(x, y).a == 0) continue;
            ++inked;
            // One pixel of anti-aliasing around the logical bounds.
            EXPECT_TRUE(x + 1 >= bounds->x && x <= bounds->right() && y + 1 >= bounds->y &&
                        y <= bounds->bottom())
                << x << ", " << y;
        }
    }
    EXPECT_GT(inked, 20);

    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_FALSE(field->requiresRedraw());
    drawRaw(*field);
    EXPECT_EQ(frame, before);
}

// Long text at a large size with vertical auto-size: the host's engine draws
// no font below 1 pixel, so shrinking past it only narrows the lines.
TEST_F(TextFieldNativeTest, LongHostTextEndsInAFewLayoutsWithinItsBox) {
    const auto counting = std::make_shared<CountingEngine>();
    velmora::native::text::TextEngine::use(counting);
    std::string plain;
    while (plain.size() < 3000)
        plain += "Lorem ipsum dolor sit amet. ";
    // Plain and html text stop at the font of 1 pixel (scale 1 / 72): the
    // 200 wide box is 2 pixels there, and the bitmap is cropped at 2048
    // high. Sizes from the markup do not follow the scale: the pass at a
    // lower scale only narrows the lines, and the first scale is drawn.
    struct Case {
        const char* what;
        std::string text;
        bool html;
        double fontSize;
        double scale, width, height;
    };
    const Case cases[] = {
        {"plain", plain, false, 72, 1.0 / 72, 2 * 72, 2048 * 72},
        {"html", "<p>" + plain + "</p>", true, 72, 1.0 / 72, 2 * 72, 2048 * 72},
        {"sizes of the markup", "<font size='72'>" + plain + "</font>", true, 12, 1, 200, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counting->sizes.clear();
        const auto field = std::make_shared<TextField>(200, 10, c.text, "Verdana", c.fontSize);
        field->setIsHtmlText(c.html);
        field->setAutoSize("vertical");
        velmora::native::LogCapture log;
        field->redraw();
        // The first, one pass, the last again, and its drawing.
        EXPECT_EQ(counting->sizes.size(), 4u);
        EXPECT_EQ(log.entries().size(), 1u);  // cropped
        const auto image = imageOf(*field);
        ASSERT_TRUE(image);
        EXPECT_DOUBLE_EQ(image->texture()->scale(), c.scale);
        EXPECT_DOUBLE_EQ(field->width(), c.width);
        EXPECT_DOUBLE_EQ(field->height(), c.height);
    }
}

// Sizes, boxes and leadings that are not numbers, infinite or past the
// host's range, in every auto-size mode: the rendering ends after a bounded
// number of layouts with a finite box within the host's largest side.
TEST_F(TextFieldNativeTest, HostileSizesEndWithAFiniteBox) {
    const auto counting = std::make_shared<CountingEngine>();
    velmora::native::text::TextEngine::use(counting);
    struct Case {
        double fontSize, side, leading;
        bool autoScale;
    };
    std::vector<Case> cases;
    const double hostile[] = {NAN, INFINITY, -INFINITY, 1e9, 2147483648.0, -1e9, 0, 1e-320};
    for (const double value : hostile) {
        cases.push_back({value, 20, 0, false});
        cases.push_back({value, 20, 0, true});
        cases.push_back({12, value, 0, true});
        cases.push_back({12, 20, value, false});
    }
    for (const Case& c : cases) {
        for (const char* mode : {"none", "vertical", "horizontal", "bothDirections"}) {
            SCOPED_TRACE(::testing::Message()
                         << "size " << c.fontSize << ", sides " << c.side << ", leading "
                         << c.leading << ", auto-scale " << c.autoScale << ", " << mode);
            counting->sizes.clear();
            const auto field =
                std::make_shared<TextField>(0, 0, "Hello wide world\nagain", "Verdana", c.fontSize);
            field->setWidth(c.side);
            field->setHeight(c.side);
            field->setLeading(c.leading);
            field->setAutoScale(c.autoScale);
            field->setAutoSize(mode);
            velmora::native::LogCapture log;
            field->redraw();
            EXPECT_LT(counting->sizes.size(), 200u);
            const auto bounds = field->textBounds();
            for (const double measure : {field->width(), field->height(), bounds->x, bounds->y,
                                         bounds->width, bounds->height}) {
                EXPECT_TRUE(std::isfinite(measure)) << measure;
            }
            for (const double side : {field->width(), field->height()}) {
                EXPECT_GE(side, 0);
                EXPECT_LE(side, 2147483648.0);
            }
        }
    }
}

}  // namespace
