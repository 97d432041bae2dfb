// The host's CPU renderer: draws native display objects (Shape, Sprite and
// other containers, TextField, Bitmap) and bitmap data into premultiplied
// pixels, anti-aliased. BitmapData::draw and the OverlayCompositor use it.
//
// What it draws:
// - A source display object is drawn in its own coordinates: its position,
//   scale, alpha and visibility are left out (the matrix places it); those
//   of the objects inside it apply, alpha multiplying down the tree. An
//   object whose placement is not finite, or that the placement flattens to
//   nothing, is skipped with what it holds.
// - Shapes as Graphics describes. A shape that reaches further than
//   4,194,304 pixels from the canvas's origin is skipped: the rasteriser's
//   fixed-point coordinates end there. A line whose pen, through the matrix,
//   reaches further is drawn as the area it covers, cut to the canvas.
// - A bitmap fills its rectangle; it is filtered when drawn with smoothing
//   (the Bitmap's own or the draw's): shrinking averages the source area
//   under each pixel (a box filter), enlarging interpolates bilinearly;
//   without smoothing the nearest pixel is taken.
// - A text field: its background, then its text from the current text
//   engine, cut to the field's box, with its filters applied in order in
//   canvas pixels, and then laid down with the field's alpha. The engine
//   bounds the glyphs' size on the canvas (PangoTextEngine: 1000 pixels).
//
//   native::display::DisplayListRenderer renderer;
//   renderer.render(canvas, *shape, native::geom::Matrix(), nullptr, false);
#pragma once

#include <cstdint>
#include <vector>

#include "velmora/native/Object.h"
#include "velmora/native/display/PixelCanvas.h"
#include "velmora/native/display/WideStroke.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"

namespace velmora::native::display {

class DisplayListRenderer {
public:
    // Draws the source (a DisplayObject or BitmapData; anything else draws
    // nothing) over the canvas through the matrix, inside the clip
    // rectangle (canvas pixels) when one is given.
    void render(const PixelCanvas& canvas, const Object& source, const geom::Matrix& matrix,
                const geom::Rectangle* clip, bool smoothing);

private:
    struct Pass;
    // Kept between calls, so that a warm drawing allocates nothing.
    struct Scratch {
        // Pixels for text and its filters.
        std::vector<std::uint32_t> layer;
        // For lines whose pen reaches out of range.
        WideStroke wideStroke;
    };
    Scratch mScratch;
};

}  // namespace velmora::native::display
