#include "velmora/native/system/StackSegment.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using native::system::StackSegment;

thread_local int tMarker = 0;

// Nests depth levels, each holding a kilobyte on its frame until the levels
// below it have ended, and goes on in a new segment every thousand levels
// (about a megabyte); every level checks that its own frame is intact when it
// ends. Sums the levels' marker readings, which must all see this thread's
// value.
int nest(int depth, int& markers) {
    std::array<volatile char, 1024> frame{};
    frame[0] = static_cast<char>(depth);
    frame[frame.size() - 1] = static_cast<char>(depth);
    markers += tMarker;
    int reached = depth;
    if (depth > 1) {
        if (depth % 1000 == 0) {
            if (!StackSegment::run([&] { reached = nest(depth - 1, markers); })) return 0;
        } else {
            reached = nest(depth - 1, markers);
        }
    }
    const bool intact =
        frame[0] == static_cast<char>(depth) && frame[frame.size() - 1] == static_cast<char>(depth);
    return intact ? reached : -depth;
}

TEST(StackSegmentTest, NestsFarDeeperThanAThreadStackOnTheSameThread) {
    // 40,000 levels of a kilobyte and more each: five times a thread's
    // usual 8 MB stack.
    constexpr int DEPTH = 40000;
    tMarker = 3;
    int markers = 0;
    EXPECT_EQ(nest(DEPTH, markers), 1);
    EXPECT_EQ(markers, 3 * DEPTH);
    tMarker = 0;
}

TEST(StackSegmentTest, AnExceptionReachesTheCallerAndTheCallerGoesOn) {
    int after = 0;
    for (int round = 0; round < 3; ++round) {
        EXPECT_THROW((void)StackSegment::run([] { throw std::runtime_error("from the segment"); }),
                     std::runtime_error);
        EXPECT_TRUE(StackSegment::run([&] { ++after; }));
    }
    EXPECT_EQ(after, 3);
}

// Built before the thread's pool, so destroyed after it at thread exit: its
// destructor still nests on segments.
struct NestsAsTheThreadEnds {
    int* result = nullptr;
    ~NestsAsTheThreadEnds() {
        int markers = 0;
        if (result) *result = nest(3000, markers);
    }
};
thread_local NestsAsTheThreadEnds tNestsAsTheThreadEnds;

TEST(StackSegmentTest, ACallAfterTheThreadsPoolWentStillGetsASegment) {
    int result = 0;
    std::thread([&result] {
        tNestsAsTheThreadEnds.result = &result;
        int markers = 0;
        nest(3000, markers);  // the pool, with ended segments in it
    }).join();
    EXPECT_EQ(result, 1);
}

// A stack limit that the arithmetic of a segment's size must survive.
struct LimitCase {
    const char* name;
    rlim_t limit;         // the main thread's soft RLIMIT_STACK
    std::size_t atLeast;  // what StackSegment::size() must give then
    int depth;            // levels that nest() must then reach on segments
};

TEST(StackSegmentTest, ASegmentHoldsACallWhateverTheStackLimit) {
    rlimit hard{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &hard), 0);
    const std::array<LimitCase, 2> cases{{
        // Rounded to pages plus the guard, it once wrapped round to nothing.
        {"just short of unlimited", RLIM_INFINITY - 1, StackSegment::UNLIMITED_SIZE, 3000},
        // A limit set to zero while the program runs.
        {"zero", 0, StackSegment::SMALLEST_SIZE, 500},
    }};
    // The main thread sizes its segments from its stack limit once: the
    // "threadsafe" style runs each case in a new process, whose main thread
    // has made none yet.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string untested;
    for (const LimitCase& limitCase : cases) {
        SCOPED_TRACE(limitCase.name);
        if (hard.rlim_max != RLIM_INFINITY && limitCase.limit > hard.rlim_max) {
            untested += std::string(" \"") + limitCase.name + "\"";
            continue;
        }
        EXPECT_EXIT(
            {
                rlimit limit = hard;
                limit.rlim_cur = limitCase.limit;
                if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(2);
                int markers = 0;
                int reached = 0;
                const bool nested =
                    StackSegment::size() >= limitCase.atLeast &&
                    StackSegment::run([&] { reached = nest(limitCase.depth, markers); });
                _exit(nested && reached == 1 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
    if (!untested.empty()) GTEST_SKIP() << "the hard stack limit is below the limit of" << untested;
}

}  // namespace
