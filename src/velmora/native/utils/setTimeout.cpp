/*
 * Moves the callback into EventLoop::schedule and returns the id that comes back from it.
 */
#include "velmora/native/utils/setTimeout.h"

#include <utility>

#include "velmora/native/utils/EventLoop.h"

namespace velmora::native::utils {

std::uint32_t setTimeout(Function callback, double delay) {
    return EventLoop::schedule(std::move(callback), delay);
}

}  // namespace velmora::native::utils
