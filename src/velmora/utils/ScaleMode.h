// How a rectangle is fitted into another (RectangleUtil::fit).
//
//   velmora::utils::ScaleMode::isValid("none") == true;
#pragma once

#include "velmora/native/NullableString.h"

namespace velmora::utils {

class ScaleMode {
public:
    ScaleMode() = delete;

    static constexpr const char* NONE = "none";
    static constexpr const char* NO_BORDER = "noBorder";
    static constexpr const char* SHOW_ALL = "showAll";

    // True exactly for the three names above (case included); false for null.
    static bool isValid(const native::NullableString& value);
};

}  // namespace velmora::utils
