// Decodes PNG and JPEG data into a new bitmap. The format is told by the
// data's signature. PNG images with an alpha channel or a transparent colour
// give transparent bitmaps, every other image an opaque one. Data that is
// empty, unknown, corrupt or truncated, or an image of a size that a bitmap
// cannot have, raises native::Error: a bitmap comes back whole or not at all.
//
//   std::shared_ptr<native::display::BitmapData> bitmap =
//       native::display::ImageDecoder::decode(bytes);   // std::span<const std::uint8_t>
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "velmora/native/display/BitmapData.h"

namespace velmora::native::display {

class ImageDecoder {
public:
    ImageDecoder() = delete;

    static std::shared_ptr<BitmapData> decode(std::span<const std::uint8_t> data);

private:
    static std::shared_ptr<BitmapData> decodePng(std::span<const std::uint8_t> data);
    static std::shared_ptr<BitmapData> decodeJpeg(std::span<const std::uint8_t> data);
};

}  // namespace velmora::native::display
