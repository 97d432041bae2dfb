/*
 * Holds the one shared set of figures, built on first use.
 */
#include "velmora/native/system/HostFeatures.h"

#include "velmora/native/ClassState.h"

namespace velmora::native::system {

HostFeatures& HostFeatures::current() {
    static HostFeatures features;
    // The reset assigns in place, so references handed out earlier stay valid.
    static const bool registered = ClassState::addResetHook([] { features = HostFeatures(); });
    (void)registered;
    return features;
}

}  // namespace velmora::native::system
