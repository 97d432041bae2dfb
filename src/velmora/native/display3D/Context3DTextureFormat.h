// Texture formats of createTexture and createRectangleTexture. The context
// stores every format as 8-bit RGBA: compressed data is decoded when it is
// uploaded. There is no packed 16-bit format.
//
// The enum TextureFormat is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   TextureFormat value = Context3DTextureFormat::parse("compressedAlpha");
//   std::string name = Context3DTextureFormat::COMPRESSED_ALPHA;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class TextureFormat : std::uint8_t { BGRA, COMPRESSED, COMPRESSED_ALPHA };

class Context3DTextureFormat {
public:
    Context3DTextureFormat() = delete;
    static constexpr const char* BGRA = "bgra";
    static constexpr const char* COMPRESSED = "compressed";
    static constexpr const char* COMPRESSED_ALPHA = "compressedAlpha";

    static constexpr std::array<NameTable::Entry<TextureFormat>, 3> NAMES{{
        {BGRA, TextureFormat::BGRA},
        {COMPRESSED, TextureFormat::COMPRESSED},
        {COMPRESSED_ALPHA, TextureFormat::COMPRESSED_ALPHA},
    }};

    // ArgumentError "Invalid texture format: \"<name>\"" for a name not listed.
    static TextureFormat parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "texture format");
    }
    static constexpr const char* name(TextureFormat value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
