/*
 * Converts between doubles, 32-bit integers and text, with toInt32 built on the wrapping of
 * toUint32.
 */
#include "native/Number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace native {

std::int32_t toInt32(double value) { return static_cast<std::int32_t>(toUint32(value)); }

std::uint32_t toUint32(double value) {
    if (!std::isfinite(value)) return 0;
    double t = std::trunc(value);
    double m = std::fmod(t, 4294967296.0);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into range:
    // -1 becomes 4294967295, which toInt32 turns back into -1.
    if (m < 0) m += 4294967296.0;
    return static_cast<std::uint32_t>(m);
}

std::string numberToString(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Catches negative zero too, which to_chars would write as "-0".
    if (value == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

double stringToNumber(std::string_view text) {
    if (text.empty()) return 0;
    double out = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // The number must fill the whole text: "12px" stops after two characters and gives NaN.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nan("");
    return out;
}

std::string toHexString(std::uint32_t value) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    return std::string(buf, r.ptr);
}

std::size_t hostWhiteSpaceLength(std::string_view text) {
    if (!text.empty() && (text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r'))) return 1;
    return 0;
}

}  // namespace native
