/*
 * Pins down how Color packs channels into one 32-bit ARGB number and reads them back. Two tables
 * of hand-worked values check each direction separately, the packing one also with parts outside 0
 * to 255, and a last sweep sends in-range channels through both. The tables matter because a
 * mistake shared by packing and reading would cancel out in the sweep.
 */
#include "velmora/utils/Color.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using velmora::utils::Color;

TEST(ColorTest, GettersTakeOneByteEach) {
    struct Case {
        std::uint32_t color;
        int alpha, red, green, blue;
    };
    const Case cases[] = {
        {0x80FF0000u, 128, 255, 0, 0},
        {0xFFFFFFu, 0, 255, 255, 255},
        {0xFFFFFFFFu, 255, 255, 255, 255},
        {0x12345678u, 0x12, 0x34, 0x56, 0x78},
        {0u, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(Color::getAlpha(c.color), c.alpha);
        EXPECT_EQ(Color::getRed(c.color), c.red);
        EXPECT_EQ(Color::getGreen(c.color), c.green);
        EXPECT_EQ(Color::getBlue(c.color), c.blue);
    }
}

TEST(ColorTest, PackingShiftsWithoutMaskingAsUnsigned32Bits) {
    struct Case {
        int alpha, red, green, blue;
        std::uint32_t packed;
    };
    const Case cases[] = {
        {0, 128, 128, 0, Color::OLIVE},
        {0, 0xC0, 0xC0, 0xC0, Color::SILVER},
        {255, 0, 0, 0, 0xFF000000u},
        {0, 256, 0, 0, 0x1000000u},  // spills into alpha
        {0, 0, 0, -1, 0xFFFFFFFFu},  // a negative part sets every bit above it
        {-1, 0, 0, 0, 0xFF000000u},  // alpha's bits above 31 fall off
        {256, 0, 0, 0, 0u},          // so does alpha 256
        {0, 0x7FFFFFFF, 0, 0, 0xFFFF0000u},
        {0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFFu},
        {0x12, 0x34, 0x56, 0x78, 0x12345678u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.alpha << "," << c.red << "," << c.green << "," << c.blue);
        EXPECT_EQ(Color::argb(c.alpha, c.red, c.green, c.blue), c.packed);
        // rgb takes no alpha, so it can be held to the same packed value only in the rows where
        // alpha is 0.
        if (c.alpha == 0) {
            EXPECT_EQ(Color::rgb(c.red, c.green, c.blue), c.packed);
        }
    }
}

TEST(ColorTest, ChannelsComeBackFromTheirPacking) {
    for (int red = 0; red < 256; ++red) {
        for (int green = 0; green < 256; ++green) {
            // Blue follows from the other two, which keeps the sweep at 65,536 colours while blue
            // still varies: red 10 and green 20 give 330 & 0xFF = 74.
            const int blue = (red * 7 + green * 13) & 0xFF;
            const auto packed = Color::rgb(red, green, blue);
            ASSERT_EQ(Color::getRed(packed), red);
            ASSERT_EQ(Color::getGreen(packed), green);
            ASSERT_EQ(Color::getBlue(packed), blue);
            ASSERT_EQ(Color::getAlpha(packed), 0);
        }
    }
}

}  // namespace
