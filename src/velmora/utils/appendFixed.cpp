#include "velmora/utils/appendFixed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "velmora/native/Number.h"

namespace velmora::utils {

void appendFixed(std::string& out, double value, int digits) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e21) {
        out += native::numberToString(value);
        return;
    }
    if (value == 0) value = 0;  // no "-0.0"
    if (value < 0) {
        out += '-';
        value = -value;
    }
    // 80 decimals reach far past the digit that decides the rounding (at most
    // the 21st), and no double lies so near a half that rounding at the 80th
    // could change that digit; at most 21 + 1 + 80 characters.
    char exact[128];
    const char* end =
        std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, 80).ptr;
    const char* point = std::find(static_cast<const char*>(exact), end, '.');
    // The kept digits behind a 0 that takes a carry out of the first one.
    char kept[128];
    std::size_t count = 0;
    kept[count++] = '0';
    for (const char* c = exact; c != point; ++c)
        kept[count++] = *c;
    const std::size_t integerEnd = count;
    for (int i = 1; i <= digits; ++i)
        kept[count++] = point[i];
    if (point[digits + 1] >= '5') {
        std::size_t i = count;
        while (kept[i - 1] == '9')
            kept[--i] = '0';
        ++kept[i - 1];
    }
    const std::size_t first = kept[0] == '0' ? 1 : 0;
    out.append(kept + first, integerEnd - first);
    if (digits > 0) {
        out += '.';
        out.append(kept + integerEnd, count - integerEnd);
    }
}

}  // namespace velmora::utils
