/*
 * Answers range-maximum queries from two arrays kept in step: the indices, and one maximum per
 * block of them, which store refreshes for each block it touches.
 */
#include "velmora/native/display3D/detail/IndexList.h"

#include <algorithm>

namespace velmora::native::display3D::detail {

// The division rounds up, so a partial last block gets an entry too: 300 indices make (300 + 255)
// / 256 = 2 blocks.
IndexList::IndexList(std::int32_t count)
    : mIndices(static_cast<std::size_t>(count), 0),
      mBlockMax(static_cast<std::size_t>((count + BLOCK - 1) / BLOCK), 0) {}

void IndexList::store(std::span<const std::uint32_t> values, std::int32_t first) {
    if (values.empty()) return;
    std::copy(values.begin(), values.end(), mIndices.begin() + first);
    const auto last = first + static_cast<std::int32_t>(values.size()) - 1;
    // Each touched block is rescanned whole, since overwriting its former largest index may lower
    // the maximum.
    for (std::int32_t block = first / BLOCK; block <= last / BLOCK; ++block) {
        const auto begin = mIndices.begin() + block * BLOCK;
        const auto end = mIndices.begin() + std::min(size(), (block + 1) * BLOCK);
        mBlockMax[static_cast<std::size_t>(block)] = *std::max_element(begin, end);
    }
}

std::uint32_t IndexList::largest(std::int32_t first, std::int32_t count) const {
    std::uint32_t result = 0;
    std::int32_t i = first;
    const std::int32_t end = first + count;
    // From 250 with count 300: indices 250 to 255 singly, block 1 at once, then 512 to 549 singly.
    while (i < end) {
        if (i % BLOCK == 0 && i + BLOCK <= end) {
            result = std::max(result, mBlockMax[static_cast<std::size_t>(i / BLOCK)]);
            i += BLOCK;
        } else {
            result = std::max(result, mIndices[static_cast<std::size_t>(i)]);
            ++i;
        }
    }
    return result;
}

void IndexList::clear() {
    mIndices = {};
    mBlockMax = {};
}

}  // namespace velmora::native::display3D::detail
