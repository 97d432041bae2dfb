#include "velmora/native/system/NestingGuard.h"

#include <string>

#include "velmora/native/Error.h"

namespace velmora::native::system {

namespace {

// Sets the current stack's range back when a call on a segment ends, by
// return or exception.
class RangeKept {
public:
    RangeKept(std::uintptr_t& lowest, std::uintptr_t& room)
        : mLowest(lowest), mRoom(room), mKeptLowest(lowest), mKeptRoom(room) {}
    ~RangeKept() {
        mLowest = mKeptLowest;
        mRoom = mKeptRoom;
    }
    RangeKept(const RangeKept&) = delete;
    RangeKept& operator=(const RangeKept&) = delete;

private:
    std::uintptr_t& mLowest;
    std::uintptr_t& mRoom;
    std::uintptr_t mKeptLowest;
    std::uintptr_t mKeptRoom;
};

}  // namespace

bool NestingGuard::nestElsewhere(void (*entry)(void*), void* target) {
    const std::uintptr_t here = stackPointer();
    const StackSegment::Bounds stack = StackSegment::stackHolding(here);
    if (stack.end - stack.lowest > MARGIN) {
        const std::uintptr_t lowest = stack.lowest + MARGIN;
        if (here - lowest < stack.end - lowest) {
            // A stack not seen last (the thread's first level, the first
            // after a segment): its range serves the next levels.
            tLowest = lowest;
            tRoom = stack.end - lowest;
            entry(target);
            return true;
        }
    }
    // Less than the margin left, or a stack of unknown extent (a signal
    // handler's): the call is a segment's first level, and the next ones
    // take the segment's range.
    const RangeKept kept(tLowest, tRoom);
    return StackSegment::run([entry, target] { entry(target); });
}

void NestingGuard::raiseNoSegment(const char* doing) {
    throw Error(std::string("Cannot ") + doing +
                " this deep: no memory for another stack segment. Make the tree shallower or "
                "give the process more memory.");
}

}  // namespace velmora::native::system
