#include "velmora/native/text/PangoTextEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "velmora/native/Error.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/UncaughtErrors.h"

namespace velmora::native::text {

namespace {

// The engine's six faces, the same wherever the system keeps them: each is
// only its family in its weight, upright and of normal width.
struct Face {
    const char* family;
    int weight;
    const char* name;  // as a user knows it
    const char* file;  // its usual file name
};
constexpr std::array<Face, 6> FACES = {{
    {"DejaVu Sans", FC_WEIGHT_REGULAR, "DejaVu Sans", "DejaVuSans.ttf"},
    {"DejaVu Sans", FC_WEIGHT_BOLD, "DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
    {"DejaVu Sans Mono", FC_WEIGHT_REGULAR, "DejaVu Sans Mono", "DejaVuSansMono.ttf"},
    {"DejaVu Sans Mono", FC_WEIGHT_BOLD, "DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf"},
    {"DejaVu Serif", FC_WEIGHT_REGULAR, "DejaVu Serif", "DejaVuSerif.ttf"},
    {"DejaVu Serif", FC_WEIGHT_BOLD, "DejaVu Serif Bold", "DejaVuSerif-Bold.ttf"},
}};
constexpr const char* FONTS_PACKAGE = "fonts-dejavu-core";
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
constexpr std::size_t MAX_LAID_OUT = 65536;
constexpr std::size_t LONGEST_WORD = 256;
// A run of LONG_RUN characters is at most 2,097,151 pixels long (what an int
// of 1/1024 pixel holds) at the largest size while no glyph advances more
// than 8 times the size (the fonts' widest advances about 2.1 times).
constexpr std::size_t SHORT_RUN = 128;
constexpr std::size_t LONG_RUN = 256;

double clampedSize(double size) {
    return std::isnan(size) ? MIN_SIZE : std::clamp(size, MIN_SIZE, MAX_SIZE);
}

int pangoUnits(double pixels) {
    return static_cast<int>(std::lround(pixels * PANGO_SCALE));
}

double pixels(std::int64_t units) {
    return static_cast<double>(units) / PANGO_SCALE;
}

// How much the matrix stretches a length at most (its largest singular value).
double largestStretch(const geom::Matrix& m) {
    return (std::hypot(m.a + m.d, m.c - m.b) + std::hypot(m.a - m.d, m.b + m.c)) / 2;
}

// A rectangle in a field's coordinates.
struct Area {
    double left, top, right, bottom;
};

// The field's coordinates that the matrix maps onto the canvas, with a pixel
// around it: the bounding box of the canvas mapped back.
Area canvasArea(geom::Matrix toCanvas, const display::PixelCanvas& canvas) {
    toCanvas.invert();
    Area area{INFINITY, INFINITY, -INFINITY, -INFINITY};
    const double right = canvas.width + 1.0, bottom = canvas.height + 1.0;
    for (const auto& [x, y] :
         {std::pair{-1.0, -1.0}, {right, -1.0}, {-1.0, bottom}, {right, bottom}}) {
        const double fieldX = toCanvas.a * x + toCanvas.c * y + toCanvas.tx;
        const double fieldY = toCanvas.b * x + toCanvas.d * y + toCanvas.ty;
        area = {std::min(area.left, fieldX), std::min(area.top, fieldY),
                std::max(area.right, fieldX), std::max(area.bottom, fieldY)};
    }
    return area;
}

// The logical width of a line: its runs' advances.
std::int64_t lineWidth(PangoLayoutLine* line) {
    std::int64_t width = 0;
    for (GSList* run = line->runs; run; run = run->next) {
        width += pango_glyph_string_get_width(static_cast<PangoGlyphItem*>(run->data)->glyphs);
    }
    return width;
}

// The file of a face among the fonts of the system's fontconfig
// configuration (the first listed where several hold it); "" when the
// system has no such face. A face of another family or style is never
// taken for it.
std::string faceFile(FcConfig* system, const Face& face) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    const utils::ScopeGuard release([&] {
        if (objects) FcObjectSetDestroy(objects);
        if (pattern) FcPatternDestroy(pattern);
    });
    if (!pattern || !objects ||
        !FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family)) ||
        !FcPatternAddInteger(pattern, FC_WEIGHT, face.weight) ||
        !FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN) ||
        !FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL)) {
        throw Error("The text engine could not look up its fonts");
    }
    FcFontSet* found = FcFontList(system, pattern, objects);
    std::string file;
    for (int i = 0; found && i < found->nfont && file.empty(); ++i) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
        }
    }
    if (found) FcFontSetDestroy(found);
    return file;
}

// Why a face cannot be had, and what to do.
std::string notFound(const Face& face) {
    return std::string("The text engine's font ") + face.name +
           " was not found: fontconfig lists no such face of the family \"" + face.family +
           "\". Install the DejaVu fonts (on Debian the package " + FONTS_PACKAGE + "), or put " +
           face.file + " into a folder that fontconfig reads, such as ~/.local/share/fonts";
}

}  // namespace

// The engine's font setup. A face is looked up in the system's configuration
// when a text first asks for it, and joins the engine's own configuration;
// a face that cannot be had is reported once (UncaughtErrors) and text that
// asks for it is not laid out.
struct PangoTextEngine::Fonts {
    enum class State { UNKNOWN, LOADED, MISSING };

    FcConfig* config = nullptr;
    FcConfig* system = nullptr;  // the system's configuration, read at the first look-up
    PangoContext* context = nullptr;
    std::array<State, FACES.size()> states{};

    Fonts() {
        config = FcConfigCreate();
        if (!config || !FcConfigParseAndLoadFromMemory(
                           config, reinterpret_cast<const FcChar8*>(SYNTHETIC_OBLIQUE), FcTrue)) {
            if (config) FcConfigDestroy(config);
            throw Error("The text engine could not set up its fonts");
        }
        makeContext();
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Whether the face can be drawn with, looking it up the first time.
    bool has(std::size_t face) {
        if (states[face] == State::UNKNOWN) load(face);
        return states[face] == State::LOADED;
    }

private:
    void load(std::size_t index) {
        const Face& face = FACES[index];
        if (!system) {
            system = FcInitLoadConfigAndFonts();
            if (!system) {
                throw Error("The text engine could not read the system's font configuration");
            }
        }
        const std::string file = faceFile(system, face);
        std::string failure;
        if (file.empty()) {
            failure = notFound(face);
        } else if (!FcConfigAppFontAddFile(config,
                                           reinterpret_cast<const FcChar8*>(file.c_str()))) {
            failure = "The text engine could not read its font " + file +
                      ": reinstall the package that holds it (" + FONTS_PACKAGE + " on Debian)";
        }
        if (!failure.empty()) {
            states[index] = State::MISSING;
            utils::UncaughtErrors::handle(std::make_exception_ptr(Error(failure)));
            return;
        }
        states[index] = State::LOADED;
        // Text laid out before keeps the context it was laid out in; the
        // next layout sees the face through a new one.
        makeContext();
    }

    void makeContext() {
        PangoFontMap* fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        PangoContext* made = pango_font_map_create_context(fontMap);
        g_object_unref(fontMap);  // the context holds it
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(made, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(made, 72);  // sizes are pixels
        pango_context_set_round_glyph_positions(made, FALSE);
        if (context) g_object_unref(context);
        context = made;
    }
};

namespace {

// The engine's fonts: made at the first layout and never released, since
// laid-out text that outlives static destruction may still refer to them.
PangoTextEngine::Fonts& fonts() {
    static PangoTextEngine::Fonts* made = new PangoTextEngine::Fonts();
    return *made;
}

// The face a style is drawn in (italic slants the upright face).
std::size_t faceOf(const StyledText::Style& style) {
    const std::string_view family = PangoTextEngine::familyFor(style.font);
    for (std::size_t i = 0; i < FACES.size(); ++i) {
        if (family == FACES[i].family && (FACES[i].weight == FC_WEIGHT_BOLD) == style.bold) {
            return i;
        }
    }
    return 0;
}

class PangoLayoutText : public TextLayout {
public:
    struct Line {
        PangoLayoutLine* line;
        double x, width, top, bottom, baseline;
        std::string_view align;
    };

    PangoLayoutText() = default;
    PangoLayoutText(PangoLayout* layout, std::vector<StyledText::Paragraph> paragraphs,
                    double largestSize)
        : mLayout(layout), mParagraphs(std::move(paragraphs)), mLargestSize(largestSize) {
        // Pango adds up the lines' heights, and a line's runs' widths, in an
        // int of 1/1024 pixel, which tall or long text overflows: those sums
        // are made here in 64 bits from the parts, each of which fits.
        const std::int64_t spacing = pango_layout_get_spacing(mLayout);
        std::int64_t top = 0, lowest = 0, widest = 0;
        PangoLayoutIter* iter = pango_layout_get_iter(mLayout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line(iter);
            PangoRectangle placed, own;
            pango_layout_iter_get_line_extents(iter, nullptr, &placed);  // for its x only
            pango_layout_line_get_extents(line, nullptr, &own);          // around its baseline
            const std::int64_t width = lineWidth(line);
            // A line's own left end is where its runs begin, which Pango
            // finds in its sum over the runs: past an int that sum wraps,
            // and only Pango's alignment offset is kept (the left end being 0).
            const std::int64_t x =
                width <= std::numeric_limits<std::int32_t>::max()
                    ? placed.x
                    : static_cast<std::int32_t>(static_cast<std::uint32_t>(placed.x) -
                                                static_cast<std::uint32_t>(own.x));
            const std::int64_t bottom = top + own.height;
            mLines.push_back({line, pixels(x), pixels(width), pixels(top), pixels(bottom),
                              pixels(top - own.y),
                              alignAt(static_cast<std::size_t>(line->start_index))});
            // The text reaches from the first line's top to the lowest
            // bottom: a negative leading can lift a line above the first.
            lowest = std::max(lowest, bottom);
            widest = std::max(widest, width);
            top = bottom + spacing;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        mWidth = pixels(widest);
        mHeight = pixels(lowest);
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
        if (!mLayout || canvas.width <= 0 || canvas.height <= 0) return;
        // Glyphs are made no larger on the canvas than the largest size: the
        // text is drawn as through the matrix scaled down about the box's
        // origin until its largest size stretches to MAX_SIZE at most.
        const double stretch = largestStretch(toCanvas) * mLargestSize;
        const double shrink = stretch > MAX_SIZE ? MAX_SIZE / stretch : 1;
        const geom::Matrix placed(toCanvas.a * shrink, toCanvas.b * shrink, toCanvas.c * shrink,
                                  toCanvas.d * shrink, toCanvas.tx, toCanvas.ty);
        const double determinant = placed.a * placed.d - placed.b * placed.c;
        if (!(std::isfinite(determinant) && determinant != 0)) return;
        // Only the part of the box over the canvas is worked on: Cairo's
        // coordinates end some millions of pixels out, and a tall text's
        // lines beyond the canvas need not be visited.
        const Area seen = canvasArea(placed, canvas);
        const Area clip{std::max(seen.left, 0.0), std::max(seen.top, 0.0),
                        std::min(seen.right, boxWidth), std::min(seen.bottom, boxHeight)};
        if (!(clip.left < clip.right && clip.top < clip.bottom)) return;
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(canvas.pixels), CAIRO_FORMAT_ARGB32, canvas.width,
            canvas.height, canvas.stride * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, placed.a, placed.b, placed.c, placed.d, placed.tx, placed.ty);
        cairo_set_matrix(cr, &matrix);
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        const double room = boxWidth - 4;
        // A line's glyphs may reach beyond its box: by less than the size.
        const double reach = mLargestSize;
        for (const Line& line : mLines) {
            if (2 + line.top - reach > clip.bottom || 2 + line.bottom + reach < clip.top) continue;
            double offset = 0;
            if (line.align == "center") offset = (room - line.width) / 2;
            if (line.align == "right") offset = room - line.width;
            showRuns(cr, line.line, 2 + offset - line.x, 2 + line.baseline, clip, reach);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }

private:
    // Pango places a line's runs at offsets it adds up in an int of 1/1024
    // pixel, which a long line overflows: each run is placed here from a
    // 64-bit sum and shown as a line of its own; runs wholly beside the clip
    // (with the glyphs' reach) are passed over.
    static void showRuns(cairo_t* cr, PangoLayoutLine* line, double x, double baseline,
                         const Area& clip, double reach) {
        GSList* const runs = line->runs;
        const utils::ScopeGuard restore([&] { line->runs = runs; });
        std::int64_t start = 0;
        for (GSList* run = runs; run; run = run->next) {
            const auto* item = static_cast<PangoGlyphItem*>(run->data);
            const std::int64_t width = item->start_x_offset +
                                       pango_glyph_string_get_width(item->glyphs) +
                                       item->end_x_offset;
            const double left = x + pixels(start);
            start += width;
            if (left - reach > clip.right) break;  // runs lie left to right
            if (x + pixels(start) + reach < clip.left) continue;
            GSList alone{run->data, nullptr};
            line->runs = &alone;
            cairo_move_to(cr, left, baseline);
            pango_cairo_show_layout_line(cr, line);
        }
    }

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
    double mLargestSize = 0;
    std::vector<Line> mLines;
    double mWidth = 0;
    double mHeight = 0;
};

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
    if (styled.text.empty() || !(std::isfinite(size) && size > 0)) {
        return std::make_unique<PangoLayoutText>();
    }
    // Longer text is cut at a character boundary: breaking a long paragraph
    // into lines takes time that grows faster than its length.
    std::size_t length = std::min(styled.text.size(), MAX_LAID_OUT);
    while (length < styled.text.size() && (styled.text[length] & 0xC0) == 0x80)
        --length;
    // Breaking a word into lines takes time that grows with the square of
    // its length: words of more than LONGEST_WORD characters get an
    // invisible break opportunity (U+200B) after every LONGEST_WORD.
    // Pango measures a run of text in one font (an item) in an int of 1/1024
    // pixel before it breaks it into lines, which a long run at a large size
    // overflows, so that it takes the run for one that fits. Runs are kept
    // short enough: a new one begins after a space once a run holds
    // SHORT_RUN characters, and in any case after LONG_RUN.
    std::string text;
    std::vector<std::size_t> breaks;     // where one went, in the original bytes
    std::vector<std::size_t> runStarts;  // in the bytes of `text`
    text.reserve(length);
    std::size_t inWord = 0, inRun = 0;
    bool afterSpace = false;
    for (std::size_t at = 0; at < length; ++at) {
        const char c = styled.text[at];
        if ((c & 0xC0) != 0x80) {
            if (inRun >= LONG_RUN || (afterSpace && inRun >= SHORT_RUN)) {
                runStarts.push_back(text.size());
                inRun = 0;
            }
            ++inRun;
            afterSpace = c == ' ';
            inWord = c == ' ' || c == '\n' || c == '\r' || c == '\t' ? 0 : inWord + 1;
            if (inWord > LONGEST_WORD) {
                text += "\xE2\x80\x8B";
                breaks.push_back(at);
                inWord = 1;
            }
        }
        text += c;
    }
    const auto moved = [&](std::size_t byte) {
        return byte +
               3 * static_cast<std::size_t>(std::upper_bound(breaks.begin(), breaks.end(), byte) -
                                            breaks.begin());
    };
    // Text that asks for a face that cannot be had is not laid out: it takes
    // no room and shows nothing, and the face was reported once.
    PangoTextEngine::Fonts& setup = fonts();
    for (std::size_t i = 0; i < styled.runs.size(); ++i) {
        const std::size_t start = std::min(styled.runs[i].start, length);
        const std::size_t end =
            std::min(i + 1 < styled.runs.size() ? styled.runs[i + 1].start : length, length);
        if (end > start && !setup.has(faceOf(styled.runs[i].style))) {
            return std::make_unique<PangoLayoutText>();
        }
    }
    PangoLayout* layout = pango_layout_new(setup.context);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    double largestSize = MIN_SIZE;
    for (std::size_t i = 0; i < styled.runs.size(); ++i) {
        const std::size_t start = std::min(styled.runs[i].start, length);
        const std::size_t end =
            std::min(i + 1 < styled.runs.size() ? styled.runs[i + 1].start : length, length);
        if (end > start) {
            largestSize = std::max(largestSize, clampedSize(styled.runs[i].style.size));
            addStyle(attributes, styled.runs[i].style, static_cast<unsigned>(moved(start)),
                     static_cast<unsigned>(moved(end)));
        }
    }
    // Every other run (the second, the fourth, ...) is marked with an
    // attribute that changes nothing but where runs begin.
    runStarts.push_back(text.size());
    for (std::size_t i = 0; i + 1 < runStarts.size(); i += 2) {
        PangoAttribute* mark = pango_attr_fallback_new(TRUE);
        mark->start_index = static_cast<unsigned>(runStarts[i]);
        mark->end_index = static_cast<unsigned>(runStarts[i + 1]);
        pango_attr_list_insert(attributes, mark);
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    if (wrapWidth >= 0) {
        pango_layout_set_width(layout, pangoUnits(std::min(wrapWidth, MAX_WRAP_WIDTH)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    const double leading = std::isfinite(styled.leading) ? styled.leading : 0;
    pango_layout_set_spacing(layout, pangoUnits(std::clamp(leading, -MAX_LEADING, MAX_LEADING)));
    std::vector<StyledText::Paragraph> paragraphs = styled.paragraphs;
    for (auto& paragraph : paragraphs)
        paragraph.start = moved(paragraph.start);
    return std::make_unique<PangoLayoutText>(layout, std::move(paragraphs), largestSize);
}

}  // namespace velmora::native::text
