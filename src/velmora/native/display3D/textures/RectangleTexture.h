// A texture of any size with one level, no mipmaps. Made by
// Context3D.createRectangleTexture.
//
//   auto texture = context->createRectangleTexture(100, 60, "bgra", true);
//   texture->uploadFromBitmapData(bitmap);
#pragma once

#include <memory>

#include "velmora/native/display3D/textures/TextureBase.h"

namespace velmora::native::display3D::textures {

class RectangleTexture : public TextureBase {
public:
    // Made by Context3D.createRectangleTexture, which checks the arguments.
    RectangleTexture(detail::ContextLink link, std::int32_t width, std::int32_t height);

    std::string qualifiedClassName() const override {
        return "native.display3D.textures::RectangleTexture";
    }

    // The bitmap's top-left corner, colours multiplied by alpha; a smaller
    // bitmap is an ArgumentError.
    void uploadFromBitmapData(const std::shared_ptr<display::BitmapData>& source);
};

}  // namespace velmora::native::display3D::textures
