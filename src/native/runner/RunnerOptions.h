// The runner's command line. Without options the application runs in a
// window; "--headless --frames N --png FILE" runs N frames without a window
// and writes the last picture as PNG. "--size WxH" sets the native stage's
// size in pixels in either mode (800 x 600 by default). "--show-stats" is
// carried for the program, which hands it on to its framework: the runner
// itself draws nothing for it.
//
//   auto options = native::runner::RunnerOptions::parse({"--headless", "--frames", "3",
//                                                        "--png", "out.png"});
//   options.headless;   // true; options.frames == 3, options.width == 800
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace native::runner {

struct RunnerOptions {
    static constexpr const char* USAGE =
        "usage: [--size WxH] [--show-stats]  |  --headless --frames N --png FILE [--size WxH] "
        "[--show-stats]";

    bool headless = false;
    std::int32_t frames = 0;
    std::string png;
    std::int32_t width = 800;
    std::int32_t height = 600;
    bool showStats = false;

    // The options of the arguments after the program's name. Refused with an
    // ArgumentError that names the fault: an unknown or repeated option, a
    // missing or malformed value, a size that no bitmap can have (each side
    // 1 to 16384, at most 2^24 pixels), --frames or --png without
    // --headless, --headless without both.
    static RunnerOptions parse(std::span<const std::string> arguments);
};

}  // namespace native::runner
