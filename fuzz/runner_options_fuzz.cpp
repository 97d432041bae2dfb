// The runner's command line: the input split at NUL bytes into the
// arguments after the program's name. Accepted options must describe a run
// the runner can make.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "velmora/native/display3D/Context3DProfile.h"
#include "velmora/native/runner/RunnerOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    // No bytes: no arguments.
    std::vector<std::string> arguments(size == 0 ? 0 : 1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    fuzz::refused([&] {
        const auto options = velmora::native::runner::RunnerOptions::parse(arguments);
        // Every profile draws the whole stage.
        constexpr auto MAX_SIDE =
            velmora::native::display3D::Context3DProfile::maxTextureSizeOfEveryProfile();
        const bool sized = options.width >= 1 && options.height >= 1 && options.width <= MAX_SIDE &&
                           options.height <= MAX_SIDE;
        if (!sized || (options.headless &&
                       (options.frames < velmora::native::runner::RunnerOptions::MIN_FRAMES ||
                        options.png.empty())))
            __builtin_trap();
    });
    return 0;
}
