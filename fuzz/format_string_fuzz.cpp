// formatString with a format and three arguments (text, a number, text)
// from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "velmora/utils/formatString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString(64);
    const double second = fuzz::number(input);
    const std::string third = input.ConsumeRandomLengthString(64);
    const std::string format = input.ConsumeRemainingBytesAsString();
    fuzz::refused([&] { (void)velmora::utils::formatString(format, first, second, third); });
    return 0;
}
