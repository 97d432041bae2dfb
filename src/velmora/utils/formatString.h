// Replaces "{i}" in the format with the text of argument i, for each argument
// in index order, each pass on the text that the previous one left:
//
//   formatString("Touch {0}: phase={1}", 3, "began") == "Touch 3: phase=began";
//   formatString("{0}", "{1}", 7) == "7";
//
// Argument texts go in literally ("$" means nothing) and a function argument
// is written as text, never called. A null format gives null without
// arguments and raises the null-reference TypeError with them.
#pragma once

#include <array>
#include <span>

#include "velmora/native/Value.h"

namespace velmora::utils {

namespace detail {
native::NullableString formatValues(const native::NullableString& format,
                                    std::span<const native::Value> args);
}  // namespace detail

template <class... A>
native::NullableString formatString(const native::NullableString& format, const A&... args) {
    const std::array<native::Value, sizeof...(A)> values{native::Value(args)...};
    return detail::formatValues(format, values);
}

}  // namespace velmora::utils
