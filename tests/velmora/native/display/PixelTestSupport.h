// Helpers of the pixel tests: channels of straight ARGB values and the box
// of a bitmap's drawn pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "velmora/native/display/BitmapData.h"

namespace pixels {

inline int alpha(std::uint32_t argb) {
    return static_cast<int>(argb >> 24);
}
inline int red(std::uint32_t argb) {
    return static_cast<int>(argb >> 16 & 0xFF);
}
inline int green(std::uint32_t argb) {
    return static_cast<int>(argb >> 8 & 0xFF);
}
inline int blue(std::uint32_t argb) {
    return static_cast<int>(argb & 0xFF);
}

// Columns [left, right) and rows [top, bottom) of the pixels whose alpha
// exceeds the threshold; empty (right <= left) when there are none.
struct Box {
    int left, top, right, bottom;
    bool empty() const { return right <= left; }
};

inline Box inkBox(const velmora::native::display::BitmapData& bitmap, int threshold = 0) {
    Box box{bitmap.width(), bitmap.height(), 0, 0};
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (alpha(bitmap.getPixel32(x, y)) <= threshold) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box;
}

}  // namespace pixels
