// A view of premultiplied 32-bit pixels in memory: 0xAARRGGBB per pixel in
// the machine's byte order, colours multiplied by alpha, row 0 at the top,
// rows `stride` pixels apart. The renderer, the text engines and the bitmap
// filters draw into such views; whoever makes one owns the memory.
//
//   std::vector<std::uint32_t> pixels(64 * 32);
//   native::display::PixelCanvas canvas{pixels.data(), 64, 32, 64};
#pragma once

#include <cstdint>

namespace velmora::native::display {

struct PixelCanvas {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;  // pixels from one row to the next

    std::uint32_t* row(std::int32_t y) const {
        return pixels + static_cast<std::int64_t>(y) * stride;
    }
};

}  // namespace velmora::native::display
