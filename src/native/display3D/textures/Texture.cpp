/*
 * A texture with a full mipmap chain, filled level by level from bitmaps or in one call from
 * compressed data. Compressed data is matched against the texture's format and size, then each
 * level is decoded to RGBA in the context's scratch memory and uploaded. The async flag affects
 * only the notification: the texels are stored before the call returns.
 */
#include "native/display3D/textures/Texture.h"

#include <algorithm>
#include <bit>

#include "native/ArgumentError.h"
#include "native/TypeError.h"
#include "native/Value.h"
#include "native/display3D/CompressedTextureData.h"
#include "native/display3D/Context3D.h"
#include "native/events/Event.h"
#include "native/utils/setTimeout.h"

namespace native::display3D::textures {

namespace {
// Levels down to 1 x 1, set by the longer side: 64 x 16 gives bit_width(64) = 7, for widths 64,
// 32, 16, 8, 4, 2 and 1.
std::int32_t chainLength(std::int32_t width, std::int32_t height) {
    return std::bit_width(static_cast<std::uint32_t>(std::max(width, height)));
}
}  // namespace

Texture::Texture(ContextLink link, std::int32_t width, std::int32_t height, std::string format,
                 unsigned int glTexture)
    : TextureBase(std::move(link), width, height, chainLength(width, height), std::move(format),
                  glTexture) {}

void Texture::uploadFromBitmapData(const std::shared_ptr<display::BitmapData>& source,
                                   std::uint32_t miplevel) {
    uploadBitmap(source, miplevel, "Texture");
}

void Texture::uploadCompressedTextureFromByteArray(const std::shared_ptr<utils::ByteArray>& data,
                                                   std::uint32_t byteArrayOffset, bool async) {
    Context3D& context = link().use("Texture");
    if (!data) throw TypeError::nullReference();
    const CompressedTextureData compressed(data->bytes(), byteArrayOffset);
    // Format and size are compared before the first level is uploaded, so a mismatch leaves the
    // texture's contents unchanged.
    if (compressed.format() != format()) {
        throw ArgumentError("Compressed data of the format \"" + compressed.format() +
                            "\" cannot fill a texture of the format \"" + format() + "\"");
    }
    if (compressed.width() != width() || compressed.height() != height()) {
        throw ArgumentError("Compressed data of " + std::to_string(compressed.width()) + " x " +
                            std::to_string(compressed.height()) + " cannot fill a texture of " +
                            std::to_string(width()) + " x " + std::to_string(height()));
    }
    for (std::int32_t level = 0; level < compressed.levels(); ++level) {
        // Four bytes per texel, so a 32 x 32 level takes 4096. Each level is uploaded before
        // scratch memory is requested for the next.
        std::uint8_t* rgba = context.scratchBytes(std::size_t(compressed.levelWidth(level)) *
                                                  compressed.levelHeight(level) * 4);
        compressed.decodeLevel(level, rgba);
        uploadTexels(context, level, rgba);
    }
    if (!async) return;
    // The timer holds the texture weakly, so a pending event does not keep it alive; a texture
    // gone or disposed by then sends none. shared_from_this requires that a shared_ptr owns the
    // texture.
    std::weak_ptr<Texture> weak = std::static_pointer_cast<Texture>(shared_from_this());
    utils::setTimeout(Function::of([weak] {
                          auto texture = weak.lock();
                          if (!texture || texture->link().disposed()) return;
                          texture->dispatchEvent(std::make_shared<events::Event>(TEXTURE_READY));
                      }),
                      0);
}

}  // namespace native::display3D::textures
