/*
 * Cancels a pending timer by passing its id on to the EventLoop.
 */
#include "velmora/native/utils/clearTimeout.h"

#include "velmora/native/utils/EventLoop.h"

namespace velmora::native::utils {

void clearTimeout(std::uint32_t id) {
    EventLoop::cancel(id);
}

}  // namespace velmora::native::utils
