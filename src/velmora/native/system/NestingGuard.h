// Bounds the stack that work nesting once per tree level takes (a release,
// a measure, a hit test, a drawing, a broadcast): each level begins only with
// at least MARGIN bytes of stack left below it, and when less is left the
// nested call goes on in a StackSegment, so a tree of any depth nests without
// overflowing the thread's stack, whatever that stack's size. All such walks
// share the stack: a walk started inside another (a destructor that measures
// a tree) nests on.
//
//   // Where the nested call can be done without (a release puts it off):
//   if (!native::system::NestingGuard::nest([&] { child.reset(); })) putOff(child);
//   // Where it cannot:
//   native::system::NestingGuard::nestOrRaise([&] { bounds = child->boundsIn(space); },
//                                             "measure a display tree");
//
// A level costs a compare of the stack pointer with a thread-local range (the
// current stack's, taken once per thread and per segment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "velmora/native/system/StackSegment.h"

namespace velmora::native::system {

class NestingGuard {
public:
    // Stack left below the start of every level: what one level's own work
    // may take before the next level's check, with room to spare (the
    // framework's frames of a level, a driver's or a text layout's calls
    // made there, a destructor or listener of the program's own). The
    // sanitized builds take several times the stack per frame.
    static constexpr std::size_t MARGIN =
        StackSegment::ADDRESS_SANITIZED ? std::size_t{1} << 20 : std::size_t{256} << 10;
    static_assert(StackSegment::SMALLEST_SIZE >= 4 * MARGIN,
                  "a segment holds many levels above its margin");

    // Calls call() one level deeper and answers true; answers false without
    // calling it when it must go on in a segment and none can be had.
    template <typename Call>
    [[nodiscard]] static bool nest(Call&& call) {
        if (stackPointer() - tLowest < tRoom) [[likely]] {
            call();
            return true;
        }
        using Target = std::remove_reference_t<Call>;
        return nestElsewhere([](void* target) { (*static_cast<Target*>(target))(); },
                             const_cast<void*>(static_cast<const void*>(&call)));
    }

    // As nest, but raises native::Error when no segment can be had, saying
    // that doing ("draw a display tree") this deep needs more memory.
    template <typename Call>
    static void nestOrRaise(Call&& call, const char* doing) {
        if (!nest(call)) raiseNoSegment(doing);
    }

private:
    static std::uintptr_t stackPointer() {
        std::uintptr_t address;
#if defined(__x86_64__)
        asm("movq %%rsp, %0" : "=r"(address));
#elif defined(__aarch64__)
        asm("mov %0, sp" : "=r"(address));
#else
        address = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
        return address;
    }

    // The level's check failed: the thread's first level, the first on a
    // stack other than the last one seen, or too little stack left.
    static bool nestElsewhere(void (*entry)(void*), void* target);

    [[noreturn]] static void raiseNoSegment(const char* doing);

    // Where a level may begin on the current stack: from tLowest (the
    // stack's lowest address plus MARGIN) up tRoom bytes. Empty until the
    // thread's first level.
    static inline thread_local constinit std::uintptr_t tLowest = 0;
    static inline thread_local constinit std::uintptr_t tRoom = 0;
};

}  // namespace velmora::native::system
