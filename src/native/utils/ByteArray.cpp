/*
 * Writes bytes at a cursor in a growable buffer, overwriting what is there and extending the end
 * as needed. The integer writers split their value into bytes, the wider ones in the current
 * endian order, and every write goes through put, which also moves the cursor.
 */
#include "native/utils/ByteArray.h"

#include <algorithm>

#include "native/ArgumentError.h"
#include "native/RangeError.h"

namespace native::utils {

void ByteArray::setEndian(const std::string& endian) {
    if (endian != Endian::BIG && endian != Endian::LITTLE)
        throw ArgumentError("Invalid endian value: " + endian, 2008);
    mEndian = endian;
}

void ByteArray::setLength(std::uint32_t length) {
    mBytes.resize(length);
    // Shrinking below the cursor pulls it back to the new end; growing leaves it alone.
    mPosition = std::min(mPosition, length);
}

void ByteArray::put(const std::uint8_t* data, std::size_t count) {
    std::size_t end = static_cast<std::size_t>(mPosition) + count;
    // Thrown before anything changes, so a refused write leaves bytes and cursor as they were.
    if (end > 0xffffffffu) throw RangeError("ByteArray would exceed 4 GiB", 0);
    if (end > mBytes.size()) mBytes.resize(end);
    std::copy(data, data + count, mBytes.begin() + mPosition);
    mPosition = static_cast<std::uint32_t>(end);
}

void ByteArray::writeByte(std::int32_t value) {
    std::uint8_t b = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xff);
    put(&b, 1);
}

void ByteArray::writeShort(std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    std::uint8_t b[2];
    if (mEndian == Endian::LITTLE) {
        b[0] = v & 0xff;
        b[1] = (v >> 8) & 0xff;
    } else {
        b[0] = (v >> 8) & 0xff;
        b[1] = v & 0xff;
    }
    put(b, 2);
}

void ByteArray::writeUnsignedInt(std::uint32_t v) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        // For 0x11223344, little endian shifts by 0, 8, 16, 24 and stores 44 33 22 11; big endian
        // stores 11 22 33 44.
        int shift = mEndian == Endian::LITTLE ? 8 * i : 8 * (3 - i);
        b[i] = (v >> shift) & 0xff;
    }
    put(b, 4);
}

void ByteArray::writeBytes(std::span<const std::uint8_t> bytes) {
    put(bytes.data(), bytes.size());
}

std::uint8_t ByteArray::at(std::uint32_t index) const {
    if (index >= mBytes.size())
        throw RangeError("Byte index " + std::to_string(index) + " is beyond the length " +
                             std::to_string(mBytes.size()),
                         0);
    return mBytes[index];
}

void ByteArray::clear() {
    mBytes.clear();
    mPosition = 0;
}

}  // namespace native::utils
