// Runs a call on a stack of its own, on the calling thread, and returns when
// the call has ended. Work that must nest deeper than a thread's stack holds
// (releasing or walking a deep tree, each level's frame still live below the
// next) goes on in a segment; everything else of the thread stays as it is:
// its thread-locals, the current GL context, its signal mask and its
// floating-point environment (what the call changes there stays changed, as
// after a plain call). An exception that leaves the call is caught on the
// segment and raised again to the caller; the forced unwind of pthread_exit
// or of a cancellation passes through to the caller's stack and ends the
// thread, as it would from a plain call.
//
//   if (!native::system::StackSegment::run([&] { child.reset(); }))
//       ...;  // no segment: the caller decides what to do instead
//
// A segment is as large as the thread's own stack (the main thread: its
// RLIMIT_STACK soft limit; others: their attributes; UNLIMITED_SIZE when the
// limit is unlimited or past a tebibyte; SMALLEST_SIZE at least), with an
// inaccessible page below it. Only the pages a call touches take memory.
// Each thread keeps up to KEPT ended segments for the next calls (nested
// calls take distinct ones) and unmaps the rest, and all of them when it
// ends. When the thread's outermost call ends, the segment that its next
// call takes first keeps the memory it touched (as the thread's own stack
// keeps what a walk touched) and the others give back theirs below their top
// KEPT_RESIDENT bytes: a thread holds at most about a stack's worth more
// than the same work on its own stack would have left it, and a walk up to
// twice as deep as its stack holds faults in no page from walk to walk.
// Segments exist on x86_64 and aarch64 only; elsewhere run always answers
// false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace velmora::native::system {

class StackSegment {
public:
    // Whether this code is built with AddressSanitizer, which is told of
    // every switch to a segment and back, and whose frames take several
    // times the stack of a plain build's.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool ADDRESS_SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool ADDRESS_SANITIZED = true;
#else
    static constexpr bool ADDRESS_SANITIZED = false;
#endif
#else
    static constexpr bool ADDRESS_SANITIZED = false;
#endif

    // A segment's size for a thread whose stack has no limit: address space
    // only, since untouched pages take no memory.
    static constexpr std::size_t UNLIMITED_SIZE = std::size_t{64} << 20;
    // The smallest segment, whatever the thread's limit: many levels of a
    // walk fit above the stack that NestingGuard keeps free below each.
    static constexpr std::size_t SMALLEST_SIZE = std::size_t{4} << 20;
    // Ended segments a thread keeps: a walk far deeper than a usual tree
    // maps none of them again.
    static constexpr std::size_t KEPT = 32;
    // What a kept segment other than the next call's first holds on to of
    // the memory it touched: its top.
    static constexpr std::size_t KEPT_RESIDENT = std::size_t{64} << 10;

    // A stack's addresses: from lowest (its guard page lies below) up to,
    // not including, end.
    struct Bounds {
        std::uintptr_t lowest = 0;
        std::uintptr_t end = 0;

        bool holds(std::uintptr_t address) const { return address - lowest < end - lowest; }
    };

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

    // The stack that holds address, as far as this thread knows it: the
    // segment that the thread's innermost call runs on, or the thread's own
    // stack (found once per thread). Empty bounds when it is on neither (a
    // signal handler's alternate stack, a stack that other code switched to).
    static Bounds stackHolding(std::uintptr_t address);

private:
    static bool runOn(void (*entry)(void*), void* target);
};

}  // namespace velmora::native::system
