/*
 * Scales linearly, so negative angles and full turns are kept unreduced.
 */
#include "velmora/utils/deg2rad.h"

#include <numbers>

namespace velmora::utils {

double deg2rad(double deg) {
    return deg / 180.0 * std::numbers::pi;
}

}  // namespace velmora::utils
