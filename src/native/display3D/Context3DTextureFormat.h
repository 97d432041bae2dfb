// Texture formats of createTexture and createRectangleTexture. The context
// stores every format as 8-bit RGBA: compressed data is decoded when it is
// uploaded. There is no packed 16-bit format.
//
//   std::string name = native::display3D::Context3DTextureFormat::BGRA;
#pragma once

namespace native::display3D {

class Context3DTextureFormat {
public:
    Context3DTextureFormat() = delete;
    static constexpr const char* BGRA = "bgra";
    static constexpr const char* COMPRESSED = "compressed";
    static constexpr const char* COMPRESSED_ALPHA = "compressedAlpha";
};

}  // namespace native::display3D
