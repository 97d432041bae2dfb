/*
 * A texture with exactly one level: the constructor passes 1 as the level count, and bitmap
 * uploads go to level 0 through TextureBase.
 */
#include "native/display3D/textures/RectangleTexture.h"

namespace native::display3D::textures {

RectangleTexture::RectangleTexture(ContextLink link, std::int32_t width, std::int32_t height,
                                   std::string format, unsigned int glTexture)
    : TextureBase(std::move(link), width, height, 1, std::move(format), glTexture) {}

void RectangleTexture::uploadFromBitmapData(const std::shared_ptr<display::BitmapData>& source) {
    uploadBitmap(source, 0, "RectangleTexture");
}

}  // namespace native::display3D::textures
