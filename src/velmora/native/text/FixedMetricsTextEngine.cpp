#include "velmora/native/text/FixedMetricsTextEngine.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "velmora/native/text/validUtf8.h"

namespace velmora::native::text {

namespace {

// Counts lines and the widest line, in characters, of text laid out in lines
// of `room` pixels with a fixed advance per character (no limit without wrap).
class LineCounter {
public:
    LineCounter(bool wrap, double room, double advance)
        : mWrap(wrap), mRoom(room), mAdvance(advance) {}

    void spaces(std::size_t count) { mPendingSpaces += count; }
    void word(std::size_t count) {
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
            const auto perLine =
                std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(mRoom / mAdvance)));
            const std::size_t full = (mLine - 1) / perLine;
            mWidest = std::max(mWidest, perLine);
            mLines += full;
            mLine -= full * perLine;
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

class FixedLayout : public TextLayout {
public:
    FixedLayout(double width, double height) : mWidth(width), mHeight(height) {}
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    void draw(const display::PixelCanvas&, const geom::Matrix&, double, double) const override {}

private:
    double mWidth;
    double mHeight;
};

}  // namespace

std::unique_ptr<TextLayout> FixedMetricsTextEngine::layout(const StyledText& styled,
                                                           double wrapWidth) {
    const double size = styled.firstStyle().size;
    // A size that is not a finite, positive number takes no room.
    const double textSize = std::isfinite(size) && size > 0 ? size : 0;
    const double advance = textSize / 2;
    const bool wrap = wrapWidth >= 0;
    LineCounter counter(wrap, wrap ? wrapWidth : 0, advance);
    const std::string_view text = styled.text;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n' || c == '\r') {
            counter.endParagraph();
            at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
            if (at == text.size()) counter.endParagraph();  // the empty line after a break
            continue;
        }
        std::size_t count = 0;
        const bool space = c == ' ';
        while (at < text.size() && text[at] != '\n' && text[at] != '\r' &&
               (text[at] == ' ') == space) {
            at += utf8CharacterLength(text, at);
            ++count;
        }
        space ? counter.spaces(count) : counter.word(count);
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') counter.endParagraph();

    // The text reaches from the first line's top to the lowest bottom: each
    // line is the previous one's height and the leading further down, so a
    // negative leading that outweighs the height lifts it instead.
    const auto lines = static_cast<double>(counter.lines());
    const double leading = std::isfinite(styled.leading) && textSize > 0 ? styled.leading : 0;
    const double lineHeight = textSize * 1.25;
    const double height =
        lines == 0 ? 0 : lineHeight + (lines - 1) * std::max(lineHeight + leading, 0.0);
    return std::make_unique<FixedLayout>(static_cast<double>(counter.widest()) * advance, height);
}

}  // namespace velmora::native::text
