#include "velmora/native/display/nextRevision.h"

#include <atomic>

namespace velmora::native::display {

std::uint64_t nextRevision() {
    // Any thread may stamp its own objects; the counter is never reset, so
    // stamps stay unique across tests and threads as well.
    static std::atomic<std::uint64_t> counter = 0;
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace velmora::native::display
