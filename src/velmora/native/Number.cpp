#include "velmora/native/Number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace velmora::native {

namespace {

constexpr double TWO_TO_32 = 4294967296.0;

// Host white space beyond ASCII, as UTF-8: no-break space, ogham space mark,
// the space separators U+2000..U+200A, line and paragraph separators, narrow
// no-break space, medium mathematical space, ideographic space, byte-order mark.
constexpr std::array<std::string_view, 19> WIDE_WHITE_SPACE = {
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
    "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF",
};

bool isAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of the host white space that starts (or ends) text, 0 when none
// does. In valid UTF-8 a suffix equal to one of these sequences is exactly
// that character.
std::size_t whiteSpaceLength(std::string_view text, bool atEnd) {
    if (text.empty()) return 0;
    if (isAsciiWhiteSpace(atEnd ? text.back() : text.front())) return 1;
    for (auto seq : WIDE_WHITE_SPACE)
        if (atEnd ? text.ends_with(seq) : text.starts_with(seq)) return seq.size();
    return 0;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::size_t countDigits(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i - from;
}

double notANumber() {
    return std::numeric_limits<double>::quiet_NaN();
}
double infinity() {
    return std::numeric_limits<double>::infinity();
}

// "0x"/"0X" and at least one hexadecimal digit, nothing else; no sign.
double parseHex(std::string_view digits) {
    if (digits.empty()) return notANumber();
    for (char c : digits)
        if (!isHexDigit(c)) return notANumber();
    double out = 0;
    auto r =
        std::from_chars(digits.data(), digits.data() + digits.size(), out, std::chars_format::hex);
    // Whole hexadecimal digits can only leave the range upward.
    if (r.ec == std::errc::result_out_of_range) return infinity();
    return out;
}

// Unsigned decimal: digits [. [digits]] [exponent] or . digits [exponent],
// where exponent is e|E [+|-] digits.
double parseUnsignedDecimal(std::string_view text) {
    std::size_t intDigits = countDigits(text, 0);
    std::size_t i = intDigits;
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        fracDigits = countDigits(text, i + 1);
        i += 1 + fracDigits;
    }
    if (intDigits + fracDigits == 0) return notANumber();
    // The value is 0.d... × 10^(magnitude + exponent), d the leading
    // significant digit; used to tell overflow from underflow.
    long long magnitude = 0;
    std::size_t lead = 0;
    while (lead < intDigits && text[lead] == '0')
        ++lead;
    if (lead < intDigits) {
        magnitude = static_cast<long long>(intDigits - lead);
    } else {
        std::size_t zeros = 0;
        while (zeros < fracDigits && text[intDigits + 1 + zeros] == '0')
            ++zeros;
        magnitude = -static_cast<long long>(zeros);
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
        std::size_t expDigits = countDigits(text, j);
        if (expDigits == 0) return notANumber();
        // Saturates: any exponent beyond a billion leaves the double range anyway.
        for (std::size_t k = j; k < j + expDigits; ++k)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[k] - '0');
        if (negative) exponent = -exponent;
        i = j + expDigits;
    }
    if (i != text.size()) return notANumber();

    double out = 0;
    auto r =
        std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) return magnitude + exponent > 0 ? infinity() : 0.0;
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return notANumber();
    return out;
}

}  // namespace

std::int32_t toInt32(double value) {
    return static_cast<std::int32_t>(toUint32(value));
}

std::uint32_t toUint32(double value) {
    if (!std::isfinite(value)) return 0;
    // fmod of a whole number is exact, so m is a whole number in (-2^32, 2^32).
    double m = std::fmod(std::trunc(value), TWO_TO_32);
    if (m < 0) m += TWO_TO_32;
    return static_cast<std::uint32_t>(m);
}

std::string numberToString(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";

    // Shortest round-trip digits in the form d[.ddd]e±x, taken apart into the
    // digits and the exponent, then laid out as the host writes numbers.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    // The exponent always carries a sign, which from_chars would not take.
    int exp10 = 0;
    std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), exp10);
    if (sci[e + 1] == '-') exp10 = -exp10;

    // value = 0.digits × 10^n
    const int k = static_cast<int>(digits.size());
    const int n = exp10 + 1;
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += n - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

double stringToNumber(std::string_view text) {
    while (std::size_t w = hostWhiteSpaceLength(text))
        text.remove_prefix(w);
    while (std::size_t w = whiteSpaceLength(text, true))
        text.remove_suffix(w);
    if (text.empty()) return 0;

    // The hexadecimal form takes no sign.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parseHex(text.substr(2));

    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    double magnitude = text == "Infinity" ? infinity() : parseUnsignedDecimal(text);
    return negative ? -magnitude : magnitude;
}

std::string toHexString(std::uint32_t value) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    return std::string(buf, r.ptr);
}

std::size_t hostWhiteSpaceLength(std::string_view text) {
    return whiteSpaceLength(text, false);
}

}  // namespace velmora::native
