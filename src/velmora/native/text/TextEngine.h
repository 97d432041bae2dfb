// How text fields measure and draw their text. The default engine sets text
// with real fonts (PangoTextEngine); FixedMetricsTextEngine measures with
// fixed metrics for tests that pin exact numbers. One engine is current for
// the whole process; ClassState::resetAll makes the default current again.
//
//   native::text::TextEngine::use(std::make_shared<native::text::FixedMetricsTextEngine>());
//   auto laidOut = native::text::TextEngine::current()->layout(styled, 96);
//   laidOut->width();   // the widest line, in pixels
#pragma once

#include <cstdint>
#include <memory>

#include "velmora/native/display/PixelCanvas.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/text/StyledText.h"

namespace velmora::native::text {

// Text laid out in lines by an engine.
class TextLayout {
public:
    virtual ~TextLayout() = default;

    // The logical size of the lines: the widest line with its spaces, and the
    // lines' heights with the leading between them, from the first line's top
    // to the lowest bottom (a negative leading can lift a line above the
    // first); 0 x 0 without text, never negative.
    virtual double width() const = 0;
    virtual double height() const = 0;

    // Draws the lines in a field's box (0, 0, boxWidth, boxHeight), which
    // `toCanvas` maps onto the canvas: from 2 pixels below the top, each line
    // aligned by its paragraph within the box less 2 pixels on each side.
    // Nothing is drawn outside the box.
    virtual void draw(const display::PixelCanvas& canvas, const geom::Matrix& toCanvas,
                      double boxWidth, double boxHeight) const = 0;
};

class TextEngine {
public:
    virtual ~TextEngine() = default;

    // Lays the text out, breaking lines at wrapWidth pixels (at spaces, or
    // inside a word too long for a line) when it is 0 or more; a negative
    // wrapWidth breaks lines only at line ends ("\n", "\r", "\r\n").
    virtual std::unique_ptr<TextLayout> layout(const StyledText& text, double wrapWidth) = 0;

    static const std::shared_ptr<TextEngine>& current();
    // Makes an engine current; null makes the default current.
    static void use(std::shared_ptr<TextEngine> engine);
    // Renewed by every use(), so that laid-out text knows it is stale: a stamp
    // of the display objects' counter (nextRevision), so it also tells a
    // renderer that every text field's pixels may have changed.
    static std::uint64_t generation();
};

}  // namespace velmora::native::text
