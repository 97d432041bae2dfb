/*
 * Decodes small embedded PNG and JPEG images and checks both the pixels that come out and the
 * errors raised for bad input. PNG results must match exactly, as ARGB values listed row by row
 * from the top, while JPEG is lossy and is allowed a small difference per channel. The bad inputs
 * are made from the good ones by cutting them short or overwriting bytes at offsets found by
 * searching for markers. A last sweep cuts four images at each possible length, since a partly
 * read picture must raise and not be returned.
 */
#include "velmora/native/display/ImageDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "velmora/native/Error.h"
#include "velmora/native/display/ImageDecoderFixtures.h"

namespace {

using velmora::native::display::ImageDecoder;
using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<std::uint32_t>;

// Takes the length from the array's type, so a fixture needs no separate size constant.
template <std::size_t N>
Bytes bytesOf(const std::uint8_t (&array)[N]) {
    return Bytes(array, array + N);
}

TEST(ImageDecoderTest, PngDecodesIntoExactPixels) {
    struct Case {
        const char* name;
        Bytes data;
        int width, height;
        bool transparent;
        Pixels expected;
    };
    Pixels interlaced;
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            // The multiplications and the sum bind tighter than the shifts, and those tighter than
            // the bitwise or. Pixel (4, 2), for example, has red 160, green 80 and blue 120, which
            // gives 0xFFA05078.
            interlaced.push_back(0xFF000000 | (40 * x) << 16 | (40 * y) << 8 | 20 * (x + y));
        }
    }
    constexpr std::uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
    const Case cases[] = {
        // A pixel of alpha 0 keeps no colour.
        {"rgba",
         bytesOf(fixtures::RGBA_3X2),
         3,
         2,
         true,
         {0xFFFF0000, 0x8000FF00, 0x00000000, 0x40102030, 0xFFFFFFFF, 0x01010203}},
        {"rgb",
         bytesOf(fixtures::RGB_2X2),
         2,
         2,
         false,
         {0xFF112233, 0xFF445566, 0xFF000000, 0xFFFFFEFD}},
        {"palette with transparency",
         bytesOf(fixtures::PALETTE_2X2),
         2,
         2,
         true,
         {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFFFF0000}},
        {"grey", bytesOf(fixtures::GRAY_3X1), 3, 1, false, {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"1-bit grey", bytesOf(fixtures::GRAY1_8X1), 8, 1, false, {W, K, W, W, K, K, K, W}},
        {"grey and alpha", bytesOf(fixtures::GRAY_ALPHA_2X1), 2, 1, true, {0xC0404040, 0xFF909090}},
        // 16 bits to 8 by v / 257 rounded: FF00 -> FE, 1234 -> 12, 0080 -> 00.
        {"16-bit", bytesOf(fixtures::RGB16_1X1), 1, 1, false, {0xFFFE1200}},
        {"interlaced", bytesOf(fixtures::INTERLACED_5X5), 5, 5, true, interlaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = ImageDecoder::decode(c.data);
        // Fatal, because the following lines dereference the bitmap.
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), c.width);
        EXPECT_EQ(bitmap->height(), c.height);
        EXPECT_EQ(bitmap->transparent(), c.transparent);
        auto pixels = bitmap->pixels();
        EXPECT_EQ(Pixels(pixels.begin(), pixels.end()), c.expected);
    }
}

TEST(ImageDecoderTest, JpegDecodesTopRowFirstWithinAFewLevels) {
    auto bitmap = ImageDecoder::decode(bytesOf(fixtures::JPEG_16X16));
    ASSERT_EQ(bitmap->width(), 16);
    ASSERT_EQ(bitmap->height(), 16);
    EXPECT_FALSE(bitmap->transparent());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The upper eight rows have one colour and the lower eight another, so a picture
            // decoded upside down fails at the first pixel.
            const std::uint32_t expected = y < 8 ? 0xFF3080C0 : 0xFFE02010;
            const std::uint32_t actual = bitmap->getPixel32(x, y);
            for (int shift : {24, 16, 8, 0}) {
                // Each channel is compared on its own, alpha included. An expected red of 0x30,
                // which is 48, accepts 44 to 52.
                const int e = (expected >> shift) & 0xFF, a = (actual >> shift) & 0xFF;
                // Stops at the first bad channel; a wrong picture would otherwise report up to
                // 1024 of them.
                ASSERT_LE(std::abs(e - a), 4) << "pixel (" << x << ", " << y << ") " << std::hex
                                              << actual << " channel at bit " << std::dec << shift;
            }
        }
    }
}

// The offset of the first occurrence of a byte pair.
std::size_t find(const Bytes& data, std::uint8_t a, std::uint8_t b) {
    // Written as i + 1 < size, because size - 1 would wrap around to a huge number for empty data.
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == a && data[i + 1] == b) return i;
    }
    ADD_FAILURE() << "marker not found";
    return 0;
}

TEST(ImageDecoderTest, BadDataRaisesAClearError) {
    const Bytes png = bytesOf(fixtures::RGBA_3X2);
    const Bytes jpeg = bytesOf(fixtures::JPEG_16X16);
    // The length must not exceed the size of the data, as the end iterator is computed without a
    // check.
    const auto cut = [](const Bytes& data, std::size_t length) {
        return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    };
    // Takes the data by value and so alters its own copy; the shared originals stay intact for the
    // other cases. The new bytes must fit within the data.
    const auto patched = [](Bytes data, std::size_t at, std::initializer_list<std::uint8_t> with) {
        std::copy(with.begin(), with.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
        return data;
    };
    // The start-of-frame segment: FF C0, length, precision, height, width.
    const std::size_t frame = find(jpeg, 0xFF, 0xC0);
    // Finds the IDAT chunk by the first two letters of its type; adding 4 skips the type and lands
    // on the first byte of compressed data.
    const std::size_t pixelData = find(png, 'I', 'D') + 4;
    const Bytes palette = bytesOf(fixtures::PALETTE_2X2);
    // The same step for the tRNS chunk: the offset of the first alpha entry of the palette.
    const std::size_t alphaTable = find(palette, 't', 'R') + 4;
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    };
    // The cuts follow the formats: a PNG signature has 8 bytes, its closing IEND chunk 12, and the
    // JPEG end marker 2. The xor with 0x55 changes the byte whatever its value was, so the chunk's
    // checksum no longer matches.
    const Case cases[] = {
        {"empty", {}, "Cannot decode image: the data is empty"},
        {"other format",
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
         "Cannot decode image: the data is neither PNG nor JPEG"},
        {"png signature only", cut(png, 8), "Cannot decode PNG image: "},
        {"png cut in its header", cut(png, 20), "Cannot decode PNG image: "},
        {"png cut in its pixels", cut(png, pixelData + 6), "Cannot decode PNG image: "},
        {"png without end marker", cut(png, png.size() - 12), "Cannot decode PNG image: "},
        {"png with a damaged pixel chunk",
         patched(png, pixelData + 3, {static_cast<std::uint8_t>(png[pixelData + 3] ^ 0x55)}),
         "Cannot decode PNG image: "},
        // Dropping the table would leave whole but opaque pixels.
        {"png with a damaged transparency table", patched(palette, alphaTable, {0x7F}),
         "Cannot decode PNG image: "},
        {"png of width 0", bytesOf(fixtures::PNG_ZERO_WIDTH), "Cannot decode PNG image: "},
        {"png too wide", bytesOf(fixtures::PNG_TOO_WIDE),
         "Cannot decode PNG image: its size 20000 x 1 is beyond what a bitmap can hold"},
        {"jpeg signature only", cut(jpeg, 3), "Cannot decode JPEG image: "},
        {"jpeg cut in half", cut(jpeg, jpeg.size() / 2), "Cannot decode JPEG image: "},
        {"jpeg without end marker", cut(jpeg, jpeg.size() - 2), "Cannot decode JPEG image: "},
        {"jpeg of height 0", patched(jpeg, frame + 5, {0, 0}), "Cannot decode JPEG image: "},
        {"jpeg too wide", patched(jpeg, frame + 7, {0x4E, 0x20}),
         "Cannot decode JPEG image: its size 20000 x 16 is beyond what a bitmap can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ImageDecoder::decode(c.data);
            ADD_FAILURE() << "decoded";
        } catch (const velmora::native::Error& e) {
            // Searching backwards from position 0 can only match at the very start, so this tests
            // that the message begins with the expected text.
            EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << e.message();
            // A library's own account of the fault follows these prefixes.
            if (std::string(c.message).ends_with(": ")) {
                // Asks for more than three further characters, so that a bare prefix without a
                // reason fails.
                EXPECT_GT(e.message().size(), std::string(c.message).size() + 3) << e.message();
            }
        }
    }
}

TEST(ImageDecoderTest, EveryTruncatedImageRaises) {
    const Bytes images[] = {bytesOf(fixtures::RGBA_3X2), bytesOf(fixtures::PALETTE_2X2),
                            bytesOf(fixtures::INTERLACED_5X5), bytesOf(fixtures::JPEG_16X16)};
    for (const auto& image : images) {
        // The loop variable is a reference into the array, so the difference of addresses is the
        // image's index.
        SCOPED_TRACE(::testing::Message() << "image " << (&image - images));
        // Runs from no bytes at all to one byte short. The full length is left out because that
        // image decodes.
        for (std::size_t length = 0; length < image.size(); ++length) {
            const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_THROW(ImageDecoder::decode(cut), velmora::native::Error) << "length " << length;
        }
    }
}

}  // namespace
