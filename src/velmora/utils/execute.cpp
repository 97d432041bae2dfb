#include "velmora/utils/execute.h"

#include <algorithm>
#include <vector>

namespace velmora::utils::detail {

void executeValues(const native::Function& func, std::span<const native::Value> args) {
    if (!func) return;
    const auto declared = static_cast<std::size_t>(std::max(func.length(), 0));
    if (args.size() >= declared) {
        func.call(args.first(declared));
        return;
    }
    // Padding with nulls: up to seven parameters without touching the heap.
    constexpr std::size_t kInline = 7;
    if (declared <= kInline) {
        std::array<native::Value, kInline> padded;
        std::copy(args.begin(), args.end(), padded.begin());
        func.call(std::span<const native::Value>(padded.data(), declared));
        return;
    }
    std::vector<native::Value> padded(args.begin(), args.end());
    padded.resize(declared);
    func.call(padded);
}

}  // namespace velmora::utils::detail
