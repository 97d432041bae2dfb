// Encodes bitmap data as PNG: 8-bit RGBA, straight alpha, as the bitmap
// holds it. For the runner's frame dumps and for tests that want to look at
// a frame; ImageDecoder reads the result back.
//
//   std::vector<std::uint8_t> png = native::display::ImageEncoder::encodePng(*bitmap);
//   native::display::ImageEncoder::writePng(*bitmap, "frame.png");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmora/native/display/BitmapData.h"

namespace velmora::native::display {

class ImageEncoder {
public:
    ImageEncoder() = delete;

    // The PNG bytes; a disposed bitmap is an ArgumentError, a failure of the
    // encoder a native::Error.
    static std::vector<std::uint8_t> encodePng(const BitmapData& bitmap);
    // Writes the PNG to a file; a file that cannot be written is an IOError.
    static void writePng(const BitmapData& bitmap, const std::string& path);
};

}  // namespace velmora::native::display
