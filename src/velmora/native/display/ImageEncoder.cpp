/*
 * Encodes a bitmap's pixels as PNG in memory with libpng's simplified API, and can store the
 * result in a file. writePng() finishes encoding before it opens the path, so a failed encoding
 * leaves an existing file as it was.
 */
#include "velmora/native/display/ImageEncoder.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <memory>

#include "velmora/native/Error.h"
#include "velmora/native/IOError.h"

namespace velmora::native::display {

std::vector<std::uint8_t> ImageEncoder::encodePng(const BitmapData& bitmap) {
    const auto pixels = bitmap.pixels();  // raises for a disposed bitmap
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width());
    image.height = static_cast<png_uint_32>(bitmap.height());
    // 0xAARRGGBB values lie in memory as B, G, R, A on little-endian machines.
    image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    png_alloc_size_t size = 0;
    // The stride counts components, which are one byte each in these formats: 64 pixels make 256.
    const auto stride = static_cast<png_int_32>(bitmap.width() * 4);
    // A null buffer makes libpng report only the size that the second call needs.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), stride, nullptr)) {
        throw Error(std::string("PNG encoding failed: ") + image.message);
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), stride, nullptr)) {
        throw Error(std::string("PNG encoding failed: ") + image.message);
    }
    // The second call sets size to the bytes it wrote, so the vector ends with the PNG data.
    out.resize(size);
    return out;
}

void ImageEncoder::writePng(const BitmapData& bitmap, const std::string& path) {
    const std::vector<std::uint8_t> png = encodePng(bitmap);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    // A null handle stops the test before fwrite and is not passed to fclose; an open file is
    // closed even when the error is thrown.
    if (!file || std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) {
        throw IOError("Cannot write the PNG file " + path);
    }
}

}  // namespace velmora::native::display
