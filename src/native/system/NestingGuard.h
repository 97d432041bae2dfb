// Bounds the stack that work nesting once per tree level takes (a release,
// a measure, a hit test, a drawing, a broadcast): a count per thread of the
// levels on the current stack, and every LEVELS_PER_STACK levels the nested
// call goes on in a StackSegment, so a tree of any depth nests without
// overflowing the thread's stack. All such walks share the count: a walk
// started inside another (a destructor that measures a tree) nests on.
//
//   // Where the nested call can be done without (a release puts it off):
//   if (!native::system::NestingGuard::nest([&] { child.reset(); })) putOff(child);
//   // Where it cannot:
//   native::system::NestingGuard::nestOrRaise([&] { bounds = child->boundsIn(space); },
//                                             "measure a display tree");
//
// A level costs an increment and a compare of a thread-local.
#pragma once

#include "velmora/native/system/StackSegment.h"

namespace native::system {

class NestingGuard {
public:
    // Levels nested on one stack before the next goes on in a segment: far
    // deeper than a usual tree, and a small part of any stack that a thread
    // of the framework gets.
    static constexpr int LEVELS_PER_STACK = 256;

    // Calls call() one level deeper and answers true; answers false without
    // calling it when it must go on in a segment and none can be had.
    template <typename Call>
    [[nodiscard]] static bool nest(Call&& call) {
        if (tLevels < LEVELS_PER_STACK) [[likely]] {
            ++tLevels;
            const Leave leave{tLevels - 1};
            call();
            return true;
        }
        const Leave leave{tLevels};
        // The call is the segment's first level.
        tLevels = 1;
        return StackSegment::run(call);
    }

    // As nest, but raises native::Error when no segment can be had, saying
    // that doing ("draw a display tree") this deep needs more memory.
    template <typename Call>
    static void nestOrRaise(Call&& call, const char* doing) {
        if (!nest(call)) raiseNoSegment(doing);
    }

private:
    // Sets the count back when the call ends, by return or exception.
    struct Leave {
        int levels;
        ~Leave() { tLevels = levels; }
    };

    [[noreturn]] static void raiseNoSegment(const char* doing);

    static inline thread_local int tLevels = 0;
};

}  // namespace native::system
