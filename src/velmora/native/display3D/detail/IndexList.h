// The indices of an index buffer as the CPU keeps them, so that a draw can
// check its largest index against the vertex buffers before any GL call. The
// largest index of each block of BLOCK indices is kept too, so that the check
// costs a small part of the indices drawn.
//
//   IndexList list(6);                       // six indices, all 0
//   list.store(std::span(values), 0);        // the caller checked the range
//   std::uint32_t largest = list.largest(0, 6);
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::native::display3D::detail {

class IndexList {
public:
    explicit IndexList(std::int32_t count);

    std::int32_t size() const { return static_cast<std::int32_t>(mIndices.size()); }
    // Stores the values from index `first` on; they must fit.
    void store(std::span<const std::uint32_t> values, std::int32_t first);
    // The largest of `count` indices from `first` on (count > 0, within the list).
    std::uint32_t largest(std::int32_t first, std::int32_t count) const;
    // Frees the memory; the list is empty afterwards.
    void clear();

private:
    static constexpr std::int32_t BLOCK = 256;

    std::vector<std::uint32_t> mIndices;
    std::vector<std::uint32_t> mBlockMax;
};

}  // namespace velmora::native::display3D::detail
