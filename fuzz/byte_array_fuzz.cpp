// Byte arrays: the input's bytes inflated as a zlib stream, and a program of
// reads, seeks, cuts and inflations (one command byte each, operands from
// the input) run on an array that holds the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FuzzSupport.h"
#include "velmora/native/utils/ByteArray.h"

namespace {

using velmora::native::utils::ByteArray;

std::shared_ptr<ByteArray> arrayOf(std::span<const std::uint8_t> bytes) {
    auto array = std::make_shared<ByteArray>();
    array->writeBytes(bytes);
    array->setPosition(0);
    return array;
}

// One command on the array; false once the commands run out.
bool step(FuzzedDataProvider& input, const std::shared_ptr<ByteArray>& array,
          const std::shared_ptr<ByteArray>& other) {
    if (input.remaining_bytes() == 0) return false;
    switch (input.ConsumeIntegralInRange<int>(0, 10)) {
        case 0:
            array->readUnsignedByte();
            break;
        case 1:
            array->readUnsignedShort();
            break;
        case 2:
            array->readUnsignedInt();
            break;
        case 3: {
            const bool intoOther = input.ConsumeBool();
            const std::uint32_t offset = input.ConsumeIntegral<std::uint32_t>() & 0xFFFF;
            const std::uint32_t length = input.ConsumeIntegral<std::uint32_t>() & 0xFFFF;
            array->readBytes(intoOther ? other : array, offset, length);
            break;
        }
        case 4: {
            // Near the start, or so near the 4 GiB end that no write of a
            // whole value fits: a write in between would grow the array to
            // gigabytes, as it should.
            const auto offset = input.ConsumeIntegral<std::uint32_t>();
            array->setPosition(input.ConsumeBool() ? offset & 0xFFFFF : 0xFFFFFFFF - (offset & 3));
            break;
        }
        case 5:
            array->setLength(input.ConsumeIntegral<std::uint32_t>() & 0xFFFFF);
            break;
        case 6:
            array->setEndian(input.ConsumeBool() ? velmora::native::utils::Endian::LITTLE
                                                 : velmora::native::utils::Endian::BIG);
            break;
        case 7:
            array->uncompress();
            break;
        case 8:
            array->writeUnsignedInt(input.ConsumeIntegral<std::uint32_t>());
            break;
        case 9:
            (void)array->at(input.ConsumeIntegral<std::uint32_t>());
            break;
        default:
            array->uncompress(input.ConsumeBool() ? "zlib" : "deflate");
            break;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    const auto whole = arrayOf(std::span(data, size));
    fuzz::refused([&] { whole->uncompress(); });

    FuzzedDataProvider input(data, size);
    const auto array =
        arrayOf(input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint16_t>()));
    const auto other = std::make_shared<ByteArray>();
    for (bool more = true; more;) {
        const std::uint32_t position = array->position();
        const std::uint32_t length = array->length();
        // A refused command leaves the array as it was.
        if (fuzz::refused([&] { more = step(input, array, other); }) &&
            (array->position() != position || array->length() != length)) {
            __builtin_trap();
        }
    }
    return 0;
}
