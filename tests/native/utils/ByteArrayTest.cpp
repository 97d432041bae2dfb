/*
 * Pins how a ByteArray lays out the integers written to it, where its position goes and what
 * changing its length does. Each test starts from a new array and drives it through writes,
 * setPosition and setLength, then compares bytes() with a literal list. The byte order belongs to
 * the array, so a write lays out its bytes by the order set before it.
 */
#include "native/utils/ByteArray.h"

#include <gtest/gtest.h>

#include <functional>

#include "native/ArgumentError.h"
#include "native/RangeError.h"

namespace {

using native::utils::ByteArray;
using native::utils::Endian;
using Bytes = std::vector<std::uint8_t>;

TEST(ByteArrayTest, WritesTheLowBitsInTheChosenByteOrder) {
    struct Case {
        const char* name;
        const char* endian;
        std::function<void(ByteArray&)> write;
        Bytes bytes;
    };
    // A write keeps the low bits: 0x12345 as a short leaves 0x2345, so big-endian gives 23 45. The
    // int -2 is 0xfffffffe in 32 bits, so little-endian puts fe first.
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
        // The position ends just past the last byte written, ready for the next write.
        EXPECT_EQ(b.position(), c.bytes.size());
    }
}

TEST(ByteArrayTest, StartsBigEndianAndRefusesOtherEndianTexts) {
    ByteArray b;
    EXPECT_EQ(b.endian(), Endian::BIG);
    b.setEndian(Endian::LITTLE);
    // The refused text changes nothing: the little-endian order set before it still holds.
    EXPECT_THROW(b.setEndian("middleEndian"), native::ArgumentError);
    EXPECT_EQ(b.endian(), Endian::LITTLE);
}

TEST(ByteArrayTest, LengthGrowsWithZerosCutsAndEmpties) {
    ByteArray b;
    b.writeUnsignedInt(0xaabbccdd);
    // Growing leaves the position at 4, where the write ended; cutting to 2 pulls it back to the
    // new end.
    b.setLength(6);
    EXPECT_EQ(b.bytes(), (Bytes{0xaa, 0xbb, 0xcc, 0xdd, 0, 0}));
    EXPECT_EQ(b.position(), 4u);
    b.setLength(2);
    EXPECT_EQ(b.bytes(), (Bytes{0xaa, 0xbb}));
    EXPECT_EQ(b.position(), 2u);
    b.setLength(0);
    EXPECT_TRUE(b.bytes().empty());
    EXPECT_EQ(b.position(), 0u);
    // Writing past the end fills the gap with zeros.
    b.setPosition(2);
    b.writeByte(7);
    EXPECT_EQ(b.bytes(), (Bytes{0, 0, 7}));
    // Writing inside overwrites without growing.
    b.setPosition(0);
    b.writeByte(9);
    EXPECT_EQ(b.bytes(), (Bytes{9, 0, 7}));
}

TEST(ByteArrayTest, AtReadsWithinTheLengthOnly) {
    ByteArray b;
    EXPECT_THROW(b.at(0), native::RangeError);
    b.writeShort(0x0102);
    EXPECT_EQ(b.at(0), 1);
    EXPECT_EQ(b.at(1), 2);
    // An index equal to the length is already outside.
    EXPECT_THROW(b.at(2), native::RangeError);
}

}  // namespace
