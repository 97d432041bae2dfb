// The built-in mini font's data: a 128 x 64 glyph bitmap, white on
// transparent, kept as one zlib stream written as 32-bit big-endian numbers,
// and the font description as XML text. tools/make_mini_font.py authors both
// and rewrites them in MiniBitmapFont.cpp.
//
//   auto bitmap = velmora::text::MiniBitmapFont::getBitmapData();   // 128 x 64, ARGB
//   auto description = velmora::text::MiniBitmapFont::xml();          // parsed once
//   auto atlas = velmora::text::MiniBitmapFont::texture();            // the caller owns it
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "velmora/native/display/BitmapData.h"

namespace velmora::native::xml {
class XML;
}
namespace velmora::textures {
class Texture;
}

namespace velmora::text {

class MiniBitmapFont {
public:
    // Does nothing: the class holds only constants.
    MiniBitmapFont() = default;

    static constexpr std::int32_t BITMAP_WIDTH = 128;
    static constexpr std::int32_t BITMAP_HEIGHT = 64;
    // The compressed glyph bitmap: written one after the other as unsigned
    // 32-bit big-endian integers, the numbers form one zlib stream (zeros may
    // follow its end) of BITMAP_WIDTH x BITMAP_HEIGHT pixels, row by row from
    // the top, each four bytes: alpha, red, green, blue (straight alpha).
    static const std::span<const std::uint32_t> BITMAP_DATA;
    // The font description: face "mini", size 8, one char element per glyph.
    static const std::string_view XML_TEXT;

    // The parsed description, the same object on every call.
    static const std::shared_ptr<native::xml::XML>& xml();
    // A new texture of the glyph bitmap on every call (scale 1, no mipmaps),
    // owned by the caller. The bitmap lives only while it is uploaded; after
    // a lost context it is inflated and uploaded again.
    static std::shared_ptr<textures::Texture> texture();

    // A new bitmap holding the glyphs, inflated from BITMAP_DATA.
    static std::shared_ptr<native::display::BitmapData> getBitmapData();
    // A new BITMAP_WIDTH x BITMAP_HEIGHT bitmap inflated from numbers in the
    // form of BITMAP_DATA. A damaged or truncated stream, and one that does not
    // inflate to exactly one bitmap's bytes, raise native::IOError (2058).
    static std::shared_ptr<native::display::BitmapData> decodeBitmap(
        std::span<const std::uint32_t> numbers);
};

}  // namespace velmora::text
