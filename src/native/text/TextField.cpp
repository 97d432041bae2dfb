#include "native/text/TextField.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "native/ArgumentError.h"
#include "native/Number.h"
#include "native/text/TextFieldAutoSize.h"
#include "native/text/TextFormatAlign.h"

namespace native::text {

namespace {

// The byte length of the character at `at`: a whole, valid UTF-8 sequence, or
// 1 for a byte outside one.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    // smallest is the lowest code that needs a sequence of this length; a lower one means the
    // character was encoded in too many bytes.
    std::uint32_t code, smallest;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07u, smallest = 0x10000;
    } else {
        return 1;
    }
    // A sequence cut off by the end of the text counts as single bytes.
    if (text.size() - at < length) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 1;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = code << 6 | (next & 0x3Fu);
    }
    // Turns away overlong forms (C0 80 yields 0, below 0x80), codes past the Unicode range and
    // surrogates.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 1;
    return length;
}

// Counts lines and the widest line, in characters, of text laid out in lines
// of `room` pixels with a fixed advance per character (no limit without wrap).
class LineCounter {
public:
    LineCounter(bool wrap, double room, double advance)
        : mWrap(wrap), mRoom(room), mAdvance(advance) {}

    // Spaces wait until the next word decides whether they stay on the line or vanish at a wrap.
    void spaces(std::size_t count) { mPendingSpaces += count; }
    void word(std::size_t count) {
        // With room for 16 characters, a word of 12 after a word of 5 and a space would make 18,
        // so the line ends at 5 and the next begins with 12.
        const std::size_t joined = mLine + mPendingSpaces + count;
        if (!mWrap || mLine == 0 || fits(joined)) {
            mLine = joined;
        } else {
            endLine();
            mLine = count;
        }
        mPendingSpaces = 0;
        // A word longer than a line is cut into lines that each hold as many
        // characters as fit, at least one.
        if (mWrap && !fits(mLine)) {
            // With 16 to a line, a word of 40 becomes 16, 16 and an open line of 8 that the next
            // word may join. An advance of 0 never reaches this division, since everything then
            // fits.
            const auto perLine =
                std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(mRoom / mAdvance)));
            while (mLine > perLine) {
                const std::size_t rest = mLine - perLine;
                mLine = perLine;
                endLine();
                mLine = rest;
            }
        }
    }
    void endParagraph() {
        // Spaces count at the end of a line only when lines do not wrap.
        if (!mWrap) mLine += mPendingSpaces;
        endLine();
    }
    std::size_t lines() const { return mLines; }
    std::size_t widest() const { return mWidest; }

private:
    bool fits(std::size_t characters) const {
        return static_cast<double>(characters) * mAdvance <= mRoom;
    }
    void endLine() {
        mWidest = std::max(mWidest, mLine);
        ++mLines;
        mLine = 0;
        mPendingSpaces = 0;
    }

    bool mWrap;
    double mRoom;
    double mAdvance;
    std::size_t mLine = 0;
    std::size_t mPendingSpaces = 0;
    std::size_t mLines = 0;
    std::size_t mWidest = 0;
};

}  // namespace

TextField::TextField()
    : mDefaultFormat(DEFAULT_FONT, DEFAULT_SIZE, 0x000000, false, false, false, "", "",
                     TextFormatAlign::LEFT),
      mAutoSize(TextFieldAutoSize::NONE) {}

void TextField::setText(std::string text) {
    mText = std::move(text);
    // The size is taken from the format here and kept in mTextSize, which later layouts use.
    const double size = mDefaultFormat.size().value_or(DEFAULT_SIZE);
    // A size that is not a finite, positive number takes no room.
    mTextSize = std::isfinite(size) && size > 0 ? size : 0;
    layout();
}

// Properties that the given format leaves unset keep their present values. The measured size does
// not change here: a new font size counts from the next setText.
void TextField::setDefaultTextFormat(const TextFormat& format) {
    TextFormat merged = mDefaultFormat;
    if (format.font()) merged.setFont(format.font());
    if (format.size()) merged.setSize(format.size());
    if (format.color()) merged.setColor(format.color());
    if (format.bold()) merged.setBold(format.bold());
    if (format.italic()) merged.setItalic(format.italic());
    if (format.underline()) merged.setUnderline(format.underline());
    if (format.url()) merged.setUrl(format.url());
    if (format.target()) merged.setTarget(format.target());
    if (format.align()) merged.setAlign(format.align());
    mDefaultFormat = std::move(merged);
}

double TextField::checkedSize(const char* what, double value) {
    // Written as a negated range so that NaN is refused as well. The setters assign only after
    // this returns, so a refused value leaves the field unchanged.
    if (!(value >= 0 && value <= MAX_SIZE)) {
        throw ArgumentError(std::string("Invalid text field ") + what + " " +
                            numberToString(value) + ": it must lie from 0 to " +
                            numberToString(MAX_SIZE) + " pixels");
    }
    return value;
}

void TextField::setWidth(double width) {
    mWidth = checkedSize("width", width);
    layout();
}

void TextField::setHeight(double height) {
    mHeight = checkedSize("height", height);
    layout();
}

void TextField::setWordWrap(bool wordWrap) {
    mWordWrap = wordWrap;
    layout();
}

void TextField::setAutoSize(const std::string& autoSize) {
    if (autoSize != TextFieldAutoSize::NONE && autoSize != TextFieldAutoSize::LEFT &&
        autoSize != TextFieldAutoSize::CENTER && autoSize != TextFieldAutoSize::RIGHT) {
        throw ArgumentError(
            "Error #2008: Parameter autoSize must be one of the accepted values (got \"" +
                autoSize + "\").",
            2008);
    }
    mAutoSize = autoSize;
    layout();
}

void TextField::layout() {
    const double advance = mTextSize / 2;
    // The text has a margin of 2 pixels on each side. A field narrower than 4 has no room, and
    // wrapping then puts one character on each line.
    LineCounter counter(mWordWrap, std::max(mWidth - 4, 0.0), advance);
    const std::string_view text = mText;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n' || c == '\r') {
            counter.endParagraph();
            // A carriage return with a line feed is one break, not two.
            at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
            if (at == text.size()) counter.endParagraph();  // the empty line after a break
            continue;
        }
        std::size_t count = 0;
        const bool space = c == ' ';
        // Takes a run made up wholly of spaces or wholly of other characters; a tab therefore
        // counts as part of a word.
        while (at < text.size() && text[at] != '\n' && text[at] != '\r' &&
               (text[at] == ' ') == space) {
            at += characterLength(text, at);
            ++count;
        }
        space ? counter.spaces(count) : counter.word(count);
    }
    // Closes a last line that no break ended. Empty text has no lines and a height of 0.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') counter.endParagraph();

    // At size 12, "hello" measures 5 * 6 = 30 by 12 * 1.25 = 15 pixels.
    mTextWidth = static_cast<double>(counter.widest()) * advance;
    mTextHeight = static_cast<double>(counter.lines()) * mTextSize * 1.25;
    if (mAutoSize == TextFieldAutoSize::NONE) return;
    // The height follows the text even when it wraps; the width then stays, because the wrapping
    // was worked out from it.
    mHeight = mTextHeight + 4;
    if (mWordWrap) return;
    const double width = mTextWidth + 4;
    // The shift uses the old width, so mWidth is assigned last. Going from 100 to 34 moves x by 33
    // to hold the centre, or by 66 to hold the right edge.
    if (mAutoSize == TextFieldAutoSize::CENTER) setX(x() + (mWidth - width) / 2);
    if (mAutoSize == TextFieldAutoSize::RIGHT) setX(x() + (mWidth - width));
    mWidth = width;
}

}  // namespace native::text
