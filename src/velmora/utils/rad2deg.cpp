/*
 * Scales one angle without wrapping it: 3π gives about 540.
 */
#include "velmora/utils/rad2deg.h"

#include <numbers>

namespace velmora::utils {

double rad2deg(double rad) {
    return rad / std::numbers::pi * 180.0;
}

}  // namespace velmora::utils
