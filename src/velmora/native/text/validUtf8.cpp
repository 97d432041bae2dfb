/*
 * Cleans text by walking it one character at a time: the length function decodes and checks each
 * sequence, and the copying loop keeps what passes and, since length 1 means ASCII as well as a
 * stray byte, looks at the byte's value to tell the two apart.
 */
#include "velmora/native/text/validUtf8.h"

#include <cstdint>

namespace velmora::native::text {

// `at` must be below the text's size: the lead byte is read unchecked, and the size subtraction
// would wrap.
std::size_t utf8CharacterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    std::uint32_t code, smallest;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07u, smallest = 0x10000;
    } else {
        return 1;
    }
    if (text.size() - at < length) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 1;
        code = code << 6 | (next & 0x3Fu);
    }
    // C0 80 decodes to 0, below the two-byte minimum 0x80, so the result is 1 and validUtf8
    // replaces both bytes singly.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 1;
    return length;
}

std::string validUtf8(std::string_view text) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8CharacterLength(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == 0 || (length == 1 && byte >= 0x80)) {
            out += REPLACEMENT;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace velmora::native::text
