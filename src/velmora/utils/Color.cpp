/*
 * Packs colour parts into one 32-bit number and takes them out again by shifts and masks.
 */
#include "velmora/utils/Color.h"

namespace velmora::utils {

namespace {
// Shifts as a 32-bit pattern, so that negative and large parts wrap instead of overflowing.
std::uint32_t part(std::int32_t value, int shift) {
    // The cast comes before the shift: part(-1, 16) gives 0xFFFF0000.
    return static_cast<std::uint32_t>(value) << shift;
}
}  // namespace

std::int32_t Color::getAlpha(std::uint32_t color) {
    // The unsigned shift fills with zeros, so the top byte needs no mask.
    return static_cast<std::int32_t>(color >> 24);
}
std::int32_t Color::getRed(std::uint32_t color) {
    return static_cast<std::int32_t>((color >> 16) & 0xFF);
}
std::int32_t Color::getGreen(std::uint32_t color) {
    return static_cast<std::int32_t>((color >> 8) & 0xFF);
}
std::int32_t Color::getBlue(std::uint32_t color) {
    return static_cast<std::int32_t>(color & 0xFF);
}

std::uint32_t Color::rgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // A green of 300 (0x12C) gives 0x012C00 and so adds 1 to red.
    return part(red, 16) | part(green, 8) | part(blue, 0);
}

std::uint32_t Color::argb(std::int32_t alpha, std::int32_t red, std::int32_t green,
                          std::int32_t blue) {
    return part(alpha, 24) | rgb(red, green, blue);
}

}  // namespace velmora::utils
