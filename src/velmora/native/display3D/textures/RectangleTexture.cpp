/*
 * Fixes the texture to one BGRA level and passes bitmap uploads to the base class as level 0,
 * under this class's name.
 */
#include "velmora/native/display3D/textures/RectangleTexture.h"

namespace velmora::native::display3D::textures {

using detail::ContextLink;

RectangleTexture::RectangleTexture(ContextLink link, std::int32_t width, std::int32_t height)
    : TextureBase(std::move(link), width, height, 1, TextureFormat::BGRA, "RectangleTexture") {}

void RectangleTexture::uploadFromBitmapData(const std::shared_ptr<display::BitmapData>& source) {
    uploadBitmap(source, 0, "RectangleTexture");
}

}  // namespace velmora::native::display3D::textures
