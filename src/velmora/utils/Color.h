// Named colours and the byte helpers on packed colours: alpha in bits 24..31,
// red 16..23, green 8..15, blue 0..7. Colour properties use the lower 24 bits.
//
//   Color::rgb(128, 128, 0) == Color::OLIVE;   Color::getAlpha(0x80FF0000) == 128;
#pragma once

#include <cstdint>

namespace velmora::utils {

class Color {
public:
    Color() = delete;

    static constexpr std::uint32_t WHITE = 0xFFFFFF;
    static constexpr std::uint32_t SILVER = 0xC0C0C0;
    static constexpr std::uint32_t GRAY = 0x808080;
    static constexpr std::uint32_t BLACK = 0x000000;
    static constexpr std::uint32_t RED = 0xFF0000;
    static constexpr std::uint32_t MAROON = 0x800000;
    static constexpr std::uint32_t YELLOW = 0xFFFF00;
    static constexpr std::uint32_t OLIVE = 0x808000;
    static constexpr std::uint32_t LIME = 0x00FF00;
    static constexpr std::uint32_t GREEN = 0x008000;
    static constexpr std::uint32_t AQUA = 0x00FFFF;
    static constexpr std::uint32_t TEAL = 0x008080;
    static constexpr std::uint32_t BLUE = 0x0000FF;
    static constexpr std::uint32_t NAVY = 0x000080;
    static constexpr std::uint32_t FUCHSIA = 0xFF00FF;
    static constexpr std::uint32_t PURPLE = 0x800080;

    // Each 0..255.
    static std::int32_t getAlpha(std::uint32_t color);
    static std::int32_t getRed(std::uint32_t color);
    static std::int32_t getGreen(std::uint32_t color);
    static std::int32_t getBlue(std::uint32_t color);

    // The parts are neither clamped nor masked: a part outside 0..255 spills
    // into its neighbours, and a negative one sets every bit above it.
    static std::uint32_t rgb(std::int32_t red, std::int32_t green, std::int32_t blue);
    static std::uint32_t argb(std::int32_t alpha, std::int32_t red, std::int32_t green,
                              std::int32_t blue);
};

}  // namespace velmora::utils
