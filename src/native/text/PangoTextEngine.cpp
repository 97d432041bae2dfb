/*
 * Lays styled text out with Pango on a fixed set of font files and paints it with cairo into the
 * caller's pixels. The layout step shortens the text and adds break opportunities, maps the byte
 * offsets of runs and paragraphs to the changed text, and hands the PangoLayout to a
 * PangoLayoutText, which owns it and measures its lines once. Alignment stays out of the Pango
 * layout: it is applied line by line while drawing, for the box width given then.
 */
#include "native/text/PangoTextEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "native/Error.h"
#include "native/Lasting.h"

namespace native::text {

namespace {

constexpr const char* FONT_DIRECTORY = "/usr/share/fonts/truetype/dejavu/";
constexpr std::array<const char*, 6> FONT_FILES = {
    "DejaVuSans.ttf",          "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",     "DejaVuSerif-Bold.ttf",
};
// Italic text slants the upright faces, as fontconfig's usual synthetic rule.
constexpr const char* SYNTHETIC_OBLIQUE = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <test name="slant" compare="eq"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name>
        <matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix>
      </times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
</fontconfig>)";

constexpr double MIN_SIZE = 1;
constexpr double MAX_SIZE = 1000;
// Pango measures in 1/1024 pixel in an int: widths past this are unbounded.
constexpr double MAX_WRAP_WIDTH = 1000000;
constexpr double MAX_LEADING = 1000;
// This limit counts bytes of UTF-8, while LONGEST_WORD counts characters.
constexpr std::size_t MAX_LAID_OUT = 65536;
constexpr std::size_t LONGEST_WORD = 256;

// NaN is tested first because clamp would pass it through, and rounding it to an integer has no
// defined result. A size of 0.25 gives 1, and infinity gives 1000.
double clampedSize(double size) {
    return std::isnan(size) ? MIN_SIZE : std::clamp(size, MIN_SIZE, MAX_SIZE);
}

// Callers bound the value first, since the result must fit an int: the widest wrap, 1000000
// pixels, becomes 1024000000 units. 12.5 pixels become 12800.
int pangoUnits(double pixels) {
    return static_cast<int>(std::lround(pixels * PANGO_SCALE));
}

double pixels(int units) {
    return static_cast<double>(units) / PANGO_SCALE;
}

}  // namespace

struct PangoTextEngine::Fonts {
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;

    // Starts from an empty fontconfig configuration, so the choice of a face depends on the rule
    // and files above and not on the fonts installed on the machine.
    Fonts() {
        config = FcConfigCreate();
        if (!config || !FcConfigParseAndLoadFromMemory(
                           config, reinterpret_cast<const FcChar8*>(SYNTHETIC_OBLIQUE), FcTrue)) {
            throw Error("The text engine could not set up its fonts");
        }
        for (const char* file : FONT_FILES) {
            const std::string path = std::string(FONT_DIRECTORY) + file;
            if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
                throw Error("The text engine's font " + path +
                            " is missing (it comes with fonts-dejavu-core)");
            }
        }
        // The FreeType kind is asked for by name because the next line needs a fontconfig-based
        // map; a platform's default kind may be another.
        fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Hinted metrics and rounded positions would snap glyphs to whole pixels. With both off,
        // advances stay fractional, so line widths follow the font size closely and the spacing
        // holds under the matrix given to draw.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72);  // sizes are pixels
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
};

namespace {

// The engine's fonts: made at the first layout and never released, since
// laid-out text that outlives static destruction may still refer to them.
PangoTextEngine::Fonts& fonts() {
    // If the constructor throws, the static stays unset and the next layout tries again. All
    // layouts share this one context without a lock, so they must not be made on two threads at
    // once.
    static PangoTextEngine::Fonts* made = new PangoTextEngine::Fonts();
    return *made;
}

class PangoLayoutText : public TextLayout {
public:
    struct Line {
        int index;
        // In pixels from the layout's top left corner, before draw adds its margin of 2.
        double x, width, top, bottom, baseline;
        std::string_view align;
    };

    PangoLayoutText() = default;
    // Takes over the caller's reference to the layout, which the destructor gives back. Copying is
    // deleted because a second owner would release it again.
    PangoLayoutText(PangoLayout* layout, std::vector<StyledText::Paragraph> paragraphs)
        : mLayout(layout), mParagraphs(std::move(paragraphs)) {
        PangoLayoutIter* iter = pango_layout_get_iter(mLayout);
        int index = 0;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            // start_index counts bytes of the text Pango holds, inserted breaks included, so the
            // paragraph starts must already be moved to that text when they arrive here.
            mLines.push_back({index++, pixels(logical.x), pixels(logical.width), pixels(logical.y),
                              pixels(logical.y + logical.height),
                              pixels(pango_layout_iter_get_baseline(iter)),
                              alignAt(static_cast<std::size_t>(line->start_index))});
            mWidth = std::max(mWidth, pixels(logical.width));
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        // The height comes from the whole layout rather than from the lines, so the leading
        // between them counts.
        PangoRectangle logical;
        pango_layout_get_extents(mLayout, nullptr, &logical);
        mHeight = pixels(logical.height);
    }
    ~PangoLayoutText() override {
        if (mLayout) g_object_unref(mLayout);
    }
    PangoLayoutText(const PangoLayoutText&) = delete;
    PangoLayoutText& operator=(const PangoLayoutText&) = delete;

    double width() const override { return mWidth; }
    double height() const override { return mHeight; }

    void draw(const display::PixelCanvas& canvas, const geom::Matrix& toCanvas, double boxWidth,
              double boxHeight) const override {
        // A layout made for empty text has no PangoLayout and leaves the canvas as it is.
        if (!mLayout || canvas.width <= 0 || canvas.height <= 0) return;
        // The surface writes straight into the canvas's pixels and does not own them. The canvas
        // counts its stride in pixels of 4 bytes, cairo in bytes.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(canvas.pixels), CAIRO_FORMAT_ARGB32, canvas.width,
            canvas.height, canvas.stride * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, toCanvas.a, toCanvas.b, toCanvas.c, toCanvas.d, toCanvas.tx,
                          toCanvas.ty);
        cairo_set_matrix(cr, &matrix);
        // The box is clipped after the matrix is set, so it is in the text's own coordinates and
        // turns or scales with the text.
        cairo_rectangle(cr, 0, 0, boxWidth, boxHeight);
        cairo_clip(cr);
        // Black is the fallback for text outside every run; addStyle gives each run a foreground
        // colour that replaces it.
        cairo_set_source_rgb(cr, 0, 0, 0);
        // A margin of 2 pixels is kept on each side. In a box 100 wide the room is 96, so a
        // centred line of 40 gets an offset of 28 and starts at 30. A line wider than the room
        // gets a negative offset, and the clip cuts it.
        const double room = boxWidth - 4;
        for (const Line& line : mLines) {
            if (2 + line.top > boxHeight) break;
            // Negative leading can put a line wholly above the box; it is skipped rather than
            // ending the loop, since later lines may still show.
            if (2 + line.bottom < 0) continue;
            double offset = 0;
            if (line.align == "center") offset = (room - line.width) / 2;
            if (line.align == "right") offset = room - line.width;
            cairo_move_to(cr, 2 + offset - line.x, 2 + line.baseline);
            pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(mLayout, line.index));
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }

private:
    // The last paragraph that starts at or before the byte wins, so the paragraphs must be in
    // ascending order. With starts 0, 10 and 25, byte 12 belongs to the second. The result must
    // not outlive mParagraphs.
    std::string_view alignAt(std::size_t byte) const {
        std::string_view align = "left";
        for (const auto& paragraph : mParagraphs) {
            if (paragraph.start > byte) break;
            align = paragraph.align;
        }
        return align;
    }

    PangoLayout* mLayout = nullptr;
    std::vector<StyledText::Paragraph> mParagraphs;
    std::vector<Line> mLines;
    double mWidth = 0;
    double mHeight = 0;
};

// start and end are byte offsets in the text given to Pango, end excluded. The list takes
// ownership of each attribute inserted.
void addStyle(PangoAttrList* list, const StyledText::Style& style, unsigned start, unsigned end) {
    auto add = [&](PangoAttribute* attribute) {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(list, attribute);
    };
    add(pango_attr_family_new(PangoTextEngine::familyFor(style.font)));
    add(pango_attr_size_new_absolute(pangoUnits(clampedSize(style.size))));
    add(pango_attr_weight_new(style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL));
    add(pango_attr_style_new(style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL));
    add(pango_attr_underline_new(style.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE));
    const auto channel = [&](int shift) {
        // Pango's channels have 16 bits: times 257 stretches 0xFF to 0xFFFF and 0x80 to 0x8080, so
        // full intensity stays full.
        return static_cast<guint16>(((style.color >> shift) & 0xFF) * 257);
    };
    add(pango_attr_foreground_new(channel(16), channel(8), channel(0)));
    add(pango_attr_font_features_new(style.kerning ? "kern" : "-kern"));
}

}  // namespace

const std::shared_ptr<PangoTextEngine>& PangoTextEngine::instance() {
    static const Lasting<std::shared_ptr<PangoTextEngine>> engine(new PangoTextEngine());
    return *engine;
}

// Only ASCII letters are folded, whatever the locale, and the whole name must match. Any other
// name, an empty one included, gets the sans face. The answer is a string literal, so callers may
// keep the pointer.
const char* PangoTextEngine::familyFor(const std::string& font) {
    std::string name;
    for (char c : font)
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == "dejavu serif" || name == "_serif" || name == "serif" ||
        name == "times new roman" || name == "times" || name == "georgia") {
        return "DejaVu Serif";
    }
    if (name == "dejavu sans mono" || name == "_typewriter" || name == "monospace" ||
        name == "courier new" || name == "courier") {
        return "DejaVu Sans Mono";
    }
    return "DejaVu Sans";
}

std::unique_ptr<TextLayout> PangoTextEngine::layout(const StyledText& styled, double wrapWidth) {
    const double size = styled.firstStyle().size;
    // The test is written so that a NaN size fails it too. Such text measures 0 by 0 and never
    // touches the fonts.
    if (styled.text.empty() || !(std::isfinite(size) && size > 0)) {
        return std::make_unique<PangoLayoutText>();
    }
    // Longer text is cut at a character boundary: breaking a long paragraph
    // into lines takes time that grows faster than its length.
    std::size_t length = std::min(styled.text.size(), MAX_LAID_OUT);
    // If byte 65536 is the second byte of a two-byte character, the length drops to 65535 and the
    // whole character is left out.
    while (length < styled.text.size() && (styled.text[length] & 0xC0) == 0x80)
        --length;
    // Breaking a word into lines takes time that grows with the square of
    // its length: words of more than LONGEST_WORD characters get an
    // invisible break opportunity (U+200B) after every LONGEST_WORD.
    std::string text;
    std::vector<std::size_t> breaks;  // where one went, in the original bytes
    text.reserve(length);
    std::size_t inWord = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const char c = styled.text[at];
        // Only the first byte of a character counts, so a break never splits one. A word of 600
        // characters gets breaks before its 257th and 513th; the character after a break is the
        // first of the next stretch.
        if ((c & 0xC0) != 0x80) {
            inWord = c == ' ' || c == '\n' || c == '\r' || c == '\t' ? 0 : inWord + 1;
            if (inWord > LONGEST_WORD) {
                text += "\xE2\x80\x8B";
                breaks.push_back(at);
                inWord = 1;
            }
        }
        text += c;
    }
    // Each break adds 3 bytes. upper_bound counts the breaks at or before the byte, so an offset
    // where one went maps to the character behind it: with breaks at 256 and 512, 255 stays 255,
    // 256 becomes 259 and 600 becomes 606.
    const auto moved = [&](std::size_t byte) {
        return byte +
               3 * static_cast<std::size_t>(std::upper_bound(breaks.begin(), breaks.end(), byte) -
                                            breaks.begin());
    };
    PangoLayout* layout = pango_layout_new(fonts().context);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    for (std::size_t i = 0; i < styled.runs.size(); ++i) {
        // A run reaches to the start of the next one, the last to the end of the text. Runs beyond
        // the cut come out empty and are skipped.
        const std::size_t start = std::min(styled.runs[i].start, length);
        const std::size_t end =
            std::min(i + 1 < styled.runs.size() ? styled.runs[i + 1].start : length, length);
        if (end > start) {
            addStyle(attributes, styled.runs[i].style, static_cast<unsigned>(moved(start)),
                     static_cast<unsigned>(moved(end)));
        }
    }
    pango_layout_set_attributes(layout, attributes);
    // The layout holds its own reference to the list by now.
    pango_attr_list_unref(attributes);
    // A negative or NaN width leaves lines unwrapped.
    if (wrapWidth >= 0) {
        pango_layout_set_width(layout, pangoUnits(std::min(wrapWidth, MAX_WRAP_WIDTH)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // The leading is made finite and bounded before it is converted, as pangoUnits requires.
    const double leading = std::isfinite(styled.leading) ? styled.leading : 0;
    pango_layout_set_spacing(layout, pangoUnits(std::clamp(leading, -MAX_LEADING, MAX_LEADING)));
    std::vector<StyledText::Paragraph> paragraphs = styled.paragraphs;
    for (auto& paragraph : paragraphs)
        paragraph.start = moved(paragraph.start);
    return std::make_unique<PangoLayoutText>(layout, std::move(paragraphs));
}

}  // namespace native::text
