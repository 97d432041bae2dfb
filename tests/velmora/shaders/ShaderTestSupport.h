// Helpers for the shader assembler's tests: bytes as hexadecimal text.
#pragma once

#include <string>
#include <string_view>

#include "velmora/native/utils/ByteArray.h"

namespace shader_test {

// Every byte as two lower-case hexadecimal digits, no separators.
inline std::string hex(const velmora::native::utils::ByteArray& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes.bytes()) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Hand-written bytes ("a0 01 00 00, 00 a1 01") without blanks and commas.
inline std::string bytesOf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != ',') out += c;
    }
    return out;
}

// The header of a program: magic, version (little-endian), tag, program type.
inline std::string header(bool fragment, std::string_view versionBytes = "01 00 00 00") {
    return bytesOf(std::string("a0") + std::string(versionBytes) + "a1" + (fragment ? "01" : "00"));
}

}  // namespace shader_test
