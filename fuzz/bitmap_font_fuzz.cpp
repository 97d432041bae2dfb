// A bitmap-font description (XML) on a 64 x 64 texture, or the built-in
// mini font, and one layout of text from the input into a quad batch: box,
// font size and leading drawn from the input (extremes included), with or
// without auto-scale and kerning, in any alignment.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/native/xml/XML.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/textures/Texture.h"

namespace {

using velmora::text::BitmapFont;

const char* const H_ALIGNS[] = {"left", "center", "right"};
const char* const V_ALIGNS[] = {"top", "center", "bottom"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    fuzz::headlessInstance();
    static const auto mini = std::make_shared<BitmapFont>();
    FuzzedDataProvider input(data, size);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    const double width = fuzz::number(input);
    const double height = fuzz::number(input);
    const double fontSize = fuzz::number(input);
    const double leading = fuzz::number(input);
    const std::string text = input.ConsumeRandomLengthString(512);
    const std::string description = input.ConsumeRemainingBytesAsString();

    std::shared_ptr<BitmapFont> font = mini;
    if ((flags & 1) != 0) {
        std::shared_ptr<velmora::native::xml::XML> xml;
        if (fuzz::refused([&] { xml = velmora::native::xml::XML::parse(description); })) return 0;
        const auto atlas = velmora::textures::Texture::empty(64, 64);
        if (fuzz::refused([&] { font = std::make_shared<BitmapFont>(atlas, xml); })) {
            atlas->dispose();
            return 0;
        }
    }
    const bool autoScale = (flags & 0x20) != 0;
    auto batch = std::make_shared<velmora::display::QuadBatch>();
    fuzz::refused([&] {
        font->fillQuadBatch(*batch, width, height, text, fontSize, 0xFFFFFF,
                            H_ALIGNS[(flags >> 1) % 3], V_ALIGNS[(flags >> 3) % 3], autoScale,
                            (flags & 0x40) != 0, leading);
    });
    batch->dispose();
    if (font != mini) font->dispose();
    return 0;
}
