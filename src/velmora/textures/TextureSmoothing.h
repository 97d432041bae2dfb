// Texture filtering names.
//
//   velmora::textures::TextureSmoothing::isValid("none") == true;
#pragma once

#include "velmora/native/NullableString.h"

namespace velmora::textures {

class TextureSmoothing {
public:
    TextureSmoothing() = delete;

    static constexpr const char* NONE = "none";
    static constexpr const char* BILINEAR = "bilinear";
    static constexpr const char* TRILINEAR = "trilinear";

    // True exactly for the three names above (case included); false for null.
    static bool isValid(const native::NullableString& value);
};

}  // namespace velmora::textures
