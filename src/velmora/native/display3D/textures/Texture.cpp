/*
 * Sizes a mipmapped texture and fills its levels, either from a bitmap or from compressed data.
 * The compressed path checks the data against the texture, then decodes and uploads one level at a
 * time through scratch memory of the context. An asynchronous call does the same work at once and
 * defers only the event.
 */
#include "velmora/native/display3D/textures/Texture.h"

#include <algorithm>
#include <bit>

#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/display3D/detail/CompressedTextureData.h"
#include "velmora/native/display3D/detail/ContextCore.h"
#include "velmora/native/display3D/detail/DrawValidator.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/setTimeout.h"

namespace velmora::native::display3D::textures {

using detail::CompressedTextureData;
using detail::ContextCore;
using detail::ContextLink;
using detail::DrawValidator;

namespace {
// The larger side decides: 64 x 32 gives 7 levels, with widths 64, 32, 16, 8, 4, 2 and 1.
std::int32_t chainLength(std::int32_t width, std::int32_t height) {
    return std::bit_width(static_cast<std::uint32_t>(std::max(width, height)));
}
}  // namespace

Texture::Texture(ContextLink link, std::int32_t width, std::int32_t height, TextureFormat format)
    : TextureBase(std::move(link), width, height, chainLength(width, height), format, "Texture") {}

void Texture::uploadFromBitmapData(const std::shared_ptr<display::BitmapData>& source,
                                   std::uint32_t miplevel) {
    uploadBitmap(source, miplevel, "Texture");
}

void Texture::uploadCompressedTextureFromByteArray(const std::shared_ptr<utils::ByteArray>& data,
                                                   std::uint32_t byteArrayOffset, bool async) {
    ContextCore& core = link().use("Texture");
    if (!data) throw TypeError::nullReference();
    const CompressedTextureData compressed(data->bytes(), byteArrayOffset);
    // Runs before the upload is counted and before any level is stored.
    DrawValidator::checkCompressedFits(compressed.format(), compressed.width(), compressed.height(),
                                       format(), width(), height());
    core.count(&Context3DCounters::textureUploads);
    for (std::int32_t level = 0; level < compressed.levels(); ++level) {
        // Four bytes per texel, so a 32 x 16 level takes 2048. The cast makes the whole product
        // std::size_t.
        std::uint8_t* rgba = core.scratchBytes(std::size_t(compressed.levelWidth(level)) *
                                               compressed.levelHeight(level) * 4);
        compressed.decodeLevel(level, rgba);
        uploadTexels(core, level, rgba);
    }
    if (!async) return;
    // The pending timer must not keep the texture alive, so the callback does nothing if the
    // texture is gone or its link is disposed by then.
    std::weak_ptr<Texture> weak = std::static_pointer_cast<Texture>(shared_from_this());
    utils::setTimeout(Function::of([weak] {
                          auto texture = weak.lock();
                          if (!texture || texture->link().disposed()) return;
                          texture->dispatchEvent(std::make_shared<events::Event>(TEXTURE_READY));
                      }),
                      0);
}

}  // namespace velmora::native::display3D::textures
