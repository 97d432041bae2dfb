/*
 * Checks that an index list answers with the largest index of a range that covers part of a block,
 * a whole block or several blocks, and that the answer follows later overwrites.
 */
#include "velmora/native/display3D/detail/IndexList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using velmora::native::display3D::detail::IndexList;

TEST(IndexListTest, LargestIndexOfARangeAcrossBlocksAndAfterOverwrites) {
    // 700 indices: 256 per block, so blocks 0..255, 256..511, 512..699.
    IndexList list(700);
    std::vector<std::uint32_t> values(700);
    for (std::uint32_t i = 0; i < 700; ++i)
        values[i] = i % 10;
    values[300] = 5000;
    values[699] = 7000;
    list.store(values, 0);
    struct Case {
        std::int32_t first, count;
        std::uint32_t largest;
    };
    const Case cases[] = {
        {0, 256, 9},    {0, 512, 5000},   {256, 256, 5000}, {301, 398, 9},
        {299, 2, 5000}, {512, 188, 7000}, {699, 1, 7000},   {0, 700, 7000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.largest(c.first, c.count), c.largest) << c.first << " + " << c.count;
    }
    // Overwriting the largest index of a block lowers the block's largest.
    const std::vector<std::uint32_t> small{3, 4};
    // Positions 299 and 300 become 3 and 4, so the 5000 at 300 is gone and 9 is the largest left
    // there.
    list.store(small, 299);
    EXPECT_EQ(list.largest(256, 256), 9u);
    EXPECT_EQ(list.largest(0, 699), 9u);
}

}  // namespace
