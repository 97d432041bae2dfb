// The host's millisecond clock: whole milliseconds since the program started
// (or the manual clock's reading in tests, see EventLoop).
//
//   const double seconds = native::utils::getTimer() / 1000.0;
#pragma once

#include <cstdint>

namespace velmora::native::utils {

std::int32_t getTimer();

}  // namespace velmora::native::utils
