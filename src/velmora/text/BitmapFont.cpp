#include "velmora/text/BitmapFont.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "native/ArgumentError.h"
#include "native/Error.h"
#include "native/Log.h"
#include "native/Number.h"
#include "native/geom/Rectangle.h"
#include "native/text/validUtf8.h"
#include "native/xml/XML.h"
#include "native/xml/XMLList.h"
#include "velmora/display/Image.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/text/BitmapChar.h"
#include "velmora/text/MiniBitmapFont.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureSmoothing.h"

namespace velmora::text {

std::vector<CharLocationVector*> BitmapFont::sLines;

namespace {

// The text's characters as code points, reused by every layout so that a
// warm layout allocates nothing.
std::vector<std::int32_t> sCodes;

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

}  // namespace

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
    CharLocation::rechargePool();
    return sprite;
}

void BitmapFont::fillQuadBatch(display::QuadBatch& quadBatch, double width, double height,
                               const native::NullableString& text, double fontSize,
                               std::uint32_t color, const std::string& hAlign,
                               const std::string& vAlign, bool autoScale, bool kerning,
                               double leading) {
    refuseDisposedTexture();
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
        quadBatch.addQuad(*mHelperImage, 1.0, mHelperImage->texture(), mHelperImage->smoothing());
    }
    CharLocation::rechargePool();
}

// --- Layout -------------------------------------------------------------------------------

CharLocationVector* BitmapFont::arrangeChars(double width, double height,
                                             const native::NullableString& text, double fontSize,
                                             const std::string& hAlign, const std::string& vAlign,
                                             bool autoScale, bool kerning, double leading) {
    if (!text || text->empty()) return CharLocation::vectorFromPool();
    if (fontSize < 0) fontSize = -fontSize * mSize;
    decodeInto(*text, sCodes);

    // The sizes tried are startSize - step for step = 0, 1, ... while the
    // size is above 3. Steps at which the text surely cannot fit are skipped
    // in one go, so a huge size takes a few attempts; an infinite one, whose
    // sequence never moves, is tried once.
    // Above 2^53 one less is the same number; the decrements would reach the
    // same integers below it, so the search goes on from there.
    constexpr double kExactLimit = 9007199254740992.0;
    const auto lastStepFrom = [](double size) {
        return size > 3 && std::isfinite(size) ? std::ceil(size - 3) : 0;
    };
    double startSize = fontSize;
    double lastStep = lastStepFrom(startSize);
    double step = 0;
    double currentY = 0;
    for (;;) {
        const bool finished =
            arrangeAttempt(width, height, fontSize, autoScale, kerning, leading, currentY);
        if (finished || !autoScale || !(fontSize > 3) || step >= lastStep) break;
        if (startSize > kExactLimit) {
            startSize = kExactLimit;
            step = 0;
            lastStep = lastStepFrom(startSize);
        }
        step = nextSizeStep(width, height, startSize, step, lastStep, kerning);
        fontSize = startSize - step;
    }

    CharLocationVector* result = CharLocation::vectorFromPool();
    const double scale = fontSize / mSize;
    const double containerWidth = width / scale;
    const double containerHeight = height / scale;
    const double bottom = currentY + mLineHeight;
    double yOffset = 0;
    if (vAlign == "bottom") {
        yOffset = containerHeight - bottom;
    } else if (vAlign == "center") {
        yOffset = (containerHeight - bottom) * 0.5;
    }
    yOffset = native::toInt32(yOffset);

    for (const CharLocationVector* line : sLines) {
        if (line->empty()) continue;
        const CharLocation& last = *line->back();
        const double right = last.x - last.glyph->xOffset() + last.glyph->xAdvance();
        double xOffset = 0;
        if (hAlign == "right") {
            xOffset = containerWidth - right;
        } else if (hAlign == "center") {
            xOffset = (containerWidth - right) * 0.5;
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
                                bool kerning, double leading, double& currentY) {
    sLines.clear();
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
    const auto length = static_cast<std::int64_t>(sCodes.size());

    for (std::int64_t i = 0; i < length; ++i) {
        bool lineFull = false;
        const std::int32_t code = sCodes[static_cast<std::size_t>(i)];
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
            sLines.push_back(line);
            return true;
        }
        if (lineFull) {
            sLines.push_back(line);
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

double BitmapFont::nextSizeStep(double width, double height, double startSize, double from,
                                double last, bool kerning) const {
    // The widest glyph must fit at a line's start; that holds everywhere on a
    // line only while the pen cannot move left, so it is used only then.
    double widest = 0;
    bool penMovesRight = true;
    std::int32_t lastCharID = -1;
    for (const std::int32_t code : sCodes) {
        const auto found = mChars.find(code);
        if (found == mChars.end() || code == CHAR_NEWLINE || code == CHAR_CARRIAGE_RETURN) {
            if (code == CHAR_NEWLINE || code == CHAR_CARRIAGE_RETURN) lastCharID = -1;
            continue;
        }
        const BitmapChar& glyph = *found->second;
        if (glyph.xAdvance() < 0 || (kerning && glyph.getKerning(lastCharID) < 0))
            penMovesRight = false;
        if (glyph.width() > 0) widest = std::fmax(widest, glyph.xOffset() + glyph.width());
        lastCharID = code;
    }
    const auto cannotFit = [&](double step) {
        const double scale = (startSize - step) / mSize;
        if (!(mLineHeight <= height / scale)) return true;
        return penMovesRight && widest > width / scale;
    };
    // Larger sizes fit less: find the first step that may fit by halving.
    double low = from + 1;
    double high = last;
    if (cannotFit(high)) return last;
    while (low < high) {
        // Steps beyond 2^53 are apart by more than 1: each move goes to the
        // next representable step, so the search always ends.
        double middle = std::floor(low + (high - low) / 2);
        if (!(middle < high) || middle < low) middle = low;
        if (cannotFit(middle)) {
            const double after = middle + 1;
            low = std::fmin(high, after > middle ? after : std::nextafter(middle, INFINITY));
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace velmora::text
