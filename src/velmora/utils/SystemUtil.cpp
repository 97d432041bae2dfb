#include "velmora/utils/SystemUtil.h"

namespace velmora::utils {

bool SystemUtil::supportsDepthAndStencil() {
    // No application descriptor is read yet, so the starting value holds.
    return true;
}

}  // namespace velmora::utils
