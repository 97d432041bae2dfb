/*
 * Stores bytes in a vector with one cursor shared by reading and writing. Writes go through put,
 * which grows the vector and moves the cursor; reads go through take, which checks that enough
 * bytes remain before moving it. Multi-byte values are built by shifts, so the result depends on
 * mEndian and not on the machine's byte order. Inflation fills a separate buffer, which takes the
 * place of the content once the stream has reached its end marker.
 */
#include "velmora/native/utils/ByteArray.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <zlib.h>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/EOFError.h"
#include "velmora/native/IOError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"

namespace velmora::native::utils {

void ByteArray::setEndian(const std::string& endian) {
    if (endian != Endian::BIG && endian != Endian::LITTLE)
        throw ArgumentError("Invalid endian value: " + endian, 2008);
    mEndian = endian;
}

void ByteArray::setLength(std::uint32_t length) {
    mBytes.resize(length);
    // Cutting 10 bytes to 4 with the position at 7 moves it to 4; growing leaves it alone.
    mPosition = std::min(mPosition, length);
}

void ByteArray::put(const std::uint8_t* data, std::size_t count) {
    std::size_t end = static_cast<std::size_t>(mPosition) + count;
    if (end > 0xffffffffu) throw RangeError("ByteArray would exceed 4 GiB", 0);
    // An empty write leaves early: `data` may be null, which memmove does not accept, and a
    // position past the end does not grow the array.
    if (count == 0) {
        mPosition = static_cast<std::uint32_t>(end);
        return;
    }
    // The bytes may be this array's own (writing a buffer after itself):
    // growing moves them, so they are found again by their offset, and
    // memmove copies ranges that overlap.
    const std::less_equal<const std::uint8_t*> notAfter;
    // std::less_equal gives a total order even for pointers into unrelated buffers, which a plain
    // <= does not promise.
    const bool own = !mBytes.empty() && notAfter(mBytes.data(), data) &&
                     notAfter(data + count, mBytes.data() + mBytes.size());
    const std::size_t offset = own ? static_cast<std::size_t>(data - mBytes.data()) : 0;
    // The position may lie past the end: writing one byte at 5 into an empty array makes 6 bytes,
    // the first five zero.
    if (end > mBytes.size()) mBytes.resize(end);
    if (own) data = mBytes.data() + offset;
    std::memmove(mBytes.data() + mPosition, data, count);
    mPosition = static_cast<std::uint32_t>(end);
}

void ByteArray::writeByte(std::int32_t value) {
    // Only the low bits survive: -1 is stored as 0xff and 300 as 0x2c.
    std::uint8_t b = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xff);
    put(&b, 1);
}

void ByteArray::writeBigOrLittle(std::uint32_t value, std::size_t count) {
    const bool little = mEndian == Endian::LITTLE;
    std::uint8_t b[4];
    for (std::size_t i = 0; i < count; ++i) {
        // For 0x0102 in two bytes, big endian shifts by 8 then 0 and stores 01 02; little endian
        // shifts by 0 then 8 and stores 02 01.
        const std::size_t shift = 8 * (little ? i : count - 1 - i);
        b[i] = static_cast<std::uint8_t>(value >> shift);
    }
    put(b, count);
}

void ByteArray::writeShort(std::int32_t value) {
    writeBigOrLittle(static_cast<std::uint32_t>(value), 2);
}

void ByteArray::writeUnsignedInt(std::uint32_t value) {
    writeBigOrLittle(value, 4);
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

// The pointer leads into mBytes and goes stale once growth moves them, so callers use or copy the
// bytes at once.
const std::uint8_t* ByteArray::take(std::size_t count) {
    if (bytesAvailable() < count) {
        throw EOFError::endOfFile(std::to_string(count) + " bytes needed at position " +
                                  std::to_string(mPosition) + ", " +
                                  std::to_string(bytesAvailable()) + " available");
    }
    // Taking nothing may happen at a position past the end, where no pointer
    // may point.
    if (count == 0) return mBytes.data();
    const std::uint8_t* at = mBytes.data() + mPosition;
    mPosition += static_cast<std::uint32_t>(count);
    return at;
}

std::uint32_t ByteArray::readBigOrLittle(std::size_t count) {
    const bool little = mEndian == Endian::LITTLE;
    const std::uint8_t* at = take(count);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The most significant byte goes first: for little-endian 02 01, index 1 is read before
        // index 0, giving 0x0102.
        const std::size_t index = little ? count - 1 - i : i;
        value = value << 8 | at[index];
    }
    return value;
}

std::uint8_t ByteArray::readUnsignedByte() {
    return *take(1);
}

std::uint16_t ByteArray::readUnsignedShort() {
    return static_cast<std::uint16_t>(readBigOrLittle(2));
}

std::uint32_t ByteArray::readUnsignedInt() {
    return readBigOrLittle(4);
}

void ByteArray::readBytes(const std::shared_ptr<ByteArray>& into, std::uint32_t offset,
                          std::uint32_t length) {
    if (!into) throw TypeError::nullReference();
    const std::size_t count = length == 0 ? bytesAvailable() : length;
    // Tested before take, so that a refused size leaves the position where it was.
    if (static_cast<std::size_t>(offset) + count > 0xffffffffu)
        throw RangeError("ByteArray would exceed 4 GiB", 0);
    // Copied out first: `into` may be this array, and growing it moves the bytes.
    const std::uint8_t* from = take(count);
    std::vector<std::uint8_t> read(from, from + count);
    // With nothing to copy, an offset past the end still grows `into`: offset 8 on an empty array
    // gives 8 zeros.
    if (offset + count > into->mBytes.size()) into->mBytes.resize(offset + count);
    std::copy(read.begin(), read.end(), into->mBytes.begin() + offset);
}

void ByteArray::uncompress(const std::string& algorithm) {
    if (algorithm != "zlib") {
        throw ArgumentError(
            "Unsupported compression algorithm: " + algorithm + " (only \"zlib\" exists)", 2008);
    }
    auto fail = [](const std::string& why) {
        return IOError("Error #2058: There was an error decompressing the data (" + why + ").",
                       2058);
    };
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw fail("no decompressor");
    // The first guess is four times the input but at least 1024 bytes: 100 bytes start with 1024,
    // 1000 with 4000. The buffer doubles whenever it is full, up to the limit.
    std::vector<std::uint8_t> out(std::min<std::size_t>(
        MAX_UNCOMPRESSED_LENGTH, std::max<std::size_t>(mBytes.size() * 4, 1024)));
    stream.next_in = mBytes.data();
    stream.avail_in = static_cast<uInt>(mBytes.size());
    int status = Z_OK;
    bool truncated = false;
    std::size_t produced = 0;
    while (status == Z_OK) {
        if (produced == out.size()) {
            if (out.size() == MAX_UNCOMPRESSED_LENGTH) break;
            out.resize(std::min(out.size() * 2, MAX_UNCOMPRESSED_LENGTH));
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        status = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        // All input used and room left over, or no progress possible: the
        // stream ends before its end marker.
        truncated = status == Z_BUF_ERROR ||
                    (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0);
        if (truncated) break;
    }
    inflateEnd(&stream);
    if (status == Z_STREAM_END) {
        out.resize(produced);
        mBytes = std::move(out);
        mPosition = 0;
        return;
    }
    // Asked before Z_OK, since a cut-off stream can leave that status too; past this line, Z_OK
    // means that the loop stopped at the size limit.
    if (truncated) throw fail("the stream is truncated");
    if (status == Z_OK) {
        throw fail("the data inflates past " + std::to_string(MAX_UNCOMPRESSED_LENGTH) + " bytes");
    }
    throw fail("the stream is damaged");
}

void ByteArray::clear() {
    mBytes.clear();
    mPosition = 0;
}

}  // namespace velmora::native::utils
