// Radians to degrees: rad / π × 180, the division first, so rad2deg(π) is exactly 180.
#pragma once

namespace velmora::utils {

double rad2deg(double rad);

}  // namespace velmora::utils
