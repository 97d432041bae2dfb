// Runs a call on a stack of its own, on the calling thread, and returns when
// the call has ended. Work that must nest deeper than a thread's stack holds
// (releasing or walking a deep tree, each level's frame still live below the
// next) goes on in a segment; everything else of the thread stays as it is:
// its thread-locals, the current GL context, its signal mask and its
// floating-point environment (what the call changes there stays changed, as
// after a plain call). An exception that leaves the call is caught on the
// segment and raised again to the caller.
//
//   if (!native::system::StackSegment::run([&] { child.reset(); }))
//       ...;  // no segment: the caller decides what to do instead
//
// A segment is as large as the thread's own stack (the main thread: its
// RLIMIT_STACK soft limit; others: their attributes; UNLIMITED_SIZE when the
// limit is unlimited or past a tebibyte; SMALLEST_SIZE at least), with an
// inaccessible page below it. Only the pages a call touches take memory.
// Each thread keeps a few ended segments for the next calls (nested calls
// take distinct ones) and unmaps the rest, and all of them when it ends.
// Segments exist on x86_64 and aarch64 only; elsewhere run always answers
// false.
#pragma once

#include <cstddef>
#include <type_traits>

namespace native::system {

class StackSegment {
public:
    // A segment's size for a thread whose stack has no limit: address space
    // only, since untouched pages take no memory.
    static constexpr std::size_t UNLIMITED_SIZE = std::size_t{64} << 20;
    // The smallest segment, whatever the thread's limit.
    static constexpr std::size_t SMALLEST_SIZE = std::size_t{1} << 20;

    // Calls call() on a segment and answers true, or answers false without
    // calling it when no segment can be had (no memory for one, or none on
    // this architecture).
    template <typename Call>
    [[nodiscard]] static bool run(Call&& call) {
        using Target = std::remove_reference_t<Call>;
        return runOn([](void* target) { (*static_cast<Target*>(target))(); },
                     const_cast<void*>(static_cast<const void*>(&call)));
    }

    // The size of this thread's segments.
    static std::size_t size();

private:
    static bool runOn(void (*entry)(void*), void* target);
};

}  // namespace native::system
