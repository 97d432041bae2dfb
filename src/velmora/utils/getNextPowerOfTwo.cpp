#include "velmora/utils/getNextPowerOfTwo.h"

#include <cmath>

#include "velmora/native/Number.h"
#include "velmora/native/RangeError.h"

namespace velmora::utils {

std::int32_t getNextPowerOfTwo(double number) {
    constexpr double LARGEST = 1073741824.0;  // 2^30, the largest power in an int
    if (number > 0 && number <= 2147483647.0 && number == std::trunc(number)) {
        auto whole = static_cast<std::int32_t>(number);
        if ((whole & (whole - 1)) == 0) return whole;
    }
    const double threshold = number - 0.000000001;
    // Doubling past 2^30 would overflow the result and never reach the
    // threshold.
    if (threshold > LARGEST)
        throw native::RangeError("No power of two up to 2^30 reaches " +
                                 native::numberToString(number));
    std::int32_t result = 1;
    while (result < threshold)
        result <<= 1;
    return result;
}

}  // namespace velmora::utils
