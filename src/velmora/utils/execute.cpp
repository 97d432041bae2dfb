/*
 * Fits an argument list to the declared parameter count by cutting a view of it or padding a copy.
 */
#include "velmora/utils/execute.h"

#include <algorithm>
#include <vector>

namespace velmora::utils::detail {

void executeValues(const native::Function& func, std::span<const native::Value> args) {
    if (!func) return;
    // A negative length counts as 0; cast directly, it would become a huge size.
    const auto declared = static_cast<std::size_t>(std::max(func.length(), 0));
    if (args.size() >= declared) {
        func.call(args.first(declared));
        return;
    }
    // Padding with nulls: up to seven parameters without touching the heap.
    constexpr std::size_t INLINE_ARGUMENTS = 7;
    if (declared <= INLINE_ARGUMENTS) {
        std::array<native::Value, INLINE_ARGUMENTS> padded;
        // Always fits: args.size() < declared <= 7 here, so at most six values are copied.
        std::copy(args.begin(), args.end(), padded.begin());
        func.call(std::span<const native::Value>(padded.data(), declared));
        return;
    }
    std::vector<native::Value> padded(args.begin(), args.end());
    padded.resize(declared);
    func.call(padded);
}

}  // namespace velmora::utils::detail
