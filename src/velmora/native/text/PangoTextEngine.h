// The default text engine: real fonts, laid out and drawn by Pango on Cairo.
// Results are the same on every machine that has the same fonts: the engine
// draws only with six DejaVu faces (Sans, Sans Mono and Serif, each regular
// and bold), which it finds by family and style through the system's
// fontconfig configuration, wherever the system keeps them, and loads into a
// fontconfig setup of its own (the system's font settings are not applied),
// with hinting off, metrics not hinted, grey anti-aliasing and glyphs placed
// at fractions of a pixel. The system's configuration is read once per
// process, at the first layout, and a face is looked up when a text first
// asks for it, so a program needs only the faces it uses. A face that is not
// installed is reported once, as an uncaught error (UncaughtErrors) that
// names it and the package that carries it (fonts-dejavu-core on Debian);
// text that asks for it takes no room and shows nothing.
//
// Families: "_serif", "serif", "Times New Roman", "Times" and "Georgia" map
// to DejaVu Serif; "_typewriter", "monospace", "Courier New" and "Courier" to
// DejaVu Sans Mono; a DejaVu family name to itself; every other family to
// DejaVu Sans. Italic text is slanted from the upright faces. Sizes are
// pixels, from 1 to 1000 (others are brought into that range), also on the
// canvas: text that the draw matrix would make larger is drawn as through
// that matrix scaled down about the box's origin until its largest size is
// 1000 pixels on the canvas. A text whose
// first run has a size that is not finite and above 0 takes no room. Only
// the first 65,536 bytes of a text are laid out (cut at a character), which
// is more than a field can show: the rest is neither measured nor drawn. A
// word of more than 256 characters may break after every 256th where lines
// wrap.
//
//   auto laidOut = native::text::PangoTextEngine::instance()->layout(styled, -1);
#pragma once

#include <memory>

#include "velmora/native/text/TextEngine.h"

namespace velmora::native::text {

class PangoTextEngine : public TextEngine {
public:
    // The one engine of the process.
    static const std::shared_ptr<PangoTextEngine>& instance();

    std::unique_ptr<TextLayout> layout(const StyledText& text, double wrapWidth) override;

    // The family that a requested font name is drawn in.
    static const char* familyFor(const std::string& font);

    struct Fonts;  // the font setup, made once

private:
    PangoTextEngine() = default;
};

}  // namespace velmora::native::text
