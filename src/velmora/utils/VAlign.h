// Vertical alignment names.
//
//   velmora::utils::VAlign::isValid("top") == true;
#pragma once

#include "velmora/native/NullableString.h"

namespace velmora::utils {

class VAlign final {
public:
    VAlign() = delete;

    static constexpr const char* TOP = "top";
    static constexpr const char* CENTER = "center";
    static constexpr const char* BOTTOM = "bottom";

    // True exactly for the three names above (case included); false for null.
    static bool isValid(const native::NullableString& value);
};

}  // namespace velmora::utils
