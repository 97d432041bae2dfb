/*
 * Checks that a trace call becomes one text entry and that the entry reaches the current
 * destination, be it a capture, a custom sink or standard error. The destination is shared state:
 * a capture takes it over while it lives and gives it back when destroyed, so captures have to
 * nest by scope.
 */
#include "velmora/native/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LogTest, EachCallIsOneEntryOfItsValuesJoinedByBlanks) {
    velmora::native::LogCapture log;
    velmora::native::trace("[Velmora]", 1, 2.5, nullptr, true,
                           velmora::native::Value::array({1, 2}));
    // A call without values still makes an entry, the empty text.
    velmora::native::trace();
    velmora::native::trace("first line\nsecond line");
    const std::vector<std::string> expected = {"[Velmora] 1 2.5 null true 1,2", "",
                                               "first line\nsecond line"};
    EXPECT_EQ(log.entries(), expected);
}

TEST(LogTest, ACaptureRestoresThePreviousDestination) {
    velmora::native::LogCapture outer;
    velmora::native::trace("a");
    {
        velmora::native::LogCapture inner;
        velmora::native::trace("b");
        EXPECT_EQ(inner.entries(), std::vector<std::string>{"b"});
    }
    velmora::native::trace("c");
    EXPECT_EQ(outer.entries(), (std::vector<std::string>{"a", "c"}));
}

// The sink in use sets another sink and then goes on with what it holds.
TEST(LogTest, ASinkMayReplaceItselfWhileItRuns) {
    // Kept for its destructor, which replaces the sinks set below. They refer to a local of this
    // test and must not stay installed after it.
    const velmora::native::LogCapture restoresTheDestination;
    std::vector<std::string> seen;
    const std::string first = "the first sink, with text long enough to live on the heap:";
    velmora::native::Log::setSink([&seen, first](const std::string& entry) {
        velmora::native::Log::setSink(
            [&seen](const std::string& next) { seen.push_back("second: " + next); });
        // The sink has already been replaced here but still reads its captured text. If setSink
        // destroyed the running closure, this would read freed memory.
        seen.push_back(first + " " + entry);
    });
    velmora::native::trace("a");
    velmora::native::trace("b");
    EXPECT_EQ(seen, (std::vector<std::string>{first + " a", "second: b"}));
}

// The log is diagnostics: standard output stays the program's own.
TEST(LogTest, WithoutACaptureEntriesGoToStandardErrorLineByLine) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    velmora::native::trace("x", 1);
    velmora::native::trace("two\nlines");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "x 1\ntwo\nlines\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
