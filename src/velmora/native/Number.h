// The host's number model: Number is a double, int an int32_t, uint a
// uint32_t. Conversions between them and text follow the host exactly.
//
//   native::toInt32(4294967297.0) == 1;     native::numberToString(1e21) == "1e+21";
//   native::stringToNumber(" 0x1A ") == 26; std::isnan(native::stringToNumber("inf"))
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::native {

using Number = double;

// NaN and ±Infinity give 0; anything else is truncated and wrapped modulo 2^32.
std::int32_t toInt32(double value);
std::uint32_t toUint32(double value);

// Shortest round-trip digits; "NaN", "Infinity", "-Infinity"; -0 as "0";
// exponent form ("1e+21", "1e-7") from 1e21 up and below 1e-6.
std::string numberToString(double value);

// The host's text-to-number grammar: white space trimmed, "" gives 0, optional
// sign, decimal digits with fraction and exponent (".5" and "5." count, "1e"
// does not), "Infinity" (case-sensitive), "0x"/"0X" hexadecimal without a
// sign ("-0x1A" is NaN); anything else NaN. Correctly rounded; beyond the
// double range it gives ±Infinity or ±0.
double stringToNumber(std::string_view text);

// Lower-case hexadecimal digits without prefix: 255 -> "ff".
std::string toHexString(std::uint32_t value);

// Host white space (ASCII blanks and controls, no-break space, line and paragraph
// separators, byte-order mark, the Unicode space separators) at the start of
// text, encoded as UTF-8: its length in bytes, 0 when none starts there.
std::size_t hostWhiteSpaceLength(std::string_view text);

}  // namespace velmora::native
