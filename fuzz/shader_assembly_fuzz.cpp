// Shader assembly text through the framework's assembler. The first byte
// picks the program type, the version (1 or 2) and whether the register
// limits hold; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/shaders/ShaderAssembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    velmora::shaders::ShaderAssembler assembler;
    fuzz::refused([&] {
        const auto bytes = assembler.assemble((flags & 1) != 0 ? "fragment" : "vertex", source,
                                              (flags & 2) != 0 ? 2 : 1, (flags & 4) != 0);
        // A failed assembly leaves an error and an empty buffer, never both
        // an error and bytecode.
        if (!assembler.error().empty() && bytes->length() != 0) __builtin_trap();
    });
    return 0;
}
