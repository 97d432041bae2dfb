/*
 * Builds small byte arrays by hand and compares what the header parser makes of them with a table
 * of expected fields or error texts. The helpers lay out the two header forms and rewind the
 * array; the table loop then parses it and checks the fields, the stop position and the retained
 * data. Later tests check signature recognition on its own, and how the texture options normalise
 * a scale and copy themselves.
 */
#include "velmora/textures/AtfData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/Error.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/textures/TextureOptions.h"

namespace {

using velmora::native::utils::ByteArray;
using velmora::textures::AtfData;
using velmora::textures::TextureOptions;

// Writing moves the position to the end, so it goes back to 0 for the parser.
std::shared_ptr<ByteArray> bytesOf(const std::vector<std::uint8_t>& bytes) {
    auto array = std::make_shared<ByteArray>();
    array->writeBytes(bytes);
    array->setPosition(0);
    return array;
}

// "ATF", two bytes not read, byte 5, the format byte, the exponents and the count.
std::vector<std::uint8_t> plain(std::uint8_t format, std::uint8_t w, std::uint8_t h,
                                std::uint8_t count, std::uint8_t flags = 0) {
    // Two bytes follow the count, so an expected position of 10 shows that the parser stops behind
    // the ten header bytes and not at the end of the data.
    return {'A', 'T', 'F', 0, 0, flags, format, w, h, count, 0, 0};
}
// The extended form: byte 6 is 0xFF, the fields move to 12-15; bytes 7-11
// hold values that would mislead a reader of the plain form.
std::vector<std::uint8_t> extended(std::uint8_t flags, std::uint8_t format, std::uint8_t w,
                                   std::uint8_t h, std::uint8_t count) {
    // A reader that took bytes 7 to 9 for the fields would report sides of 512 and nine textures.
    // The count is the last byte, hence the expected position of 16.
    return {'A', 'T', 'F', 0, 0, flags, 0xFF, 9, 9, 9, 9, 9, format, w, h, count};
}

struct HeaderCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* format;  // or the error's "Name: message"
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t numTextures = 0;
    bool cubeMap = false;
    std::uint32_t position = 0;
};

TEST(AtfDataTest, ReadsTheHeaderTable) {
    // A side is 2 to the power of its exponent: 3 and 2 give 8 × 4. Exponent 31 reaches the sign
    // bit and yields the lowest 32-bit integer; 32 and 255 yield 0 instead of wrapping around as a
    // shift by the low five bits would. In the extended form flags of 0 leave the count byte in
    // charge, 0x0A gives 0x0A >> 1 = 5 textures, and 0x0B, with bit 0 set, gives 1.
    const HeaderCase cases[] = {
        // The cube-map flag is bit 7 of the format byte.
        {"dxt1 cube", plain(0x82, 3, 2, 4), "compressed", 8, 4, 4, true, 10},
        {"dxt1", plain(0x02, 3, 2, 4), "compressed", 8, 4, 4, false, 10},
        {"dxt5 cube", plain(0x85, 3, 2, 1), "compressedAlpha", 8, 4, 1, true, 10},
        {"raw 0", plain(0x00, 0, 11, 1), "bgra", 1, 2048, 1, false, 10},
        {"raw 1", plain(0x01, 1, 1, 2), "bgra", 2, 2, 2, false, 10},
        {"dxt1 12", plain(0x0C, 2, 2, 3), "compressed", 4, 4, 3, false, 10},
        {"dxt5 13", plain(0x0D, 2, 2, 3), "compressedAlpha", 4, 4, 3, false, 10},
        {"format 6", plain(0x06, 2, 2, 1), "Error: Invalid ATF format"},
        {"format 14", plain(0x0E, 2, 2, 1), "Error: Invalid ATF format"},
        {"format 127", plain(0x7F, 2, 2, 1), "Error: Invalid ATF format"},
        {"format 6 cube", plain(0x86, 2, 2, 1), "Error: Invalid ATF format"},
        {"exponent 31", plain(0x00, 31, 2, 1), "bgra", -2147483647 - 1, 4, 1, false, 10},
        {"exponent 32", plain(0x00, 2, 32, 1), "bgra", 4, 0, 1, false, 10},
        {"exponent 255", plain(0x00, 255, 0, 1), "bgra", 0, 1, 1, false, 10},
        {"plain keeps count with flags", plain(0x02, 2, 2, 3, 0x0A), "compressed", 4, 4, 3, false,
         10},
        {"extended count byte", extended(0, 0x02, 4, 3, 7), "compressed", 16, 8, 7, false, 16},
        {"extended empty mipmaps", extended(0x0B, 0x04, 4, 3, 7), "compressedAlpha", 16, 8, 1,
         false, 16},
        {"extended five textures", extended(0x0A, 0x00, 4, 3, 7), "bgra", 16, 8, 5, false, 16},
        {"no signature", {'A', 'T', 'G', 0, 0, 0, 0, 1, 1, 1}, "ArgumentError: Invalid ATF data"},
        {"lower case", {'a', 't', 'f', 0, 0, 0, 0, 1, 1, 1}, "ArgumentError: Invalid ATF data"},
        {"two bytes", {'A', 'T'}, "ArgumentError: Invalid ATF data"},
        {"signature only", {'A', 'T', 'F'}, "EOFError"},
        {"ends before count", {'A', 'T', 'F', 0, 0, 0, 0, 1, 1}, "EOFError"},
        {"extended ends before count",
         {'A', 'T', 'F', 0, 0, 0, 0xFF, 1, 1, 1, 1, 1, 0, 1, 1},
         "EOFError"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = bytesOf(c.bytes);
        // The row has no flag for the outcome: a header wrongly accepted fails at the format
        // comparison, because no format equals an error text, and a header wrongly refused fails
        // in the catch block.
        try {
            const AtfData header(bytes);
            EXPECT_EQ(header.format(), c.format);
            EXPECT_EQ(header.width(), c.width);
            EXPECT_EQ(header.height(), c.height);
            EXPECT_EQ(header.numTextures(), c.numTextures);
            EXPECT_EQ(header.isCubeMap(), c.cubeMap);
            EXPECT_EQ(bytes->position(), c.position);
            EXPECT_EQ(header.data(), bytes);
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.toString().substr(0, std::string(c.format).size()), c.format);
        }
    }
}

TEST(AtfDataTest, RecognisesTheSignature) {
    EXPECT_FALSE(AtfData::isAtfData(bytesOf({'A', 'T'}).get()));
    // Three bytes are enough to be recognised, though the constructor raises EOFError for the same
    // input.
    EXPECT_TRUE(AtfData::isAtfData(bytesOf({'A', 'T', 'F'}).get()));
    EXPECT_FALSE(AtfData::isAtfData(bytesOf({'a', 't', 'f', 0}).get()));
    EXPECT_THROW(AtfData::isAtfData(nullptr), velmora::native::Error);
    EXPECT_THROW(AtfData(nullptr), velmora::native::Error);
}

TEST(TextureOptionsTest, ScaleAndClone) {
    TextureOptions options(0);
    EXPECT_EQ(options.scale(), 0);  // the constructor keeps it
    EXPECT_FALSE(options.mipMapping());
    EXPECT_EQ(options.format(), "bgra");
    EXPECT_FALSE(options.repeat());
    EXPECT_FALSE(options.optimizeForRenderToTexture());
    EXPECT_FALSE(options.onReady());
    // No instance is current: the content scale factor is 1.
    for (double replaced : {0.0, -1.0, std::nan("")}) {
        // Sets another value first, so that a 1.0 left by the previous round cannot hide a call
        // that was ignored.
        options.setScale(0.5);
        options.setScale(replaced);
        EXPECT_EQ(options.scale(), 1.0);
    }
    options.setScale(0.5);
    EXPECT_EQ(options.scale(), 0.5);

    const auto ready = velmora::native::Function::of([] {});
    // These values differ from the ones the first object started with, so a field that clone
    // forgot would show up at its default.
    TextureOptions source(2, true, "compressed", true);
    source.setOptimizeForRenderToTexture(true);
    source.setOnReady(ready);
    const auto copy = source.clone();
    EXPECT_EQ(copy->scale(), 2);
    EXPECT_TRUE(copy->mipMapping());
    EXPECT_EQ(copy->format(), "compressed");
    EXPECT_TRUE(copy->repeat());
    EXPECT_TRUE(copy->optimizeForRenderToTexture());
    EXPECT_TRUE(copy->onReady() == ready);
}

}  // namespace
