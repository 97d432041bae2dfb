/*
 * Checks how a command line becomes the options of a run, either in a window or headless with a
 * frame count and a PNG file. Arguments are read from left to right, and the first faulty one ends
 * the reading with an error that names it. Whether the options fit together can be judged only
 * once all are read, because they may come in any order. A request for help cuts the reading short
 * and gives the defaults with the help flag set.
 */
#include "velmora/native/runner/RunnerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmora/native/ArgumentError.h"

namespace {

using velmora::native::runner::RunnerOptions;

RunnerOptions parse(const std::vector<std::string>& arguments) {
    return RunnerOptions::parse(arguments);
}

TEST(RunnerOptionsTest, ReadsTheWindowAndTheHeadlessForms) {
    // The last field has a default so that rows without the statistics option can leave it out.
    struct Case {
        std::vector<std::string> arguments;
        bool headless;
        int frames;
        std::string png;
        int width, height;
        bool showStats = false;
    };
    // With no size given the stage is 800 by 600. Options may stand in any order, and "--headless"
    // may even come last, after the options that need it. A leading zero is accepted, so "02" is
    // 2, and the largest frame count is the largest 32-bit signed integer, 2147483647. The sizes
    // 1x2048 and 1x1 lie on the limits of a side.
    const Case cases[] = {
        {{}, false, 0, "", 800, 600},
        {{"--show-stats", "--size", "320x240"}, false, 0, "", 320, 240, true},
        {{"--headless", "--frames", "2", "--png", "s.png", "--show-stats"},
         true,
         2,
         "s.png",
         800,
         600,
         true},
        {{"--size", "320x240"}, false, 0, "", 320, 240},
        {{"--headless", "--frames", "12", "--png", "out.png"}, true, 12, "out.png", 800, 600},
        {{"--png", "a b.png", "--size", "2048x1024", "--frames", "02", "--headless"},
         true,
         2,
         "a b.png",
         2048,
         1024},
        {{"--size", "1x2048"}, false, 0, "", 1, 2048},
        {{"--headless", "--frames", "2147483647", "--png", "x", "--size", "1x1"},
         true,
         2147483647,
         "x",
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        const RunnerOptions options = parse(c.arguments);
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.png, c.png);
        EXPECT_EQ(options.width, c.width);
        EXPECT_EQ(options.height, c.height);
        EXPECT_EQ(options.showStats, c.showStats);
    }
}

// "--help" or "-h" where an option stands asks for the usage alone: the
// options before it are dropped and what follows is not read.
TEST(RunnerOptionsTest, HelpAsksForTheUsageAlone) {
    // In the third row the size 10x10 has been read and must be dropped again, and "--bogus" after
    // "-h" raises no error. In the fourth the second "--headless" would be a repeated option if it
    // were read.
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"-h"},
        {"--size", "10x10", "-h", "--bogus"},
        {"--headless", "--help", "--headless"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.size());
        const RunnerOptions options = parse(arguments);
        EXPECT_TRUE(options.help);
        EXPECT_FALSE(options.headless);
        EXPECT_EQ(options.width, 800);
        EXPECT_EQ(options.height, 600);
    }
    // An empty command line is a valid request for a window, not for help.
    EXPECT_FALSE(parse({}).help);
}

TEST(RunnerOptionsTest, TheUsageNamesTheProgramInEachForm) {
    const std::string usage = RunnerOptions::usage("demo");
    // Searching backwards from position 0 makes this a test of how the text begins; the lines
    // after the three forms are left open.
    EXPECT_EQ(
        usage.rfind("usage: demo [--size WxH] [--show-stats]\n"
                    "       demo --headless --frames N --png FILE [--size WxH] [--show-stats]\n"
                    "       demo --help\n",
                    0),
        0u)
        << usage;
    // Ends with a line break, so that whatever is printed next starts on its own line.
    EXPECT_EQ(usage.back(), '\n');
    // The limits of a run: the largest stage, and the frames the scene needs.
    for (const char* text : {"each side 1 to\n                 2048, the largest back buffer",
                             "the scene shows from the second frame on (N of 2 or more)"}) {
        // The first text includes a line break and the indent after it, so wrapping the usage
        // differently breaks this check even if the words stay the same.
        EXPECT_NE(usage.find(text), std::string::npos) << text << "\n" << usage;
    }
}

TEST(RunnerOptionsTest, RefusesAFaultyCommandLineWithItsReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The messages fall into kinds that must stay distinct. A value must first have the right form
    // and then lie in range: "800X600" fails the form, 2049 the range. A side too long for an
    // integer, such as 99999999999999999999, is reported as a fault of form. Frame counts 0 and 1
    // are well-formed numbers and get a message that explains the minimum, while -1 and 1e3 get
    // the general one. An argument after an option that takes a value is that value even if it
    // starts with a dash, as -1 does.
    const Case cases[] = {
        {{"--fullscreen"}, "Unknown option \"--fullscreen\""},
        {{"-headless"}, "Unknown option \"-headless\""},
        {{"--size", "10x10", "--size", "20x20"}, "Option --size given twice"},
        {{"--show-stats", "--show-stats"}, "Option --show-stats given twice"},
        {{"--size"}, "Option --size needs a value"},
        {{"--headless", "--png", "x.png", "--frames"}, "Option --frames needs a value"},
        {{"--headless", "--frames", "-1", "--png", "x"},
         "Invalid --frames \"-1\": expected a whole number from 2 to 2147483647"},
        {{"--headless", "--frames", "2147483648", "--png", "x"},
         "Invalid --frames \"2147483648\": expected a whole number from 2 to 2147483647"},
        {{"--headless", "--frames", "1e3", "--png", "x"},
         "Invalid --frames \"1e3\": expected a whole number from 2 to 2147483647"},
        {{"--headless", "--frames", "", "--png", "x"},
         "Invalid --frames \"\": expected a whole number from 2 to 2147483647"},
        {{"--headless", "--frames", "2", "--png", ""}, "Invalid --png \"\": expected a file name"},
        // Fewer frames than the scene needs would write the stage colour alone.
        {{"--headless", "--frames", "1", "--png", "x"},
         "Invalid --frames \"1\": the framework starts after the first frame and the scene shows "
         "from the second, so give 2 or more"},
        {{"--headless", "--frames", "0", "--png", "x"},
         "Invalid --frames \"0\": the framework starts after the first frame and the scene shows "
         "from the second, so give 2 or more"},
        {{"--size", "800"}, "Invalid --size \"800\": expected WxH, such as 800x600"},
        {{"--size", "800X600"}, "Invalid --size \"800X600\": expected WxH, such as 800x600"},
        {{"--size", "x600"}, "Invalid --size \"x600\": expected WxH, such as 800x600"},
        {{"--size", "+800x600"}, "Invalid --size \"+800x600\": expected WxH, such as 800x600"},
        {{"--size", "800x600x2"}, "Invalid --size \"800x600x2\": expected WxH, such as 800x600"},
        // Each side is one that every GPU profile's back buffer can have, so the
        // whole stage is drawn whatever profile the application gets.
        {{"--size", "0x600"},
         "Invalid --size \"0x600\": each side must lie from 1 to 2048, the largest back buffer "
         "that every GPU profile draws"},
        {{"--size", "2049x600"},
         "Invalid --size \"2049x600\": each side must lie from 1 to 2048, the largest back "
         "buffer that every GPU profile draws"},
        {{"--size", "800x2049"},
         "Invalid --size \"800x2049\": each side must lie from 1 to 2048, the largest back "
         "buffer that every GPU profile draws"},
        {{"--size", "16385x1"},
         "Invalid --size \"16385x1\": each side must lie from 1 to 2048, the largest back "
         "buffer that every GPU profile draws"},
        {{"--size", "4097x4096"},
         "Invalid --size \"4097x4096\": each side must lie from 1 to 2048, the largest back "
         "buffer that every GPU profile draws"},
        {{"--size", "99999999999999999999x1"},
         "Invalid --size \"99999999999999999999x1\": expected WxH, such as 800x600"},
        {{"--frames", "3"}, "Options --frames and --png need --headless"},
        {{"--png", "x.png"}, "Options --frames and --png need --headless"},
        {{"--headless"}, "Option --headless needs --frames N and --png FILE"},
        {{"--headless", "--frames", "3"}, "Option --headless needs --frames N and --png FILE"},
        // Help in the place of a value, or after a fault, is no request for help.
        {{"--size", "--help"}, "Invalid --size \"--help\": expected WxH, such as 800x600"},
        {{"--bogus", "-h"}, "Unknown option \"--bogus\""},
        {{"--HELP"}, "Unknown option \"--HELP\""},
    };
    for (const Case& c : cases) {
        // Parsing has to throw. If it returns, the next line records a failure and the loop goes
        // on to the remaining cases; an error of a type other than the one caught here would leave
        // the loop and fail the test.
        try {
            parse(c.arguments);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

}  // namespace
