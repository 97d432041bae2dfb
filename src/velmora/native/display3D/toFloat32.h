// A double as the nearest 32-bit float: values beyond the float range become
// infinities and NaN stays NaN, as IEC 60559 narrowing defines it.
//
//   float f = native::display3D::toFloat32(1e300);   // +infinity
#pragma once

#include <limits>

namespace velmora::native::display3D {

// Narrowing follows IEC 60559 here (rounded to nearest, overflow to
// infinity), so every double has a defined result without a range check:
// a check would double the cost of every vertex upload.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

inline float toFloat32(double value) {
    return static_cast<float>(value);
}

}  // namespace velmora::native::display3D
