#include "velmora/native/system/NestingGuard.h"

#include <string>

#include "velmora/native/Error.h"
#include "velmora/native/system/StackSegment.h"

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

constexpr std::size_t PLAIN_MARGIN = std::size_t{256} << 10;
constexpr std::size_t SANITIZED_MARGIN = std::size_t{1} << 20;
static_assert(StackSegment::SMALLEST_SIZE >= 4 * SANITIZED_MARGIN,
              "a segment holds many levels above its margin");

}  // namespace

std::size_t NestingGuard::margin() {
    return StackSegment::addressSanitized() ? SANITIZED_MARGIN : PLAIN_MARGIN;
}

bool NestingGuard::nestElsewhere(void (*entry)(void*), void* target) {
    const std::uintptr_t here = stackPointer();
    const StackSegment::Bounds stack = StackSegment::stackHolding(here);
    const std::size_t margin = NestingGuard::margin();
    if (stack.end - stack.lowest > margin) {
        const std::uintptr_t lowest = stack.lowest + margin;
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
