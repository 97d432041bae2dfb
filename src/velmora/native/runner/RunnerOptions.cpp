/*
 * Turns the argument list into one checked set of options, and builds the usage text. The loop in
 * parse takes an option at a time, with its value where it has one, and hands a size to parseSize,
 * which relies on wholeNumber for strict digits. Rules that tie options together are checked after
 * the loop, so their order on the command line is free. A refusal is thrown as an ArgumentError,
 * so a caller never receives half-read options.
 */
#include "velmora/native/runner/RunnerOptions.h"

#include <limits>
#include <optional>
#include <string_view>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/display3D/Context3DProfile.h"

namespace velmora::native::runner {

namespace {

// A whole decimal number of digits only, within [0, limit]; nullopt otherwise.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t limit) {
    // Eighteen digits stay below the 64-bit maximum of about 9.2e18, so the sum below cannot
    // overflow. Leading zeros count towards the eighteen.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        // Signs, spaces and points are refused here too, so "-5" is malformed rather than too
        // small.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

void parseSize(const std::string& text, RunnerOptions& options) {
    // The split is at the first 'x'. In "800x600x2" the height text is "600x2", which wholeNumber
    // refuses; in "x600" the width text is empty and refused as well.
    const auto x = text.find('x');
    const auto width = x == std::string::npos
                           ? std::nullopt
                           : wholeNumber(std::string_view(text).substr(0, x), 1 << 30);
    const auto height = x == std::string::npos
                            ? std::nullopt
                            : wholeNumber(std::string_view(text).substr(x + 1), 1 << 30);
    if (!width || !height) {
        throw ArgumentError("Invalid --size \"" + text + "\": expected WxH, such as 800x600");
    }
    // Checked while still 64 bits wide, so the casts below lose nothing. "0x600" is well formed
    // and gets this message, not the one above.
    if (*width < 1 || *height < 1 || *width > RunnerOptions::MAX_SIDE ||
        *height > RunnerOptions::MAX_SIDE) {
        throw ArgumentError("Invalid --size \"" + text + "\": each side must lie from 1 to " +
                            std::to_string(RunnerOptions::MAX_SIDE) +
                            ", the largest back buffer that every GPU profile draws");
    }
    options.width = static_cast<std::int32_t>(*width);
    options.height = static_cast<std::int32_t>(*height);
}

}  // namespace

RunnerOptions RunnerOptions::parse(std::span<const std::string> arguments) {
    RunnerOptions options;
    bool seenHeadless = false, seenFrames = false, seenPng = false, seenSize = false,
         seenShowStats = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Tested before the lookup, with a fresh object returned, so options read earlier leave no
        // trace. A fault ahead of it has already thrown.
        if (option == "--help" || option == "-h") {
            RunnerOptions help;
            help.help = true;
            return help;
        }
        // One pointer answers two questions: null means the option is unknown, and the flag it
        // points to tells whether it came before.
        bool* seen = option == "--headless"     ? &seenHeadless
                     : option == "--frames"     ? &seenFrames
                     : option == "--png"        ? &seenPng
                     : option == "--size"       ? &seenSize
                     : option == "--show-stats" ? &seenShowStats
                                                : nullptr;
        if (!seen) throw ArgumentError("Unknown option \"" + option + "\"");
        if (*seen) throw ArgumentError("Option " + option + " given twice");
        *seen = true;
        if (option == "--headless") {
            options.headless = true;
            continue;
        }
        if (option == "--show-stats") {
            options.showStats = true;
            continue;
        }
        if (i + 1 >= arguments.size()) throw ArgumentError("Option " + option + " needs a value");
        // Stepping i past the value keeps the loop from reading it as an option. It is taken as it
        // stands: "--png --help" names a file "--help".
        const std::string& value = arguments[++i];
        if (option == "--frames") {
            // The limit is the largest 32-bit value, which makes the cast below exact. 0 and 1
            // pass here and meet the MIN_FRAMES check.
            const auto frames = wholeNumber(value, std::numeric_limits<std::int32_t>::max());
            if (!frames) {
                throw ArgumentError("Invalid --frames \"" + value +
                                    "\": expected a whole number from " +
                                    std::to_string(MIN_FRAMES) + " to 2147483647");
            }
            // Fewer would write the stage colour alone and pass for a good run.
            if (*frames < MIN_FRAMES) {
                throw ArgumentError("Invalid --frames \"" + value +
                                    "\": the framework starts after the first frame and the "
                                    "scene shows from the second, so give " +
                                    std::to_string(MIN_FRAMES) + " or more");
            }
            options.frames = static_cast<std::int32_t>(*frames);
        } else if (option == "--png") {
            if (value.empty()) throw ArgumentError("Invalid --png \"\": expected a file name");
            options.png = value;
        } else {
            // Of the options that take a value, --size alone is left here.
            parseSize(value, options);
        }
    }
    // The seen flags decide, not the values, so "--frames 3 --png a.png --headless" passes just as
    // with --headless first.
    if (!seenHeadless && (seenFrames || seenPng)) {
        throw ArgumentError("Options --frames and --png need --headless");
    }
    if (seenHeadless && !(seenFrames && seenPng)) {
        throw ArgumentError("Option --headless needs --frames N and --png FILE");
    }
    return options;
}

std::string RunnerOptions::usage(std::string_view program) {
    std::string text;
    for (const char* form :
         {" [--size WxH] [--show-stats]\n",
          " --headless --frames N --png FILE [--size WxH] [--show-stats]\n", " --help\n"}) {
        // The seven spaces are as wide as "usage: ", which lines the later forms up under the
        // first.
        text += text.empty() ? "usage: " : "       ";
        text += program;
        text += form;
    }
    text +=
        "Runs the application in a window, or without one for N frames, writing the last\n"
        "frame to FILE as PNG. The framework starts once the GPU context has come, after\n"
        "the first frame: the scene shows from the second frame on (N of 2 or more).\n"
        "  --size WxH     the stage's size in pixels, 800x600 by default; each side 1 to\n"
        "                 ";
    text += std::to_string(MAX_SIDE);
    text +=
        ", the largest back buffer that every GPU profile draws\n"
        "  --show-stats   the statistics overlay at the top left\n"
        "  --help, -h     this text\n";
    return text;
}

}  // namespace velmora::native::runner
