// Calls a function with exactly as many arguments as it declares: missing
// ones are null (a defaulted parameter receives null), surplus ones are
// dropped. A null function is ignored; exceptions pass through unchanged.
//
//   using namespace velmora;
//   execute(onReady, texture);              // onReady may declare 0 or 1 parameter
//   execute(native::Function(), 1, 2);      // does nothing
#pragma once

#include <array>
#include <span>

#include "velmora/native/Function.h"

namespace velmora::utils {

namespace detail {
void executeValues(const native::Function& func, std::span<const native::Value> args);
}  // namespace detail

template <class... A>
void execute(const native::Function& func, const A&... args) {
    const std::array<native::Value, sizeof...(A)> values{native::Value(args)...};
    detail::executeValues(func, values);
}

}  // namespace velmora::utils
