/*
 * Checks a growable byte buffer whose reads and writes share one position and one byte order. The
 * tests write bytes, move the position back where a read needs it, and then compare both the
 * contents and the position, since a call may get one right and the other wrong. Failing calls
 * must leave both as they were. Copies between arrays are also tried with an array as its own
 * source, where growing or overlapping could spoil the bytes still to be read. The last tests
 * inflate zlib streams, some of them built here to fail in a chosen way.
 */
#include "velmora/native/utils/ByteArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/EOFError.h"
#include "velmora/native/IOError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"

namespace {

using velmora::native::utils::ByteArray;
using velmora::native::utils::Endian;
using Bytes = std::vector<std::uint8_t>;

TEST(ByteArrayTest, WritesTheLowBitsInTheChosenByteOrder) {
    struct Case {
        const char* name;
        const char* endian;
        std::function<void(ByteArray&)> write;
        Bytes bytes;
    };
    // Values wider than the field lose their high bits: 0x1ab written as a byte leaves 0xab, and
    // 0x12345 as a short leaves 0x2345. Negative values go out in two's complement, so -2 as a
    // little-endian int is fe ff ff ff. Raw bytes keep their order whatever the endian.
    const Case cases[] = {
        {"byte", Endian::BIG, [](ByteArray& b) { b.writeByte(0x1ab); }, {0xab}},
        {"negative byte", Endian::BIG, [](ByteArray& b) { b.writeByte(-1); }, {0xff}},
        {"short big", Endian::BIG, [](ByteArray& b) { b.writeShort(0x1234); }, {0x12, 0x34}},
        {"short little", Endian::LITTLE, [](ByteArray& b) { b.writeShort(0x1234); }, {0x34, 0x12}},
        {"short low bits", Endian::BIG, [](ByteArray& b) { b.writeShort(0x12345); }, {0x23, 0x45}},
        {"negative short", Endian::BIG, [](ByteArray& b) { b.writeShort(-2); }, {0xff, 0xfe}},
        {"uint big",
         Endian::BIG,
         [](ByteArray& b) { b.writeUnsignedInt(0x01020304); },
         {0x01, 0x02, 0x03, 0x04}},
        {"uint little",
         Endian::LITTLE,
         [](ByteArray& b) { b.writeUnsignedInt(0x01020304); },
         {0x04, 0x03, 0x02, 0x01}},
        {"negative int little",
         Endian::LITTLE,
         [](ByteArray& b) { b.writeInt(-2); },
         {0xfe, 0xff, 0xff, 0xff}},
        {"bytes",
         Endian::LITTLE,
         [](ByteArray& b) {
             b.writeBytes(Bytes{1, 2, 3});
         },
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArray b;
        b.setEndian(c.endian);
        c.write(b);
        EXPECT_EQ(b.bytes(), c.bytes);
        EXPECT_EQ(b.position(), c.bytes.size());
    }
}

TEST(ByteArrayTest, StartsBigEndianAndRefusesOtherEndianTexts) {
    ByteArray b;
    EXPECT_EQ(b.endian(), Endian::BIG);
    // Leave the default first: a refused text that fell back to big endian would otherwise pass
    // unnoticed.
    b.setEndian(Endian::LITTLE);
    EXPECT_THROW(b.setEndian("middleEndian"), velmora::native::ArgumentError);
    EXPECT_EQ(b.endian(), Endian::LITTLE);
}

TEST(ByteArrayTest, LengthGrowsWithZerosCutsAndEmpties) {
    ByteArray b;
    b.writeUnsignedInt(0xaabbccdd);
    b.setLength(6);
    EXPECT_EQ(b.bytes(), (Bytes{0xaa, 0xbb, 0xcc, 0xdd, 0, 0}));
    // Growing leaves the position at 4, where the write ended; the cut to 2 below has to pull it
    // back to the new end.
    EXPECT_EQ(b.position(), 4u);
    b.setLength(2);
    EXPECT_EQ(b.bytes(), (Bytes{0xaa, 0xbb}));
    EXPECT_EQ(b.position(), 2u);
    b.setLength(0);
    EXPECT_TRUE(b.bytes().empty());
    EXPECT_EQ(b.position(), 0u);
    // Writing past the end fills the gap with zeros.
    b.setPosition(2);
    // The array is empty and the position is 2, so bytes 0 and 1 are filled before the 7 lands at
    // index 2.
    b.writeByte(7);
    EXPECT_EQ(b.bytes(), (Bytes{0, 0, 7}));
    // Writing inside overwrites without growing.
    b.setPosition(0);
    b.writeByte(9);
    EXPECT_EQ(b.bytes(), (Bytes{9, 0, 7}));
}

TEST(ByteArrayTest, AtReadsWithinTheLengthOnly) {
    ByteArray b;
    EXPECT_THROW(b.at(0), velmora::native::RangeError);
    b.writeShort(0x0102);
    EXPECT_EQ(b.at(0), 1);
    EXPECT_EQ(b.at(1), 2);
    EXPECT_THROW(b.at(2), velmora::native::RangeError);
}

TEST(ByteArrayTest, ReadsMoveThePositionInTheChosenByteOrder) {
    ByteArray b;
    b.writeBytes(Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    b.setPosition(0);
    EXPECT_EQ(b.readUnsignedByte(), 0x01);
    EXPECT_EQ(b.readUnsignedShort(), 0x0203);
    EXPECT_EQ(b.readUnsignedInt(), 0x04050607u);
    EXPECT_EQ(b.position(), 7u);
    b.setEndian(Endian::LITTLE);
    // Position 1 skips the 01, so the short takes 02 03 and gives 0x0302; the int then takes 04 05
    // 06 07.
    b.setPosition(1);
    EXPECT_EQ(b.readUnsignedShort(), 0x0302);
    EXPECT_EQ(b.readUnsignedInt(), 0x07060504u);
}

TEST(ByteArrayTest, AReadPastTheEndRaisesEndOfFileAndMovesNothing) {
    struct Case {
        const char* name;
        std::uint32_t position;  // of 4 bytes
        std::function<void(ByteArray&)> read;
    };
    // Each read needs more bytes than are left: a short at position 3 finds one byte of two, an
    // int at 1 finds three of four. Position 9 shows that the position may be set past the length,
    // and that only the read fails.
    const Case cases[] = {
        {"byte at the end", 4, [](ByteArray& b) { b.readUnsignedByte(); }},
        {"short over the end", 3, [](ByteArray& b) { b.readUnsignedShort(); }},
        {"int over the end", 1, [](ByteArray& b) { b.readUnsignedInt(); }},
        {"bytes over the end", 3,
         [](ByteArray& b) { b.readBytes(std::make_shared<ByteArray>(), 0, 2); }},
        {"position past the length", 9, [](ByteArray& b) { b.readUnsignedByte(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArray b;
        b.writeBytes(Bytes{1, 2, 3, 4});
        b.setPosition(c.position);
        try {
            c.read(b);
            // ADD_FAILURE records the failure without leaving the test, so the position is still
            // checked for a read that raised nothing.
            ADD_FAILURE() << "no error";
        } catch (const velmora::native::EOFError& e) {
            EXPECT_EQ(e.errorID(), 2030);
        }
        EXPECT_EQ(b.position(), c.position);
    }
}

TEST(ByteArrayTest, ReadBytesCopiesIntoAnOffsetAndGrowsTheTarget) {
    auto source = std::make_shared<ByteArray>();
    source->writeBytes(Bytes{1, 2, 3, 4, 5});
    source->setPosition(1);
    auto target = std::make_shared<ByteArray>();
    target->writeBytes(Bytes{9, 9});
    // Takes 2 and 3 from source position 1 and puts them at target offset 1: the 2 replaces the
    // second 9, and the 3 makes the target one byte longer.
    source->readBytes(target, 1, 2);
    EXPECT_EQ(target->bytes(), (Bytes{9, 2, 3}));
    EXPECT_EQ(target->position(), 2u);  // the target's position stays
    EXPECT_EQ(source->position(), 3u);
    // The source stands at 3, so the rest is 4 and 5. They go to offset 0 and the target's third
    // byte stays, as a read into a longer target does not cut it.
    source->readBytes(target);  // length 0: the rest
    EXPECT_EQ(target->bytes(), (Bytes{4, 5, 3}));
    // Into itself: the bytes are read before the array grows.
    source->setPosition(0);
    // Offset 5 is the array's own end, so the rest has to be measured as the original five bytes;
    // measuring it after growing would count the new bytes too.
    source->readBytes(source, 5, 0);
    EXPECT_EQ(source->bytes(), (Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    EXPECT_THROW(source->readBytes(nullptr), velmora::native::TypeError);
}

// An array's own bytes written into it: growing moves them, and the written
// range may overlap the one read.
TEST(ByteArrayTest, WriteBytesTakesTheArraysOwnBytes) {
    struct Case {
        const char* name;
        std::uint32_t position;
        std::size_t from, count;  // of the array's own 16 bytes
        std::size_t length;       // afterwards
    };
    // The second case reads bytes 8 to 15 and writes them from 12 to 19, so it both grows the
    // array by 4 and overlaps its source. The last two cases overlap in opposite directions: a
    // plain front-to-back copy would spoil the forward move, and a back-to-front copy the backward
    // one.
    const Case cases[] = {
        {"doubled at the end", 16, 0, 16, 32},
        {"tail moved past the end", 12, 8, 8, 20},
        {"moved forward inside", 2, 0, 8, 16},
        {"moved back inside", 0, 4, 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = std::make_shared<ByteArray>();
        Bytes expected(16);
        for (std::size_t i = 0; i < 16; ++i)
            expected[i] = static_cast<std::uint8_t>(i + 1);
        b->writeBytes(expected);
        // The expected result is built through a separate copy of the range, so the overlap cannot
        // affect it.
        const Bytes read(expected.begin() + c.from, expected.begin() + c.from + c.count);
        expected.resize(std::max(expected.size(), c.position + c.count));
        std::copy(read.begin(), read.end(), expected.begin() + c.position);
        b->setPosition(c.position);
        // The span points into the storage of b itself, so it would dangle if the write grew the
        // array before securing these bytes.
        b->writeBytes(std::span(b->bytes()).subspan(c.from, c.count));
        EXPECT_EQ(b->bytes(), expected);
        EXPECT_EQ(b->length(), c.length);
        EXPECT_EQ(b->position(), c.position + c.count);
    }
}

// Reading "the rest" where there is none reads nothing, also from a position
// past the end of an array that may hold no bytes at all.
TEST(ByteArrayTest, ReadBytesPastTheEndReadsNothing) {
    struct Case {
        const char* name;
        Bytes content;
        std::uint32_t position;
    };
    const Case cases[] = {
        {"empty, far past the end", {}, 143322},
        {"four bytes, past the end", {1, 2, 3, 4}, 9},
        {"four bytes, at the end", {1, 2, 3, 4}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<ByteArray>();
        source->writeBytes(c.content);
        source->setPosition(c.position);
        auto target = std::make_shared<ByteArray>();
        target->writeBytes(Bytes{7, 8});
        source->readBytes(target);
        EXPECT_EQ(target->bytes(), (Bytes{7, 8}));
        EXPECT_EQ(source->position(), c.position);
        // The same read with the array as its own target: it must not grow up to the position,
        // which in the first case would add 143322 bytes.
        source->readBytes(source);
        EXPECT_EQ(source->bytes(), c.content);
    }
}

// zlib (RFC 1950) of "Velmora!" three times, as a deflate run writes it.
const Bytes VELMORA_STREAM = {0x78, 0x9c, 0x0b, 0x4b, 0xcd, 0xc9, 0xcd, 0x2f, 0x4a,
                              0x54, 0x0c, 0x43, 0xa3, 0x01, 0x71, 0x73, 0x08, 0xe6};

// A zlib stream of one fixed-code block that repeats a zero byte: a literal,
// then copies of 258 bytes at distance 1, to inflate far past any limit from
// a few hundred kilobytes. It has no end marker: it fails before one.
Bytes zeroFlood(std::size_t copies) {
    // Two zlib header bytes come first; all that follows goes through the bit packer below.
    Bytes out{0x78, 0x01};
    std::uint32_t bits = 0;
    int count = 0;
    // Fewer than 8 bits wait in the buffer between calls, and whole bytes leave it from the low
    // end. The first bit put therefore becomes the lowest bit of its byte, as deflate packs them.
    auto put = [&](std::uint32_t value, int length) {  // LSB first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    // Sends a code bit by bit from its highest bit, against the order put uses for plain numbers:
    // 0x30 in 8 bits goes out as 0, 0, 1, 1, 0, 0, 0, 0.
    auto code = [&](std::uint32_t value, int length) {  // Huffman codes go MSB first
        for (int i = length - 1; i >= 0; --i)
            put((value >> i) & 1, 1);
    };
    put(1, 1);      // last block
    put(1, 2);      // fixed codes
    code(0x30, 8);  // literal 0
    for (std::size_t i = 0; i < copies; ++i) {
        // Fixed codes for lengths 280 to 287 start at 0xC0, so 285 is 0xC5. It takes no extra
        // bits, and each copy costs 13 bits for 258 bytes of output.
        code(0xC5, 8);  // length 258 (code 285)
        code(0, 5);     // distance 1
    }
    // Up to 7 bits still waiting are dropped, which may cut the last copy short; callers have to
    // ask for more copies than they strictly need.
    return out;
}

TEST(ByteArrayTest, UncompressInflatesAZlibStreamInPlace) {
    ByteArray b;
    b.writeBytes(VELMORA_STREAM);
    // The write left the position at the end, yet the whole array is inflated, not just what
    // follows the position; afterwards the position is back at 0.
    b.uncompress();
    const std::string text(b.bytes().begin(), b.bytes().end());
    EXPECT_EQ(text, "Velmora!Velmora!Velmora!");
    EXPECT_EQ(b.position(), 0u);
}

TEST(ByteArrayTest, UncompressRefusesBadStreamsAndKeepsTheBytes) {
    // The checksum no longer matches: its last byte has one bit flipped.
    Bytes damaged(VELMORA_STREAM.begin(), VELMORA_STREAM.end() - 1);
    damaged.push_back(static_cast<std::uint8_t>(VELMORA_STREAM.back() ^ 0x01));
    Bytes badHeader = VELMORA_STREAM;
    // With the first byte changed, the two header bytes no longer pass zlib's header check, so
    // this fails before any data is inflated.
    badHeader[0] = 0x79;
    // Six bytes are the 4-byte checksum and the last two of the compressed data, so the input runs
    // out inside the block.
    const Bytes truncated(VELMORA_STREAM.begin(), VELMORA_STREAM.end() - 6);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* detail;
    };
    // The division drops less than one copy, so the 16 extra copies take the output safely over
    // the limit. That stream has no end either, so the limit has to stop it before the missing end
    // is noticed.
    const Case cases[] = {
        {"damaged", damaged, "damaged"},
        {"bad header", badHeader, "damaged"},
        {"truncated", truncated, "truncated"},
        {"empty", {}, "truncated"},
        {"past the limit", zeroFlood(ByteArray::MAX_UNCOMPRESSED_LENGTH / 258 + 16), "past"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArray b;
        b.writeBytes(c.bytes);
        // A position other than 0 shows whether a failed call moved it, as a successful one sets
        // it to 0.
        b.setPosition(1);
        try {
            b.uncompress();
            ADD_FAILURE() << "no error";
        } catch (const velmora::native::IOError& e) {
            EXPECT_EQ(e.errorID(), 2058);
            EXPECT_NE(e.message().find(c.detail), std::string::npos) << e.message();
        }
        EXPECT_EQ(b.bytes(), c.bytes);
        EXPECT_EQ(b.position(), 1u);
    }
    ByteArray b;
    b.writeBytes(VELMORA_STREAM);
    // An unknown algorithm is a bad argument rather than bad data, so it raises another error
    // type, and the bytes stay compressed.
    EXPECT_THROW(b.uncompress("lzma"), velmora::native::ArgumentError);
    EXPECT_EQ(b.bytes(), VELMORA_STREAM);
}

}  // namespace
