// The header of compressed (ATF) texture data: format name, size of the
// largest level, number of levels and the cube-map flag. The texture
// factory reads it to know what GPU texture to make; the bytes themselves
// are uploaded later, unchanged.
//
//   if (AtfData::isAtfData(bytes)) {
//       AtfData header(bytes);          // leaves bytes' position behind the count byte
//       header.format();                // "bgra", "compressed" or "compressedAlpha"
//       header.width(); header.numTextures();
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/native/Object.h"

namespace velmora::native::utils {
class ByteArray;
}

namespace velmora::textures {

class AtfData : public native::Object {
public:
    // Reads the header (plain, or extended when byte 6 is 0xFF) and keeps the
    // array. ArgumentError "Invalid ATF data" without the signature (nothing
    // read); Error "Invalid ATF format" for an unknown format byte; the byte
    // array's EOFError for a header that ends before its count byte. Sides are
    // 2 to the power of the header's exponents as 32-bit integers: an
    // exponent of 31 gives -2147483648, 32 or more give 0.
    explicit AtfData(std::shared_ptr<native::utils::ByteArray> data);

    std::string qualifiedClassName() const override { return "velmora.textures::AtfData"; }

    // The data starts with the three characters "ATF"; the null-reference
    // error for null.
    static bool isAtfData(const native::utils::ByteArray* data);

    const std::string& format() const { return mFormat; }
    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }
    std::int32_t numTextures() const { return mNumTextures; }
    bool isCubeMap() const { return mIsCubeMap; }
    // The array given to the constructor, not a copy.
    const std::shared_ptr<native::utils::ByteArray>& data() const { return mData; }

private:
    std::string mFormat;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mNumTextures = 0;
    bool mIsCubeMap = false;
    std::shared_ptr<native::utils::ByteArray> mData;
};

}  // namespace velmora::textures
