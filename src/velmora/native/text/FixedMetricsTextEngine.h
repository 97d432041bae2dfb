// A text engine with fixed metrics, for tests that pin exact numbers: every
// character (a UTF-8 code point) advances half the font size, a line is 1.25
// times the font size high, and the leading is added between lines (a
// leading that lifts a line above the one before leaves the height). The size
// is that of the text's first run; one that is not finite and above 0 takes
// no room. With wrapping, lines break between words (at spaces; the spaces
// at a break take no room), and a word too long for a line is cut into lines
// of as many characters as fit, at least one. It draws nothing.
//
//   native::text::TextEngine::use(std::make_shared<native::text::FixedMetricsTextEngine>());
#pragma once

#include <memory>

#include "velmora/native/text/TextEngine.h"

namespace velmora::native::text {

class FixedMetricsTextEngine : public TextEngine {
public:
    std::unique_ptr<TextLayout> layout(const StyledText& text, double wrapWidth) override;
};

}  // namespace velmora::native::text
