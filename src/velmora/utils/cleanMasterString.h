// A copy of a string that holds its characters on its own; null becomes the
// text "null", as string concatenation writes it.
//
//   cleanMasterString(std::nullopt) == "null";   cleanMasterString("Arial") == "Arial";
#pragma once

#include <string>

#include "velmora/native/NullableString.h"

namespace velmora::utils {

std::string cleanMasterString(const native::NullableString& str);

}  // namespace velmora::utils
