/*
 * Rounds the EventLoop clock down to whole milliseconds and converts it with toInt32.
 */
#include "velmora/native/utils/getTimer.h"

#include <cmath>

#include "velmora/native/Number.h"
#include "velmora/native/utils/EventLoop.h"

namespace velmora::native::utils {

std::int32_t getTimer() {
    return toInt32(std::floor(EventLoop::now()));
}

}  // namespace velmora::native::utils
