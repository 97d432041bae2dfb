// Appends a number in fixed-point notation with `digits` decimals (0 to 20),
// as the host's fixed-point formatting writes it: rounded half away from zero
// on the exact binary value; a value that is not finite, or from 1e21 up,
// keeps its ordinary text form. Allocates nothing beyond the string's growth.
//
//   std::string text = "FPS: ";
//   appendFixed(text, 99.96, 1);   // "FPS: 100.0"
//   appendFixed(text, 0.125, 2);   // then "0.13"
#pragma once

#include <string>

namespace velmora::utils {

void appendFixed(std::string& out, double value, int digits);

}  // namespace velmora::utils
