// Degrees to radians: deg / 180 × π, the division first, so deg2rad(180) is exactly π.
#pragma once

namespace velmora::utils {

double deg2rad(double deg);

}  // namespace velmora::utils
