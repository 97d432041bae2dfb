#include "velmora/native/text/TextField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/filters/BitmapFilter.h"
#include "velmora/native/text/FixedMetricsTextEngine.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/native/text/TextFieldAutoSize.h"
#include "velmora/native/text/TextFormatAlign.h"

namespace {

using velmora::native::text::TextField;
using velmora::native::text::TextFieldAutoSize;
using velmora::native::text::TextFormat;

// Tests that pin exact numbers measure with the fixed-metric engine: a
// character advances size / 2, a line is size * 1.25 high, and a wrapped line
// has the field's width less 4 pixels. At the default size 12: 6 and 15 pixels.
class FixedMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::native::text::TextEngine::use(
            std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    }
};

TEST_F(FixedMetricsTest, MeasuresTextWithFixedMetrics) {
    struct Case {
        const char* name;
        std::string text;
        bool wrap;
        double width;
        double textWidth, textHeight;
    };
    const Case cases[] = {
        {"empty", "", false, 100, 0, 0},
        {"one line", "abc", false, 100, 18, 15},
        {"line feed", "ab\ncde", false, 100, 18, 30},
        {"every line end", "ab\r\ncde\rf", false, 100, 18, 45},
        {"final line feed opens a line", "a\n", false, 100, 6, 30},
        {"blank line", "a\n\nb", false, 100, 6, 45},
        {"trailing spaces count without wrap", "ab  ", false, 10, 24, 15},
        // Characters are code points; a byte outside a valid sequence counts one.
        {"two-byte character", "h\xC3\xA9llo", false, 100, 30, 15},
        {"four-byte character", "\xF0\x9F\x98\x80", false, 100, 6, 15},
        {"stray bytes", "\xFF\xFE", false, 100, 12, 15},
        {"cut sequence", "\xE2\x82", false, 100, 12, 15},
        {"overlong form", "\xC0\xAF", false, 100, 12, 15},
        {"surrogate", "\xED\xA0\x80", false, 100, 18, 15},
        // Wrapped at 40 - 4 = 36 pixels: six characters.
        {"words that just fit", "aaa bb cc", true, 40, 36, 30},
        {"spaces between words count", "ab   cd", true, 40, 12, 30},
        {"long word is cut", "abcdefghijklmn", true, 40, 36, 45},
        {"leading spaces stay with the first word", "  abcdefgh", true, 40, 36, 30},
        {"no room: a character per line", "abc", true, 2, 6, 45},
        {"wrap with room to spare", "ab cd", true, 100, 30, 15},
        {"widest field", "ab cd", true, 2147483647, 30, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextField field;
        field.setWordWrap(c.wrap);
        field.setWidth(c.width);
        field.setText(c.text);
        EXPECT_EQ(field.textWidth(), c.textWidth);
        EXPECT_EQ(field.textHeight(), c.textHeight);
        EXPECT_EQ(field.width(), c.width);  // no auto-size: the size stays
        EXPECT_EQ(field.height(), 100.0);
    }
}

// Lines of 15 pixels (size 12); each further line lies the height and the
// leading below the one before, and the text reaches to the lowest bottom.
TEST_F(FixedMetricsTest, TheLeadingGoesBetweenLinesAndTheHeightIsNeverNegative) {
    struct Case {
        double leading;
        double oneLine, threeLines;
    };
    const Case cases[] = {
        {0, 15, 45}, {3, 15, 51}, {-5, 15, 35}, {-15, 15, 15}, {-100, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leading);
        TextField field;
        TextFormat format;
        format.setLeading(c.leading);
        field.setDefaultTextFormat(format);
        field.setText("a");
        EXPECT_EQ(field.textHeight(), c.oneLine);
        field.setText("a\nb\nc");
        EXPECT_EQ(field.textHeight(), c.threeLines);
    }
}

// What a field reports stays within what its size can hold, so that an
// auto-sized field takes at most the largest size.
TEST_F(FixedMetricsTest, ExtentsPastTheLargestFieldSizeAreCapped) {
    constexpr double LARGEST_TEXT = TextField::MAX_SIZE - 4;
    struct Case {
        const char* name;
        std::string text;
        double size;
        double textWidth, textHeight;
    };
    // At size 1e9 a character advances 5e8 and a line is 1.25e9 high.
    const Case cases[] = {
        {"within", "a", 1e9, 5e8, 1.25e9},
        {"too wide", "aaaaa", 1e9, LARGEST_TEXT, 1.25e9},
        {"too high", "a\na", 1e9, 5e8, LARGEST_TEXT},
        {"far too large", "aaaa\na", 1e300, LARGEST_TEXT, LARGEST_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextField field;
        field.setDefaultTextFormat(TextFormat(std::nullopt, c.size));
        field.setAutoSize(TextFieldAutoSize::LEFT);
        field.setText(c.text);
        EXPECT_EQ(field.textWidth(), c.textWidth);
        EXPECT_EQ(field.textHeight(), c.textHeight);
        EXPECT_EQ(field.width(), c.textWidth + 4);
        EXPECT_EQ(field.height(), c.textHeight + 4);
    }
}

TEST_F(FixedMetricsTest, AutoSizeFitsTheFieldToItsText) {
    struct Case {
        const char* autoSize;
        double x, width, height;
    };
    // "abcd" at size 12: 24 x 15 pixels of text, so a 28 x 19 field.
    const Case cases[] = {
        {TextFieldAutoSize::NONE, 100, 100, 100},
        {TextFieldAutoSize::LEFT, 100, 28, 19},
        {TextFieldAutoSize::CENTER, 136, 28, 19},  // the centre stays at 150
        {TextFieldAutoSize::RIGHT, 172, 28, 19},   // the right edge stays at 200
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.autoSize);
        TextField field;
        field.setX(100);
        field.setAutoSize(c.autoSize);
        field.setText("abcd");
        EXPECT_EQ(field.x(), c.x);
        EXPECT_EQ(field.width(), c.width);
        EXPECT_EQ(field.height(), c.height);
    }
}

// The fatal-error panel's field, in real fonts: it keeps its width, wraps the
// message into two lines and fits its height to them.
TEST(TextFieldTest, TheErrorPanelFieldKeepsItsWidthAndFitsItsHeight) {
    auto panelField = [](const std::string& text) {
        auto field = std::make_shared<TextField>();
        TextFormat format("Verdana", 14, 0xFFFFFF);
        format.setAlign(velmora::native::text::TextFormatAlign::CENTER);
        field->setDefaultTextFormat(format);
        field->setWordWrap(true);
        field->setWidth(0.75 * 640);
        field->setAutoSize(TextFieldAutoSize::CENTER);
        field->setText(text);
        return field;
    };
    const auto oneLine = panelField("Context3D");
    const auto field = panelField(
        "Context3D not available! Possible reasons: wrong renderMode or missing device support.");
    EXPECT_GT(field->textWidth(), 300.0);
    EXPECT_LE(field->textWidth(), 476.0);
    EXPECT_GT(oneLine->textHeight(), 14.0);
    EXPECT_EQ(field->textHeight(), 2 * oneLine->textHeight());
    EXPECT_EQ(field->width(), 480.0);
    EXPECT_EQ(field->height(), field->textHeight() + 4);
    EXPECT_EQ(field->x(), 0.0);
}

TEST_F(FixedMetricsTest, TheDefaultFormatAppliesToTextSetLater) {
    TextField field;
    EXPECT_EQ(field.defaultTextFormat().font(), "_serif");
    EXPECT_EQ(field.defaultTextFormat().size(), 12.0);
    EXPECT_EQ(field.defaultTextFormat().color(), 0u);
    EXPECT_EQ(field.defaultTextFormat().align(), "left");
    field.setText("ab");
    field.setDefaultTextFormat(TextFormat("Verdana", std::nullopt, 0xFFFFFF));
    EXPECT_EQ(field.defaultTextFormat().font(), "Verdana");
    EXPECT_EQ(field.defaultTextFormat().size(), 12.0);  // unset: kept
    EXPECT_EQ(field.defaultTextFormat().color(), 0xFFFFFFu);
    // Reading gives a copy: its size can be changed and stored back.
    TextFormat copy = field.defaultTextFormat();
    copy.setSize(20);
    EXPECT_EQ(field.defaultTextFormat().size(), 12.0);
    field.setDefaultTextFormat(copy);
    EXPECT_EQ(field.textWidth(), 12.0);  // the text keeps its size
    field.setText("ab");
    EXPECT_EQ(field.textWidth(), 20.0);
    EXPECT_EQ(field.textHeight(), 25.0);
    // A size that cannot be laid out takes no room.
    field.setDefaultTextFormat(TextFormat(std::nullopt, std::numeric_limits<double>::quiet_NaN()));
    field.setText("ab");
    EXPECT_EQ(field.textWidth(), 0.0);
}

TEST(TextFieldTest, RefusesBadValuesAndKeepsItsState) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    TextField field;
    field.setText("abc");
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"unknown auto-size", [&] { field.setAutoSize("middle"); }},
        {"NaN width", [&] { field.setWidth(NaN); }},
        {"negative width", [&] { field.setWidth(-1); }},
        {"infinite height", [&] { field.setHeight(INFINITY); }},
        {"height past the largest", [&] { field.setHeight(2147483648.0); }},
        {"unknown alignment",
         [&] {
             TextFormat format;
             format.setAlign("middle");
         }},
        {"unknown alignment in the constructor",
         [&] { TextFormat("a", 1, 0, {}, {}, {}, {}, {}, "middle"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.set(), velmora::native::ArgumentError);
        EXPECT_EQ(field.autoSize(), "none");
        EXPECT_EQ(field.width(), 100.0);
        EXPECT_EQ(field.height(), 100.0);
    }
    field.setHeight(2147483647);
    EXPECT_EQ(field.height(), 2147483647.0);
}

TEST(TextFieldTest, ColoursDropTheirTopByte) {
    TextField field;
    field.setBackgroundColor(0xFF550000);
    EXPECT_EQ(field.backgroundColor(), 0x550000u);
    TextFormat format("Verdana", 14, 0x12FFFFFF);
    EXPECT_EQ(format.color(), 0xFFFFFFu);
}

// An engine that lays the text out, then runs its step (once), then reads
// the text it was given through what it took before the step.
class SteppingEngine : public velmora::native::text::TextEngine {
public:
    std::unique_ptr<velmora::native::text::TextLayout> layout(
        const velmora::native::text::StyledText& text, double wrapWidth) override {
        auto laidOut = mFixed.layout(text, wrapWidth);
        const char* const begin = text.text.data();
        const std::size_t size = text.text.size();
        if (const auto once = std::exchange(step, nullptr)) once();
        given->emplace_back(begin, size);
        return laidOut;
    }
    std::function<void()> step;
    // Each text as the engine read it after its step.
    std::shared_ptr<std::vector<std::string>> given = std::make_shared<std::vector<std::string>>();

private:
    velmora::native::text::FixedMetricsTextEngine mFixed;
};

// The engine is user code: it may make another engine current (dropping
// itself) or set the text it is laying out. The read that started the
// layout measures the text it began with; the next one lays out again.
TEST(TextFieldTest, AnEngineMayChangeTheCurrentEngineOrTheTextWhileItLaysOut) {
    const std::string text = "twenty characters!!!";  // 20 × 6 pixels
    struct Case {
        const char* name;
        std::function<void(TextField&)> step;
        double firstWidth, nextWidth;
    };
    const Case cases[] = {
        {"another engine made current",
         [](TextField&) {
             velmora::native::text::TextEngine::use(
                 std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
         },
         120, 120},
        {"the field's text set", [](TextField& f) { f.setText("ab"); }, 120, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = std::make_shared<SteppingEngine>();
        velmora::native::text::TextEngine::use(engine);
        const auto field = std::make_shared<TextField>();
        field->setText(text);
        engine->step = [&c, raw = field.get()] { c.step(*raw); };
        const auto given = engine->given;
        engine.reset();  // the current slot is its only owner
        EXPECT_EQ(field->textWidth(), c.firstWidth);
        EXPECT_EQ(given->front(), text);
        EXPECT_EQ(field->textWidth(), c.nextWidth);
    }
    velmora::native::text::TextEngine::use(nullptr);
}

// The engine drops the last owner of the field it lays out, during a read
// of its size or while an auto-sized field takes its size.
TEST(TextFieldTest, AnEngineMayDropTheFieldItLaysOut) {
    struct Case {
        const char* name;
        bool autoSized;
        std::function<void(TextField&)> call;
    };
    const Case cases[] = {
        {"reading the width", false, [](TextField& f) { EXPECT_EQ(f.textWidth(), 12); }},
        {"setting an auto-sized field's text", true, [](TextField& f) { f.setText("abc"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = std::make_shared<SteppingEngine>();
        velmora::native::text::TextEngine::use(engine);
        // Not through make_shared, whose one block would outlive the field
        // while weak references remain: the sanitizers see its memory freed.
        auto owner = std::make_shared<std::shared_ptr<TextField>>(new TextField());
        TextField* const field = owner->get();
        field->setText("ab");
        if (c.autoSized) field->setAutoSize(TextFieldAutoSize::LEFT);
        const std::weak_ptr<TextField> watched = *owner;
        engine->step = [owner] { owner->reset(); };
        c.call(*field);
        EXPECT_TRUE(watched.expired());
    }
    velmora::native::text::TextEngine::use(nullptr);
}

// A filter whose copying (once) sets the filters of the field that copies it.
class ReplacingFilter : public velmora::native::filters::BitmapFilter {
public:
    ReplacingFilter(std::shared_ptr<TextField*> field, double tag)
        : mField(std::move(field)), mTag(tag) {}
    std::optional<double> property(std::string_view name) const override {
        return name == "tag" ? std::optional(mTag) : std::nullopt;
    }
    std::shared_ptr<BitmapFilter> clone() const override {
        if (TextField* const field = std::exchange(*mField, nullptr)) {
            field->setFilters({std::make_shared<ReplacingFilter>(mField, 2)});
        }
        return std::make_shared<ReplacingFilter>(mField, mTag);
    }
    Margins margins() const override { return {}; }
    void apply(const velmora::native::display::PixelCanvas&, const Area&) const override {}

private:
    std::shared_ptr<TextField*> mField;
    double mTag;
};

// Reading the filters copies them; a copy that sets the field's filters
// leaves the read with copies of the ones it began with.
TEST(TextFieldTest, ACopiedFilterMaySetTheFieldsFilters) {
    TextField field;
    const auto target = std::make_shared<TextField*>(nullptr);
    field.setFilters({std::make_shared<ReplacingFilter>(target, 1),
                      std::make_shared<ReplacingFilter>(target, 1)});
    *target = &field;
    const auto read = field.filters();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1]->property("tag"), 1);
    ASSERT_EQ(field.filters().size(), 1u);
    EXPECT_EQ(field.filters()[0]->property("tag"), 2);
}

}  // namespace
