/*
 * Parses the header and the chain of levels in the constructor, then decodes single levels on
 * request. The constructor stores spans into the caller's bytes instead of copying them, so those
 * bytes must outlive the object. It accepts a level only when its length equals the one worked out
 * from its size and format, which is why decodeLevel can index texels and blocks without bounds
 * checks. For block formats, each 4 x 4 block yields a small palette of colours, and of alphas for
 * DXT5, from which packed index bits pick one entry per texel.
 */
#include "velmora/native/display3D/detail/CompressedTextureData.h"

#include <algorithm>
#include <array>

#include "velmora/native/ArgumentError.h"

namespace velmora::native::display3D::detail {

namespace {

// Both headers end with four bytes: format, log2 of the width, log2 of the height and level count.
// They start at byte 6 or 12, hence 6 + 4 = 10 and 12 + 4 = 16.
constexpr std::uint32_t PLAIN_HEADER = 10;
constexpr std::uint32_t EXTENDED_HEADER = 16;
constexpr std::uint32_t EXTENDED_MARKER = 0xFF;
constexpr std::uint32_t CUBE_MAP_BIT = 0x80;
// Sides up to 2^14: no profile takes larger textures.
constexpr std::uint32_t MAX_LOG2_SIDE = 14;

[[noreturn]] void refuse(const std::string& why) {
    throw ArgumentError("Invalid compressed texture data: " + why);
}

// Rounds up, since a level narrower than a block still stores a whole one: 1 and 4 give 1 block, 5
// gives 2.
std::int32_t blocks(std::int32_t side) {
    return (side + 3) / 4;
}

struct Rgba {
    std::array<std::uint8_t, 4> c{};
};

// A 5:6:5 colour widened to 8 bits per channel (top bits repeated below).
Rgba expand565(std::uint32_t v) {
    // Repeating the top bits makes the range reach both ends: 0 stays 0, 31 becomes 248 | 7 = 255,
    // and 16 becomes 128 | 4 = 132.
    const std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {{static_cast<std::uint8_t>((r << 3) | (r >> 2)),
             static_cast<std::uint8_t>((g << 2) | (g >> 4)),
             static_cast<std::uint8_t>((b << 3) | (b >> 2)), 255}};
}

// (wa * a + wb * b) / (wa + wb) per colour channel, rounded down.
Rgba mix(const Rgba& a, const Rgba& b, std::uint32_t wa, std::uint32_t wb) {
    Rgba out;
    for (int i = 0; i < 3; ++i)
        out.c[i] = static_cast<std::uint8_t>((wa * a.c[i] + wb * b.c[i]) / (wa + wb));
    out.c[3] = 255;
    return out;
}

std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// The four colours of a colour block. In the DXT1 form, a first colour not
// above the second means three colours and transparent black.
std::array<Rgba, 4> blockColours(const std::uint8_t* block, bool alwaysFour) {
    const std::uint32_t v0 = le16(block), v1 = le16(block + 2);
    const Rgba c0 = expand565(v0), c1 = expand565(v1);
    // The packed 16-bit values are compared, not the widened colours, so the stored order of the
    // two colours selects the mode. For channel values 255 and 0 the mixed entries are 170 and 85.
    if (alwaysFour || v0 > v1) return {c0, c1, mix(c0, c1, 2, 1), mix(c0, c1, 1, 2)};
    return {c0, c1, mix(c0, c1, 1, 1), Rgba{}};
}

// The eight alphas of a DXT5 alpha block.
std::array<std::uint32_t, 8> blockAlphas(const std::uint8_t* block) {
    const std::uint32_t a0 = block[0], a1 = block[1];
    // The last two entries, 0 and 255, survive only when a0 is not above a1. Alphas 70 and 0 give
    // 60, 50, 40, 30, 20, 10 after the first two; 0 and 50 give 10, 20, 30, 40, then 0 and 255.
    std::array<std::uint32_t, 8> a{a0, a1, 0, 0, 0, 0, 0, 255};
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i)
            a[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (std::uint32_t i = 1; i < 5; ++i)
            a[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    }
    return a;
}

}  // namespace

CompressedTextureData::CompressedTextureData(std::span<const std::uint8_t> bytes,
                                             std::uint32_t offset) {
    // Must come before subspan, which is undefined for an offset past the end. An offset equal to
    // the size passes and fails the signature test on an empty span.
    if (offset > bytes.size()) refuse("the offset lies beyond the data");
    const auto data = bytes.subspan(offset);
    if (data.size() < 3 || data[0] != 'A' || data[1] != 'T' || data[2] != 'F') {
        refuse("no \"ATF\" signature");
    }
    // Byte 6 is the format byte of a plain header, so the marker value there tells the two forms
    // apart. The size test is needed because only three bytes are known to exist so far.
    const bool extended = data.size() > 6 && data[6] == EXTENDED_MARKER;
    const std::uint32_t headerSize = extended ? EXTENDED_HEADER : PLAIN_HEADER;
    if (data.size() < headerSize) refuse("the header is cut short");
    const std::uint32_t at = extended ? 12 : 6;
    const std::uint32_t formatByte = data[at];
    const std::uint32_t log2Width = data[at + 1], log2Height = data[at + 2];
    std::uint32_t count = data[at + 3];
    // In the extended form a non-zero byte 5 overrides the count: an odd value means one level, an
    // even one holds the count above its lowest bit. So 6 means 3 levels and 7 means 1.
    if (extended && data[5] != 0) count = (data[5] & 1) ? 1 : (data[5] >> 1) & 0x7F;
    if (formatByte & CUBE_MAP_BIT) refuse("cube maps are not supported");
    switch (formatByte & 0x7F) {
        case 0:
        case 1:
            mFormat = TextureFormat::BGRA;
            break;
        case 2:
        case 3:
        case 12:
            mFormat = TextureFormat::COMPRESSED;
            break;
        case 4:
        case 5:
        case 13:
            mFormat = TextureFormat::COMPRESSED_ALPHA;
            break;
        default:
            refuse("unknown format " + std::to_string(formatByte & 0x7F));
    }
    // Has to precede the shifts below, which would be undefined for large exponents.
    if (log2Width > MAX_LOG2_SIDE || log2Height > MAX_LOG2_SIDE) refuse("the size is too large");
    mWidth = 1 << log2Width;
    mHeight = 1 << log2Height;
    // Halving the longer side down to 1 gives the full chain: 64 x 16 has max(6, 4) + 1 = 7
    // levels. A shorter chain is accepted, an empty one is not.
    const std::uint32_t chain = std::max(log2Width, log2Height) + 1;
    if (count == 0 || count > chain) {
        refuse(std::to_string(count) + " levels; a " + std::to_string(mWidth) + " x " +
               std::to_string(mHeight) + " texture has 1 to " + std::to_string(chain));
    }
    std::size_t pos = headerSize;
    for (std::uint32_t level = 0; level < count; ++level) {
        const std::int32_t w = levelWidth(level), h = levelHeight(level);
        // An 8 x 8 level takes 256 bytes raw, 4 blocks of 8 = 32 bytes as DXT1 and 4 blocks of 16
        // = 64 bytes as DXT5.
        const std::size_t expected = mFormat == TextureFormat::BGRA
                                         ? std::size_t(w) * h * 4
                                         : std::size_t(blocks(w)) * blocks(h) *
                                               (mFormat == TextureFormat::COMPRESSED ? 8 : 16);
        // pos never passes the end of the data, so this unsigned subtraction cannot wrap;
        // comparing pos + length instead would lose that guarantee.
        if (data.size() - pos < 4) refuse("level " + std::to_string(level) + " is missing");
        const std::size_t length = (std::size_t(data[pos]) << 24) | (data[pos + 1] << 16) |
                                   (data[pos + 2] << 8) | data[pos + 3];
        pos += 4;
        if (length != expected) {
            refuse("level " + std::to_string(level) + " holds " + std::to_string(length) +
                   " bytes; " + std::to_string(expected) + " are expected");
        }
        if (data.size() - pos < length) refuse("level " + std::to_string(level) + " is cut short");
        mLevels.push_back(data.subspan(pos, length));
        pos += length;
    }
}

std::int32_t CompressedTextureData::levelWidth(std::int32_t level) const {
    // The shorter side reaches 0 before the longer one does, so it is held at 1: level 5 of 64 x
    // 16 is 2 x 1.
    return std::max(1, mWidth >> level);
}

std::int32_t CompressedTextureData::levelHeight(std::int32_t level) const {
    return std::max(1, mHeight >> level);
}

void CompressedTextureData::decodeLevel(std::int32_t level, std::uint8_t* rgba) const {
    // at() throws std::out_of_range for a level that was not stored. The caller provides
    // levelWidth * levelHeight * 4 bytes at rgba.
    const auto bytes = mLevels.at(level);
    const std::int32_t w = levelWidth(level), h = levelHeight(level);
    if (mFormat == TextureFormat::BGRA) {
        for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
            rgba[i * 4 + 0] = bytes[i * 4 + 2];
            rgba[i * 4 + 1] = bytes[i * 4 + 1];
            rgba[i * 4 + 2] = bytes[i * 4 + 0];
            rgba[i * 4 + 3] = bytes[i * 4 + 3];
        }
        return;
    }
    const std::size_t blockSize = mFormat == TextureFormat::COMPRESSED ? 8 : 16;
    for (std::int32_t by = 0; by < blocks(h); ++by) {
        for (std::int32_t bx = 0; bx < blocks(w); ++bx) {
            const std::uint8_t* block =
                bytes.data() + (std::size_t(by) * blocks(w) + bx) * blockSize;
            // A DXT5 block holds 8 bytes of alpha followed by 8 bytes of colour.
            const std::uint8_t* colourBlock =
                mFormat == TextureFormat::COMPRESSED ? block : block + 8;
            const auto colours =
                blockColours(colourBlock, mFormat == TextureFormat::COMPRESSED_ALPHA);
            const std::uint32_t colourBits = colourBlock[4] | (colourBlock[5] << 8) |
                                             (colourBlock[6] << 16) |
                                             (std::uint32_t(colourBlock[7]) << 24);
            std::uint64_t alphaBits = 0;
            std::array<std::uint32_t, 8> alphas{};
            if (mFormat == TextureFormat::COMPRESSED_ALPHA) {
                alphas = blockAlphas(block);
                // The 48 index bits are gathered low byte first, 3 bits per texel, so texel 15
                // ends up in bits 45 to 47.
                for (int i = 0; i < 6; ++i)
                    alphaBits |= std::uint64_t(block[2 + i]) << (8 * i);
            }
            for (std::int32_t ty = 0; ty < 4; ++ty) {
                for (std::int32_t tx = 0; tx < 4; ++tx) {
                    const std::int32_t x = bx * 4 + tx, y = by * 4 + ty;
                    // Blocks at the right and bottom edges can reach past a small level. A 2 x 2
                    // level keeps 4 of the 16 texels; writing the others would spill into later
                    // rows or past the buffer.
                    if (x >= w || y >= h) continue;
                    const std::int32_t texel = ty * 4 + tx;
                    // Two bits per texel, lowest first: column 1 of row 1 is texel 5 and reads
                    // bits 10 and 11.
                    Rgba c = colours[(colourBits >> (2 * texel)) & 3];
                    if (mFormat == TextureFormat::COMPRESSED_ALPHA) {
                        c.c[3] = static_cast<std::uint8_t>(alphas[(alphaBits >> (3 * texel)) & 7]);
                    }
                    std::copy(c.c.begin(), c.c.end(), rgba + (std::size_t(y) * w + x) * 4);
                }
            }
        }
    }
}

}  // namespace velmora::native::display3D::detail
