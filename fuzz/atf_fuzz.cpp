// Compressed texture (ATF) bytes made into a texture of the framework, as an
// application's asset would be: the header read, the GPU texture made and
// every level decoded and uploaded. The first byte picks mipmapping and the
// scale; the rest is the data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FuzzSupport.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/textures/AtfData.h"
#include "velmora/textures/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    fuzz::headlessInstance();
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    auto bytes = std::make_shared<velmora::native::utils::ByteArray>();
    bytes->writeBytes(std::span(data + 1, size - 1));
    bytes->setPosition(0);
    fuzz::refused([&] {
        if (!velmora::textures::AtfData::isAtfData(bytes.get())) return;
        const double scale = (flags & 2) != 0 ? 2 : 1;
        const auto texture =
            velmora::textures::Texture::fromAtfData(bytes, scale, (flags & 1) != 0);
        texture->dispose();
    });
    return 0;
}
