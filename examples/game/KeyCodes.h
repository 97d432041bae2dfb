// The key codes that the game uses, as the host numbers keys in
// KeyboardEvent::keyCode(). Others: letters 65 ('A') to 90, digits 48 to 57,
// space 32, up 38, down 40, F1 to F12 112 to 123.
#pragma once

#include <cstdint>

namespace key_code {

constexpr std::uint32_t ENTER = 13;
constexpr std::uint32_t ESCAPE = 27;
constexpr std::uint32_t LEFT = 37;
constexpr std::uint32_t RIGHT = 39;

}  // namespace key_code
