// A power-of-two texture with a full chain of mipmap levels (level n is
// max(1, width >> n) x max(1, height >> n)). Made by Context3D.createTexture.
//
//   auto texture = context->createTexture(64, 32, "bgra", false);
//   texture->uploadFromBitmapData(bitmap, 0);    // top-left 64 x 32 of the bitmap
//   texture->uploadFromBitmapData(half, 1);      // level 1: 32 x 16
//   texture->uploadCompressedTextureFromByteArray(bytes, 0, true);   // "textureReady" later
#pragma once

#include <cstdint>
#include <memory>

#include "velmora/native/display3D/textures/TextureBase.h"
#include "velmora/native/utils/ByteArray.h"

namespace velmora::native::display3D::textures {

class Texture : public TextureBase {
public:
    // Made by Context3D.createTexture, which checks the arguments.
    Texture(detail::ContextLink link, std::int32_t width, std::int32_t height,
            TextureFormat format);

    std::string qualifiedClassName() const override { return "native.display3D.textures::Texture"; }

    // One level from the bitmap's top-left corner, colours multiplied by
    // alpha. RangeError for a level the texture lacks; ArgumentError for a
    // bitmap smaller than the level.
    void uploadFromBitmapData(const std::shared_ptr<display::BitmapData>& source,
                              std::uint32_t miplevel = 0);
    // Compressed texture data (the layout is in docs/gpu.md) from
    // byteArrayOffset on: every level it holds, stored as it is (not
    // multiplied by alpha). The data is checked and stored before the call
    // returns; with async, "textureReady" follows on a later turn of the
    // event loop.
    void uploadCompressedTextureFromByteArray(const std::shared_ptr<utils::ByteArray>& data,
                                              std::uint32_t byteArrayOffset, bool async = false);
};

}  // namespace velmora::native::display3D::textures
