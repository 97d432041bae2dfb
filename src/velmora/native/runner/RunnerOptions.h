// The runner's command line. Without options the application runs in a
// window; "--headless --frames N --png FILE" runs N frames (MIN_FRAMES or
// more) without a window and writes the last picture as PNG. "--size WxH"
// sets the native stage's size in pixels in either mode (800 x 600 by
// default; each side 1 to MAX_SIDE, the largest back buffer that every GPU
// profile draws, so that the whole stage can be drawn whatever profile the
// application is granted). "--show-stats" is carried for the framework,
// which registered for it (OptionHooks): the runner itself draws nothing for
// it. "--help" or "-h" asks for the usage.
//
//   auto options = native::runner::RunnerOptions::parse({"--headless", "--frames", "3",
//                                                        "--png", "out.png"});
//   options.headless;   // true; options.frames == 3, options.width == 800
//   std::cout << native::runner::RunnerOptions::usage("velmora_app");
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "velmora/native/display3D/Context3DProfile.h"

namespace velmora::native::runner {

struct RunnerOptions {
    static constexpr std::int32_t MAX_SIDE =
        display3D::Context3DProfile::maxTextureSizeOfEveryProfile();
    // The fewest headless frames: the framework starts once the GPU context
    // has come, after the first frame, so the scene shows from the second.
    static constexpr std::int32_t MIN_FRAMES = 2;

    bool help = false;
    bool headless = false;
    std::int32_t frames = 0;
    std::string png;
    std::int32_t width = 800;
    std::int32_t height = 600;
    bool showStats = false;

    // The options of the arguments after the program's name. Refused with an
    // ArgumentError that names the fault: an unknown or repeated option, a
    // missing or malformed value, a size with a side outside 1 to MAX_SIDE,
    // fewer than MIN_FRAMES frames, --frames or --png without --headless,
    // --headless without both. "--help"
    // or "-h" in the place of an option gives options with only `help` set:
    // what follows is not read.
    static RunnerOptions parse(std::span<const std::string> arguments);

    // The usage of the program of that name (its file name, without the
    // folder): the forms of its command line and what each option does, one
    // line each, ending in a line break.
    static std::string usage(std::string_view program);
};

}  // namespace velmora::native::runner
