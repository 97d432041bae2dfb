#include "velmora/textures/AtfData.h"

#include <cmath>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/ByteArray.h"

namespace velmora::textures {

namespace {

// A byte read by index; past the end it reads as nothing (0), as the host's
// indexing of a byte array gives a value that equals no byte.
std::uint32_t byteAt(const native::utils::ByteArray& data, std::size_t index) {
    const auto& bytes = data.bytes();
    return index < bytes.size() ? bytes[index] : 0;
}

constexpr std::size_t EXTENDED_MARKER = 6;
constexpr std::size_t FLAGS = 5;

const char* formatName(std::uint32_t formatByte) {
    switch (formatByte & 0x7F) {
        case 0:
        case 1:
            return "bgra";
        case 2:
        case 3:
        case 12:
            return "compressed";
        case 4:
        case 5:
        case 13:
            return "compressedAlpha";
        default:
            return nullptr;
    }
}

// 2 to the power of the exponent, as the host converts that double to int.
std::int32_t side(std::uint8_t exponent) {
    return native::toInt32(std::pow(2.0, exponent));
}

}  // namespace

AtfData::AtfData(std::shared_ptr<native::utils::ByteArray> data) {
    if (!isAtfData(data.get())) throw native::ArgumentError("Invalid ATF data");
    native::utils::ByteArray& bytes = *data;
    const bool extended = byteAt(bytes, EXTENDED_MARKER) == 255;
    bytes.setPosition(extended ? 12 : 6);
    const std::uint8_t formatByte = bytes.readUnsignedByte();
    const char* name = formatName(formatByte);
    if (!name) throw native::Error("Invalid ATF format");
    mFormat = name;
    mWidth = side(bytes.readUnsignedByte());
    mHeight = side(bytes.readUnsignedByte());
    mNumTextures = bytes.readUnsignedByte();
    mIsCubeMap = (formatByte & 0x80) != 0;
    mData = std::move(data);

    const std::uint32_t flags = byteAt(bytes, FLAGS);
    if (flags != 0 && extended) {
        // Bit 0: the data holds empty mipmaps, so one texture counts.
        mNumTextures = (flags & 1) ? 1 : static_cast<std::int32_t>((flags >> 1) & 0x7F);
    }
}

bool AtfData::isAtfData(const native::utils::ByteArray* data) {
    if (!data) throw native::TypeError::nullReference();
    if (data->length() < 3) return false;
    const auto& bytes = data->bytes();
    return bytes[0] == 'A' && bytes[1] == 'T' && bytes[2] == 'F';
}

}  // namespace velmora::textures
