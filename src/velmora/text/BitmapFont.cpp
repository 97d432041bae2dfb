#include "velmora/text/BitmapFont.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "velmora/display/Image.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/Log.h"
#include "velmora/native/Number.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/text/validUtf8.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/xml/XML.h"
#include "velmora/native/xml/XMLList.h"
#include "velmora/text/BitmapChar.h"
#include "velmora/text/MiniBitmapFont.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureSmoothing.h"

namespace velmora::text {

namespace {

std::uint64_t sAttempts = 0;
const bool REGISTERED = native::ClassState::addResetHook([] { sAttempts = 0; });

// A layout's text as code points and its lines. A missing character's trace
// runs the log sink, which may lay text out in turn, so each nesting depth
// has its own, reused so that a warm layout allocates nothing.
struct LayoutScratch {
    std::vector<std::int32_t> codes;
    std::vector<CharLocationVector*> lines;
};
std::vector<std::unique_ptr<LayoutScratch>> sScratch;
std::size_t sDepth = 0;

void decodeInto(const std::string& text, std::vector<std::int32_t>& codes) {
    codes.clear();
    const std::string_view view(text);
    for (std::size_t at = 0; at < view.size();) {
        const std::size_t length = native::text::utf8CharacterLength(view, at);
        const auto lead = static_cast<unsigned char>(view[at]);
        std::int32_t code;
        if (length == 1) {
            code = lead < 0x80 ? lead : 0xFFFD;
        } else {
            code = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(view[at + k]) & 0x3F);
        }
        codes.push_back(code);
        at += length;
    }
}

std::size_t skipSpace(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The longest decimal number at the start of the text (white space skipped
// first); NaN when there is none.
double readNumber(const std::string& text) {
    std::size_t at = skipSpace(text);
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (text.compare(at, 8, "Infinity") == 0) {
        return text[start] == '-' ? -INFINITY : INFINITY;
    }
    const std::size_t digits = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    bool any = at > digits;
    if (at < text.size() && text[at] == '.') {
        std::size_t fraction = at + 1;
        while (fraction < text.size() && isDigit(text[fraction]))
            ++fraction;
        if (fraction > at + 1 || any) {
            any = any || fraction > at + 1;
            at = fraction;
        }
    }
    if (!any) return NAN;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        const std::size_t expDigits = exponent;
        while (exponent < text.size() && isDigit(text[exponent]))
            ++exponent;
        if (exponent > expDigits) at = exponent;
    }
    return std::strtod(text.substr(start, at - start).c_str(), nullptr);
}

// The whole number at the start of the text as a 32-bit integer; 0 when
// there is none.
std::int32_t readInteger(const std::string& text) {
    std::size_t at = skipSpace(text);
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t digits = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    if (at == digits) return 0;
    return native::toInt32(std::strtod(text.substr(start, at - start).c_str(), nullptr));
}

std::shared_ptr<native::xml::XML> firstChild(const native::xml::XML& parent, const char* name) {
    const auto list = parent.children(name, "");
    return list.length() == 0 ? nullptr : list.at(0);
}

std::string attributeOf(const std::shared_ptr<native::xml::XML>& element, const char* name) {
    return element ? element->attribute(name) : std::string();
}

double numberOf(const std::shared_ptr<native::xml::XML>& element, const char* name) {
    return element ? readNumber(element->attribute(name)) : NAN;
}

// Auto-scale shrinks a text that does not fit at `start` through the sizes
// start - 1, start - 2, ... and keeps the first at which it fits, or else the
// first not above 3. Stepping through them one by one would take millions of
// attempts for a large size in a large box, so this searches the same sizes by
// halving between one known not to fit (at first, start) and one known to fit
// (the last size, when it fits): a few dozen attempts at most. Where a larger
// size never fits once a smaller one does, that is the size the one-by-one
// steps reach. Where fitting flips back as the size shrinks (possible with
// negative kerning or advances), the search keeps a size that fits while the
// size one above it does not, not necessarily the largest such size; a bounded
// search can promise no more, and the text is still set whole. When even the
// last size does not fit, its lines are output, as the one-by-one steps do.
// `fitsAt` lays out at one size; the last call is made at the size returned,
// whose lines the caller keeps.
template <class FitsAt>
double fittingSize(double start, const FitsAt& fitsAt) {
    // One less than an infinite size is the same size: it is tried once.
    if (!(start > 3) || !std::isfinite(start)) return start;
    // Above 2^53 one less is the same number too; the search goes on from
    // 2^53, below which every step lands on an exact size.
    constexpr double EXACT_LIMIT = 9007199254740992.0;
    const double top = std::fmin(start, EXACT_LIMIT);
    // Sizes are top - step. Step 0 does not fit: it is start, or 2^53 below a
    // larger start that did not fit. The last step is the first size not above 3.
    double tooLargeStep = 0;
    double fittingStep = std::ceil(top - 3);
    if (!fitsAt(top - fittingStep)) return top - fittingStep;
    bool lastTriedFits = true;
    while (fittingStep - tooLargeStep > 1) {
        const double middle = tooLargeStep + std::floor((fittingStep - tooLargeStep) / 2);
        lastTriedFits = fitsAt(top - middle);
        (lastTriedFits ? fittingStep : tooLargeStep) = middle;
    }
    if (!lastTriedFits) fitsAt(top - fittingStep);
    return top - fittingStep;
}

// When the layout that follows does not complete (out of memory, say), takes
// back what it lent and frees what it made: the pools are as they were.
auto undoOnFailure(const CharLocation::Mark& before) {
    return native::utils::ScopeGuard([&before]() noexcept { CharLocation::restore(before); });
}

}  // namespace

std::uint64_t BitmapFont::layoutAttempts() {
    return sAttempts;
}

// --- Construction -------------------------------------------------------------------------

BitmapFont::BitmapFont(std::shared_ptr<textures::Texture> texture,
                       std::shared_ptr<native::xml::XML> fontXml) {
    if (!texture && !fontXml) {
        texture = MiniBitmapFont::texture();
        fontXml = MiniBitmapFont::xml();
    } else if (texture && !fontXml) {
        throw native::ArgumentError("fontXml cannot be null!");
    }
    mName = "unknown";
    mSize = mLineHeight = mBaseline = 14;
    mTexture = std::move(texture);
    mHelperImage = std::make_shared<display::Image>(mTexture);
    parseFontXml(*fontXml);
}

BitmapFont::~BitmapFont() = default;

void BitmapFont::parseFontXml(const native::xml::XML& fontXml) {
    const double scale = mTexture->scale();
    const auto& frame = mTexture->frame();
    const double frameX = frame ? frame->x : 0;
    const double frameY = frame ? frame->y : 0;

    const auto info = firstChild(fontXml, "info");
    const auto common = firstChild(fontXml, "common");
    mName = attributeOf(info, "face");
    mSize = numberOf(info, "size") / scale;
    mLineHeight = numberOf(common, "lineHeight") / scale;
    mBaseline = numberOf(common, "base") / scale;
    if (attributeOf(info, "smooth") == "0") setSmoothing(textures::TextureSmoothing::NONE);

    if (mSize <= 0) {
        native::trace("[Velmora] Warning: invalid font size in '" + mName + "' font.");
        mSize = mSize == 0 ? 16 : -mSize;
    }

    const auto chars = fontXml.children("chars", "").children("char", "");
    for (std::size_t i = 0; i < chars.length(); ++i) {
        const auto& element = *chars.at(i);
        const std::int32_t id = readInteger(element.attribute("id"));
        const double xOffset = readNumber(element.attribute("xoffset")) / scale;
        const double yOffset = readNumber(element.attribute("yoffset")) / scale;
        const double xAdvance = readNumber(element.attribute("xadvance")) / scale;
        auto region = std::make_shared<native::geom::Rectangle>(
            frameX + readNumber(element.attribute("x")) / scale,
            frameY + readNumber(element.attribute("y")) / scale,
            readNumber(element.attribute("width")) / scale,
            readNumber(element.attribute("height")) / scale);
        auto glyphTexture = textures::Texture::fromTexture(mTexture, region);
        addChar(id, std::make_shared<BitmapChar>(id, std::move(glyphTexture), xOffset, yOffset,
                                                 xAdvance));
    }

    const auto kernings = fontXml.children("kernings", "").children("kerning", "");
    for (std::size_t i = 0; i < kernings.length(); ++i) {
        const auto& element = *kernings.at(i);
        const std::int32_t first = readInteger(element.attribute("first"));
        const std::int32_t second = readInteger(element.attribute("second"));
        const double amount = readNumber(element.attribute("amount")) / scale;
        if (const auto glyph = getChar(second)) glyph->addKerning(first, amount);
    }
}

void BitmapFont::dispose() {
    if (mTexture) mTexture->dispose();
}

// --- Glyphs -------------------------------------------------------------------------------

std::shared_ptr<BitmapChar> BitmapFont::getChar(std::int32_t charID) const {
    const auto found = mChars.find(charID);
    return found == mChars.end() ? nullptr : found->second;
}

void BitmapFont::addChar(std::int32_t charID, std::shared_ptr<BitmapChar> bitmapChar) {
    mChars[charID] = std::move(bitmapChar);
}

std::shared_ptr<std::vector<std::int32_t>> BitmapFont::getCharIDs(
    std::shared_ptr<std::vector<std::int32_t>> result) const {
    if (!result) result = std::make_shared<std::vector<std::int32_t>>();
    for (const auto& entry : mChars)
        result->push_back(entry.first);
    return result;
}

bool BitmapFont::hasChars(const native::NullableString& text) const {
    if (!text) return true;
    std::vector<std::int32_t> codes;
    decodeInto(*text, codes);
    for (const std::int32_t code : codes) {
        if (code != CHAR_SPACE && code != CHAR_TAB && code != CHAR_NEWLINE &&
            code != CHAR_CARRIAGE_RETURN && !getChar(code)) {
            return false;
        }
    }
    return true;
}

const std::string& BitmapFont::smoothing() const {
    return mHelperImage->smoothing();
}

void BitmapFont::setSmoothing(const std::string& value) {
    mHelperImage->setSmoothing(value);
}

// --- Output -------------------------------------------------------------------------------

void BitmapFont::refuseDisposedTexture() const {
    const auto root = mTexture ? mTexture->root() : nullptr;
    // Its glyphs would sample freed GPU memory.
    if (root && root->disposed())
        throw native::Error("The font '" + mName + "' cannot draw: its texture was disposed.");
}

std::shared_ptr<display::Sprite> BitmapFont::createSprite(double width, double height,
                                                          const native::NullableString& text,
                                                          double fontSize, std::uint32_t color,
                                                          const std::string& hAlign,
                                                          const std::string& vAlign, bool autoScale,
                                                          bool kerning) {
    refuseDisposedTexture();
    // Only what this layout lends goes back: one running around it (from a log
    // sink) keeps its records.
    const CharLocation::Mark before = CharLocation::mark();
    auto undo = undoOnFailure(before);
    const CharLocationVector& locations =
        *arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning, 0);
    auto sprite = std::make_shared<display::Sprite>();
    for (const CharLocation* location : locations) {
        auto image = location->glyph->createImage();
        image->setX(location->x);
        image->setY(location->y);
        image->setScaleY(location->scale);
        image->setScaleX(location->scale);
        image->setColor(color);
        sprite->addChild(image);
    }
    undo.dismiss();
    CharLocation::rechargeSince(before);
    return sprite;
}

void BitmapFont::fillQuadBatch(display::QuadBatch& quadBatch, double width, double height,
                               const native::NullableString& text, double fontSize,
                               std::uint32_t color, const std::string& hAlign,
                               const std::string& vAlign, bool autoScale, bool kerning,
                               double leading) {
    refuseDisposedTexture();
    const CharLocation::Mark before = CharLocation::mark();
    auto undo = undoOnFailure(before);
    const CharLocationVector& locations =
        *arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning, leading);
    mHelperImage->setColor(color);
    for (const CharLocation* location : locations) {
        mHelperImage->setTexture(location->glyph->texture());
        mHelperImage->readjustSize();
        mHelperImage->setX(location->x);
        mHelperImage->setY(location->y);
        mHelperImage->setScaleY(location->scale);
        mHelperImage->setScaleX(location->scale);
        quadBatch.addImage(*mHelperImage);
    }
    undo.dismiss();
    CharLocation::rechargeSince(before);
}

// --- Layout -------------------------------------------------------------------------------

CharLocationVector* BitmapFont::arrangeChars(double width, double height,
                                             const native::NullableString& text, double fontSize,
                                             const std::string& hAlign, const std::string& vAlign,
                                             bool autoScale, bool kerning, double leading) {
    if (!text || text->empty()) return CharLocation::vectorFromPool();
    if (fontSize < 0) fontSize = -fontSize * mSize;
    if (sDepth == sScratch.size()) sScratch.push_back(std::make_unique<LayoutScratch>());
    LayoutScratch& scratch = *sScratch[sDepth++];
    const native::utils::ScopeGuard leave([&scratch]() noexcept {
        scratch.lines.clear();
        --sDepth;
    });
    decodeInto(*text, scratch.codes);
    // Read before the log sink can run and change them.
    const bool right = hAlign == "right";
    const bool center = hAlign == "center";
    const bool bottom = vAlign == "bottom";
    const bool middle = vAlign == "center";

    // Each attempt takes back the records and lines of the one before, so
    // retries do not add to the pools.
    const CharLocation::Mark before = CharLocation::mark();
    double currentY = 0;
    const auto fitsAt = [&](double size) {
        CharLocation::rechargeSince(before);
        return arrangeAttempt(width, height, size, autoScale, kerning, leading, scratch.codes,
                              scratch.lines, currentY);
    };
    if (!fitsAt(fontSize) && autoScale) fontSize = fittingSize(fontSize, fitsAt);

    CharLocationVector* result = CharLocation::vectorFromPool();
    const double scale = fontSize / mSize;
    const double containerWidth = width / scale;
    const double containerHeight = height / scale;
    const double textBottom = currentY + mLineHeight;
    double yOffset = 0;
    if (bottom) {
        yOffset = containerHeight - textBottom;
    } else if (middle) {
        yOffset = (containerHeight - textBottom) * 0.5;
    }
    yOffset = native::toInt32(yOffset);

    for (const CharLocationVector* line : scratch.lines) {
        if (line->empty()) continue;
        const CharLocation& last = *line->back();
        const double lineRight = last.x - last.glyph->xOffset() + last.glyph->xAdvance();
        double xOffset = 0;
        if (right) {
            xOffset = containerWidth - lineRight;
        } else if (center) {
            xOffset = (containerWidth - lineRight) * 0.5;
        }
        xOffset = native::toInt32(xOffset);
        for (CharLocation* location : *line) {
            location->x = scale * (xOffset + location->x + mOffsetX);
            location->y = scale * (yOffset + location->y + mOffsetY);
            location->scale = scale;
            if (location->glyph->width() > 0 && location->glyph->height() > 0)
                result->push_back(location);
        }
    }
    return result;
}

bool BitmapFont::arrangeAttempt(double width, double height, double fontSize, bool autoScale,
                                bool kerning, double leading,
                                const std::vector<std::int32_t>& codes,
                                std::vector<CharLocationVector*>& lines, double& currentY) {
    ++sAttempts;
    lines.clear();
    const double scale = fontSize / mSize;
    const double containerWidth = width / scale;
    const double containerHeight = height / scale;
    if (!(mLineHeight <= containerHeight)) return false;

    CharLocationVector* line = CharLocation::vectorFromPool();
    double currentX = 0;
    currentY = 0;
    std::int64_t lastWhitespace = -1;
    // The line's record count just after the last whitespace's own record:
    // a break cuts back to it (characters without a glyph have no record, so
    // counting text positions would take real glyphs too).
    std::size_t recordsAtWhitespace = 0;
    std::int32_t lastCharID = -1;
    const auto length = static_cast<std::int64_t>(codes.size());

    for (std::int64_t i = 0; i < length; ++i) {
        bool lineFull = false;
        const std::int32_t code = codes[static_cast<std::size_t>(i)];
        const auto found = mChars.find(code);
        const BitmapChar* glyph = found == mChars.end() ? nullptr : found->second.get();

        if (code == CHAR_NEWLINE || code == CHAR_CARRIAGE_RETURN) {
            lineFull = true;
        } else if (!glyph) {
            native::trace("[Velmora] Missing character:", code);
        } else {
            if (kerning) currentX += glyph->getKerning(lastCharID);
            CharLocation* location = CharLocation::instanceFromPool(found->second);
            location->x = currentX + glyph->xOffset();
            location->y = currentY + glyph->yOffset();
            line->push_back(location);
            if (code == CHAR_SPACE || code == CHAR_TAB) {
                lastWhitespace = i;
                recordsAtWhitespace = line->size();
            }
            currentX += glyph->xAdvance();
            lastCharID = code;

            if (location->x + glyph->width() > containerWidth) {
                if (autoScale && lastWhitespace == -1) return false;
                if (lastWhitespace == -1) {
                    line->pop_back();
                    i -= 1;
                } else {
                    line->resize(recordsAtWhitespace);
                    i = lastWhitespace;
                }
                if (line->empty()) return false;
                lineFull = true;
            }
        }

        if (i == length - 1) {
            lines.push_back(line);
            return true;
        }
        if (lineFull) {
            lines.push_back(line);
            if (lastWhitespace == i) line->pop_back();
            if (currentY + leading + 2 * mLineHeight <= containerHeight) {
                line = CharLocation::vectorFromPool();
                currentX = 0;
                currentY += mLineHeight + leading;
                lastWhitespace = -1;
                lastCharID = -1;
            } else {
                return false;
            }
        }
    }
    return false;
}

}  // namespace velmora::text
