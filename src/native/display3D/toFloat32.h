// A double as the nearest 32-bit float; values beyond the float range become
// infinities (a plain conversion would be undefined there), NaN stays NaN.
//
//   float f = native::display3D::toFloat32(1e300);   // +infinity
#pragma once

#include <limits>

namespace native::display3D {

inline float toFloat32(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace native::display3D
