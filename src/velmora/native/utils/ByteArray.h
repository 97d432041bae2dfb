// The host's byte buffer. Held by std::shared_ptr: two holders see one buffer.
// Writes and reads go at `position`, which they move on; writes grow the
// buffer, and a read past the end raises EOFError (id 2030) and moves
// nothing. Multi-byte values follow `endian`.
//
//   auto bytes = std::make_shared<native::utils::ByteArray>();
//   bytes->setEndian(native::utils::Endian::LITTLE);
//   bytes->writeByte(0xa0); bytes->writeUnsignedInt(1);   // length() == 5
//   bytes->setPosition(0); bytes->readUnsignedByte();       // 0xa0
//   compressed->uncompress();   // zlib stream -> its inflated bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "velmora/native/Object.h"

namespace velmora::native::utils {

// The host names these BIG_ENDIAN and LITTLE_ENDIAN; those names are C library
// macros here.
class Endian {
public:
    Endian() = delete;
    static constexpr const char* BIG = "bigEndian";
    static constexpr const char* LITTLE = "littleEndian";
};

class ByteArray : public Object {
public:
    ByteArray() = default;

    std::string qualifiedClassName() const override { return "native.utils::ByteArray"; }

    const std::string& endian() const { return mEndian; }
    // Accepts Endian::BIG or Endian::LITTLE; anything else is an ArgumentError.
    void setEndian(const std::string& endian);

    std::uint32_t length() const { return static_cast<std::uint32_t>(mBytes.size()); }
    // Grows with zeros or cuts; 0 empties. The position stays within the length.
    void setLength(std::uint32_t length);
    std::uint32_t position() const { return mPosition; }
    void setPosition(std::uint32_t position) { mPosition = position; }
    std::uint32_t bytesAvailable() const { return mPosition < length() ? length() - mPosition : 0; }

    // The low 8, 16 or 32 bits of the value, at the position, which moves on.
    void writeByte(std::int32_t value);
    void writeShort(std::int32_t value);
    void writeUnsignedInt(std::uint32_t value);
    void writeInt(std::int32_t value) { writeUnsignedInt(static_cast<std::uint32_t>(value)); }
    void writeBytes(std::span<const std::uint8_t> bytes);

    std::uint8_t readUnsignedByte();
    std::uint16_t readUnsignedShort();
    std::uint32_t readUnsignedInt();
    // Reads `length` bytes (0: every byte available) into `into`, starting at
    // its index `offset` (it grows as needed) and leaving its position alone.
    // A null `into` is a TypeError; `into` may be this array.
    void readBytes(const std::shared_ptr<ByteArray>& into, std::uint32_t offset = 0,
                   std::uint32_t length = 0);

    // The largest result of uncompress: 64 MiB, the pixels of the largest bitmap.
    static constexpr std::size_t MAX_UNCOMPRESSED_LENGTH = std::size_t{1} << 26;
    // Replaces the whole content by its inflation as a zlib stream and sets the
    // position to 0. Only the algorithm "zlib" exists (ArgumentError for any
    // other). A damaged or truncated stream, or one that would inflate past
    // MAX_UNCOMPRESSED_LENGTH, raises IOError (id 2058) and leaves the array
    // as it was.
    void uncompress(const std::string& algorithm = "zlib");

    // The byte at an index; RangeError past the end.
    std::uint8_t at(std::uint32_t index) const;
    const std::vector<std::uint8_t>& bytes() const { return mBytes; }
    void clear();

private:
    void put(const std::uint8_t* data, std::size_t count);
    // The next `count` bytes, whose reading moves the position; EOFError when
    // fewer are available.
    const std::uint8_t* take(std::size_t count);
    // The low `count` bytes of a value (at most 4), in the order of `endian`.
    void writeBigOrLittle(std::uint32_t value, std::size_t count);
    std::uint32_t readBigOrLittle(std::size_t count);
    std::vector<std::uint8_t> mBytes;
    std::uint32_t mPosition = 0;
    std::string mEndian = Endian::BIG;
};

}  // namespace velmora::native::utils
