// A text engine with fixed metrics, for Velmora's tests that pin exact
// numbers (not installed: it serves them alone): every character (a UTF-8
// code point) advances half the font size, a line is 1.25 times the font size
// high, and the leading is added between lines (a leading that lifts a line
// above the one before leaves the height). The size is that of the text's
// first run; one that is not finite and above 0 takes no room. With wrapping,
// lines break between words (at spaces; the spaces at a break take no room),
// and a word too long for a line is cut into lines of as many characters as
// fit, at least one. It draws nothing.
//
//   velmora::native::text::TextEngine::use(
//       std::make_shared<testsupport::FixedMetricsTextEngine>());
#pragma once

#include <memory>

#include "velmora/native/text/TextEngine.h"

namespace testsupport {

class FixedMetricsTextEngine : public velmora::native::text::TextEngine {
public:
    std::unique_ptr<velmora::native::text::TextLayout> layout(
        const velmora::native::text::StyledText& text, double wrapWidth) override;
};

}  // namespace testsupport
