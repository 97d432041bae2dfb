/*
 * Hands the callback a contiguous run of values, with the storage chosen by the length of the
 * argument array.
 */
#include "velmora/animation/callWithArgs.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "velmora/native/Function.h"

namespace velmora::animation {

void callWithArgs(const native::Function& func, const native::Value::ArrayRef& args) {
    const std::size_t count = args ? args->size() : 0;
    constexpr std::size_t INLINE_ARGUMENTS = 8;
    if (count <= INLINE_ARGUMENTS) {
        std::array<native::Value, INLINE_ARGUMENTS> values;
        if (count > 0) std::copy(args->begin(), args->end(), values.begin());
        // The span covers count values, not the whole array: three arguments reach the callback as
        // three, not eight.
        func.call(std::span<const native::Value>(values.data(), count));
        return;
    }
    // args is not null here, since null counts as 0 and took the branch above.
    const std::vector<native::Value> values(*args);
    func.call(values);
}

}  // namespace velmora::animation
