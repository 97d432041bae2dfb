// A string parameter where the host gives null a meaning: std::nullopt stands
// for null. Everywhere else a string cannot be null and is a std::string.
//
//   bool isValid(const native::NullableString& name);   isValid(std::nullopt), isValid("left")
#pragma once

#include <optional>
#include <string>

namespace velmora::native {

using NullableString = std::optional<std::string>;

}  // namespace velmora::native
