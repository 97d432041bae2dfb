#include "velmora/native/system/StackSegment.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using velmora::native::system::StackSegment;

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

// Levels of a kilobyte's frame each, the last at a cancellation point with
// the thread's cancellation pending.
[[gnu::noinline]] void cancelledBelow(int levels) {
    std::array<volatile char, 1024> frame{};
    frame[0] = 1;
    if (levels > 1) {
        cancelledBelow(levels - 1);
    } else {
        pthread_cancel(pthread_self());
        pthread_testcancel();
    }
    frame[1] = frame[0];
}

// Unmarked stack above those levels: the sanitizer's own call at the first
// cleanup of the unwind puts a local there, checks it, and would stop on a
// level's marks.
[[gnu::noinline, gnu::no_sanitize_address]] void cancelledBelowSpace(int levels) {
    std::array<volatile char, 1024> space{};
    cancelledBelow(levels);
    space[0] = 1;
}

TEST(StackSegmentTest, AThreadCancelledOnASegmentLeavesItsMemoryUnmarked) {
    // AddressSanitizer marks a frame's redzones as the frame begins and
    // clears them as it returns, or as a throw or pthread_exit abandons it.
    // A cancellation point may return, so it is not told of the frames that
    // the cancellation's unwind ends, and their marks would stay on the
    // segment, unmapped as the thread ends, for whatever maps that memory
    // next (the sanitizer clears a thread's own stack itself).
    if constexpr (!StackSegment::ADDRESS_SANITIZED) {
        GTEST_SKIP() << "only AddressSanitizer marks a stack's memory";
    } else {
        StackSegment::Bounds segment;
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, nullptr,
                      [](void* argument) -> void* {
                          auto& bounds = *static_cast<StackSegment::Bounds*>(argument);
                          (void)StackSegment::run([&bounds] {
                              bounds = StackSegment::stackHolding(
                                  reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
                              // A cleanup: where the sanitizer first hears
                              // of the unwind, 20 KiB of frames above the
                              // cancellation point.
                              const std::string held(100, 'x');
                              cancelledBelowSpace(20);
                          });
                          return nullptr;
                      },
                      &segment),
                  0);
        void* result = nullptr;
        ASSERT_EQ(pthread_join(thread, &result), 0);
        EXPECT_EQ(result, PTHREAD_CANCELED);
        ASSERT_GT(segment.end, segment.lowest);
        EXPECT_EQ(__asan_region_is_poisoned(reinterpret_cast<void*>(segment.lowest),
                                            segment.end - segment.lowest),
                  nullptr);
    }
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

// Touches five megabytes of stack, a page at a time from the top.
[[gnu::noinline]] void useFiveMegabytesOfStack() {
    volatile char block[5 << 20];
    for (std::size_t at = sizeof(block); at >= 4096; at -= 4096)
        block[at - 1] = 1;
}

// Uses five megabytes of stack on each of count nested segments, noting
// each segment's bounds, and calls atBottom on the innermost.
template <typename AtBottom>
void useOnSegments(int count, std::vector<StackSegment::Bounds>& segments, AtBottom& atBottom) {
    if (count == 0) return atBottom();
    const bool ran = StackSegment::run([&] {
        segments.push_back(StackSegment::stackHolding(
            reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))));
        useFiveMegabytesOfStack();
        useOnSegments(count - 1, segments, atBottom);
    });
    ASSERT_TRUE(ran);
}

// The bytes of a stack that take memory.
std::size_t residentBytes(const StackSegment::Bounds& stack) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((stack.end - stack.lowest) / page);
    if (mincore(reinterpret_cast<void*>(stack.lowest), stack.end - stack.lowest, pages.data()) != 0)
        return SIZE_MAX;
    std::size_t resident = 0;
    for (const unsigned char flags : pages)
        resident += (flags & 1) * page;
    return resident;
}

TEST(StackSegmentTest, KeptSegmentsGiveBackWhatTheThreadsOutermostCallTouched) {
    // An outer segment and three nested in it, of 8 MiB, take five megabytes
    // each; they keep it while the outer call goes on (a walk that enters
    // them again reuses the pages). Once the thread's outermost call has
    // ended, the outer segment, which the next call takes first, keeps its
    // five megabytes, as the thread's own stack would have; the nested ones
    // hold only their tops.
    constexpr int NESTED = 3;
    std::vector<StackSegment::Bounds> segments;
    std::vector<std::size_t> whileNested, after;
    StackSegment::Bounds nextFirst;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, std::size_t{8} << 20), 0);
    pthread_t thread;
    struct Work {
        std::vector<StackSegment::Bounds>* segments;
        std::vector<std::size_t>* whileNested;
        std::vector<std::size_t>* after;
        StackSegment::Bounds* nextFirst;
    } work{&segments, &whileNested, &after, &nextFirst};
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto& work = *static_cast<Work*>(argument);
                      auto atBottom = [&] {
                          for (const auto& segment : *work.segments)
                              work.whileNested->push_back(residentBytes(segment));
                      };
                      useOnSegments(NESTED + 1, *work.segments, atBottom);
                      for (const auto& segment : *work.segments)
                          work.after->push_back(residentBytes(segment));
                      (void)StackSegment::run([&] {
                          *work.nextFirst = StackSegment::stackHolding(
                              reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
                      });
                      return nullptr;
                  },
                  &work),
              0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    ASSERT_EQ(segments.size(), std::size_t{NESTED + 1});
    EXPECT_EQ(nextFirst.lowest, segments[0].lowest) << "the next call takes the outer one first";
    EXPECT_GE(after[0], std::size_t{5} << 20) << "the outer segment keeps what it touched";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(whileNested[i], std::size_t{5} << 20);
        if (i > 0) {
            EXPECT_LE(after[i], StackSegment::KEPT_RESIDENT);
        }
    }
}

}  // namespace
