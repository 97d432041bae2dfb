#include "velmora/textures/ConcreteVideoTexture.h"

#include "velmora/native/ArgumentError.h"
#include "velmora/native/display3D/textures/TextureBase.h"

namespace velmora::textures {

ConcreteVideoTexture::ConcreteVideoTexture(std::shared_ptr<TextureBase> base, double scale)
    // No GPU texture of this host reports a video size.
    : ConcreteTexture(base, "bgra", 0, 0, false, false, false, scale, false) {
    if (!base || base->qualifiedClassName() != "native.display3D.textures::VideoTexture") {
        throw native::ArgumentError("'base' must be VideoTexture");
    }
}

}  // namespace velmora::textures
