// Runs a call on a stack of its own, on the calling thread, and returns when
// the call has ended. Work that must nest deeper than a thread's stack holds
// (releasing a deep tree in the order of its nesting, each level's frame
// still live below the next) goes on in a fresh segment; everything else of
// the thread (its thread-locals, the current GL context) stays as it is. An
// exception that leaves the call is raised again to the caller.
//
//   native::system::StackSegment::run([&] { child.reset(); });
#pragma once

#include <cstddef>
#include <type_traits>

namespace native::system {

class StackSegment {
public:
    // The size of a segment: far more than a few hundred nested levels of
    // the framework's own frames take. Only the pages that the call touches
    // are taken from the system; a page below the segment stops an overflow.
    static constexpr std::size_t SIZE = std::size_t{4} << 20;

    // Calls call() on a new segment. Raises native::Error when the system
    // gives no memory for one.
    template <typename Call>
    static void run(Call&& call) {
        using Target = std::remove_reference_t<Call>;
        runOn([](void* target) { (*static_cast<Target*>(target))(); },
              const_cast<void*>(static_cast<const void*>(&call)));
    }

private:
    static void runOn(void (*entry)(void*), void* target);
};

}  // namespace native::system
