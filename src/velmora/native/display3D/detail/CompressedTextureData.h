// Reads compressed texture data: the header that the framework reads
// (signature "ATF", format byte, log2 of width and height, level count; a
// plain and an extended form) followed by this host's body: for each level,
// from the largest down, a 4-byte big-endian byte count and that many bytes
// of raw BGRA texels, DXT1 blocks or DXT5 blocks, as the format says. The
// layout is written out in docs/gpu.md. Anything malformed raises
// native::Error before a texel is decoded.
//
//   CompressedTextureData data(bytes, offset);
//   data.decodeLevel(0, rgba);   // width() * height() * 4 bytes, rows from the top
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "velmora/native/display3D/Context3DTextureFormat.h"

namespace velmora::native::display3D::detail {

class CompressedTextureData {
public:
    CompressedTextureData(std::span<const std::uint8_t> bytes, std::uint32_t offset);

    // BGRA (raw texels), COMPRESSED (DXT1) or COMPRESSED_ALPHA (DXT5).
    TextureFormat format() const { return mFormat; }
    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }
    std::int32_t levels() const { return static_cast<std::int32_t>(mLevels.size()); }
    std::int32_t levelWidth(std::int32_t level) const;
    std::int32_t levelHeight(std::int32_t level) const;

    // Decodes one level into 8-bit RGBA, rows from the top.
    void decodeLevel(std::int32_t level, std::uint8_t* rgba) const;

private:
    TextureFormat mFormat = TextureFormat::BGRA;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    // Each level's bytes within the data.
    std::vector<std::span<const std::uint8_t>> mLevels;
};

}  // namespace velmora::native::display3D::detail
