// PNG and JPEG bytes through the host's image decoder. A bitmap that comes
// back must be whole: its pixels are read once from corner to corner.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    fuzz::refused([&] {
        const auto bitmap = velmora::native::display::ImageDecoder::decode(std::span(data, size));
        if (bitmap->width() < 1 || bitmap->height() < 1) __builtin_trap();
        (void)bitmap->getPixel32(0, 0);
        (void)bitmap->getPixel32(bitmap->width() - 1, bitmap->height() - 1);
    });
    return 0;
}
