#include "velmora/native/display/nextRevision.h"

namespace velmora::native::display {

std::uint64_t nextRevision() {
    // One thread runs the host; the counter is never reset, so stamps stay
    // unique across tests as well.
    static std::uint64_t counter = 0;
    return ++counter;
}

}  // namespace velmora::native::display
