// Host text fields: text or markup (htmlText) from the input, in a default
// format whose size, width and word wrap come from the input too; the
// field's text extents read and the field drawn into a small bitmap.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFieldAutoSize.h"
#include "velmora/native/text/TextFormat.h"

namespace {

const char* const FONTS[] = {"_sans", "_serif", "_typewriter", "Verdana", ""};
const char* const AUTO_SIZES[] = {"none", "left", "center", "right"};
constexpr std::size_t MAX_TEXT_BYTES = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    static const auto bitmap =
        std::make_shared<velmora::native::display::BitmapData>(48, 32, true, 0);
    FuzzedDataProvider input(data, size);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    const double fontSize = fuzz::number(input);
    const double width = fuzz::number(input);
    // The engine lays out at most 64 KiB; longer text only costs time.
    const std::string text = input.ConsumeBytesAsString(MAX_TEXT_BYTES);

    auto field = std::make_shared<velmora::native::text::TextField>();
    fuzz::refused([&] {
        velmora::native::text::TextFormat format(FONTS[flags % 5], fontSize);
        format.setBold((flags & 8) != 0);
        field->setDefaultTextFormat(format);
        field->setWordWrap((flags & 16) != 0);
        field->setMultiline((flags & 32) != 0);
        field->setAutoSize(AUTO_SIZES[(flags >> 6) % 4]);
        field->setWidth(width);
    });
    if ((flags & 0x80) != 0) {
        fuzz::refused([&] { field->setHtmlText(text); });
    } else {
        fuzz::refused([&] { field->setText(text); });
    }
    const double textWidth = field->textWidth();
    const double textHeight = field->textHeight();
    // Extents are sizes: never negative, never NaN.
    if (!(textWidth >= 0) || !(textHeight >= 0)) __builtin_trap();
    fuzz::refused([&] { bitmap->draw(field); });
    return 0;
}
