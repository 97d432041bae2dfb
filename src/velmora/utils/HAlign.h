// Horizontal alignment names.
//
//   velmora::utils::HAlign::isValid("left") == true;
#pragma once

#include "velmora/native/NullableString.h"

namespace velmora::utils {

class HAlign final {
public:
    HAlign() = delete;

    static constexpr const char* LEFT = "left";
    static constexpr const char* CENTER = "center";
    static constexpr const char* RIGHT = "right";

    // True exactly for the three names above (case included); false for null.
    static bool isValid(const native::NullableString& value);
};

}  // namespace velmora::utils
