// UTF-8 helpers for laying out text that may hold any bytes.
//
//   validUtf8("a\xFFz");   // "a\uFFFDz": each stray byte becomes U+FFFD
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::native::text {

// The byte length of the character at `at`: a whole, valid UTF-8 sequence
// (no overlong form, surrogate or value past U+10FFFF), or 1 for a byte
// outside one.
std::size_t utf8CharacterLength(std::string_view text, std::size_t at);

// The text with every byte outside a valid sequence, and every NUL, replaced
// by U+FFFD; valid text comes back unchanged.
std::string validUtf8(std::string_view text);

}  // namespace velmora::native::text
