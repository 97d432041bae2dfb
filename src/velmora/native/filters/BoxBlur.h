// The blur and glow arithmetic that the bitmap filters share, on premultiplied
// pixels inside an area of a canvas (pixels outside count as transparent).
//
//   BoxBlur::blur(canvas, area, BoxBlur::radiusFor(6), BoxBlur::radiusFor(6), 1);
#pragma once

#include <cstdint>

#include "velmora/native/display/PixelCanvas.h"
#include "velmora/native/filters/BitmapFilter.h"

namespace velmora::native::filters {

class BoxBlur {
public:
    BoxBlur() = delete;

    // The box's reach on each side for a blur size: half the size, rounded
    // down, from 0 (a size that is NaN or below 2) to 255.
    static std::int32_t radiusFor(double blur);
    // Passes for a quality: 0 to 15.
    static std::int32_t passesFor(int quality);
    // How far a blur of these sizes and quality reaches on each side after
    // all its passes.
    static BitmapFilter::Margins reach(double blurX, double blurY, int quality);

    // Averages each channel over 2r + 1 columns, then 2r + 1 rows, `passes` times.
    static void blur(const display::PixelCanvas& canvas, const BitmapFilter::Area& area,
                     std::int32_t radiusX, std::int32_t radiusY, std::int32_t passes);

    struct Glow {
        std::uint32_t color = 0;
        double alpha = 1;
        double strength = 1;
        std::int32_t radiusX = 0, radiusY = 0, passes = 1;
        std::int32_t offsetX = 0, offsetY = 0;
        bool inner = false;
        bool knockout = false;
        bool hideObject = false;
    };
    // Draws a coloured, blurred and moved copy of the shape of the pixels
    // under them (inner: over them, inside their edge).
    static void glow(const display::PixelCanvas& canvas, const BitmapFilter::Area& area,
                     const Glow& glow);
};

}  // namespace velmora::native::filters
