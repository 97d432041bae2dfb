// The smallest power of two that is at least `number`, with a tolerance of
// 10^-9 (texture and pass sizes):
//
//   getNextPowerOfTwo(3) == 4;   getNextPowerOfTwo(1024.0000000005) == 1024;
//   getNextPowerOfTwo(0) == 1;   getNextPowerOfTwo(NAN) == 1;
//
// Numbers that need a power above 2^30 (Infinity included) have no answer in
// a 32-bit integer: they raise native::RangeError.
#pragma once

#include <cstdint>

namespace velmora::utils {

std::int32_t getNextPowerOfTwo(double number);

}  // namespace velmora::utils
