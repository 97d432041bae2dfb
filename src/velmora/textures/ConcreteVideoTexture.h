// A concrete texture over a GPU video texture, whose size follows the video
// ("bgra", no mipmaps, no premultiplied alpha, no repeat). This host makes no
// video textures, so the constructor refuses every GPU texture it can be
// given; the class keeps the shape that video factories build on.
//
//   auto texture = std::make_shared<ConcreteVideoTexture>(videoBase, 1.0);   // ArgumentError here
#pragma once

#include <memory>
#include <string>

#include "velmora/textures/ConcreteTexture.h"

namespace velmora::textures {

class ConcreteVideoTexture : public ConcreteTexture {
public:
    // ArgumentError "'base' must be VideoTexture" for any other kind of GPU texture.
    explicit ConcreteVideoTexture(std::shared_ptr<TextureBase> base, double scale = 1);

    std::string qualifiedClassName() const override {
        return "velmora.textures::ConcreteVideoTexture";
    }

    // The video's current size (0 before there is one), read at each call.
    double nativeWidth() const override { return 0; }
    double nativeHeight() const override { return 0; }
    double width() const override { return nativeWidth() / scale(); }
    double height() const override { return nativeHeight() / scale(); }
};

}  // namespace velmora::textures
