// Deep trees of api_sequence_fuzz: chains of nested sprites, deep enough to
// go on in stack segments when the input runs low on stack, a few of whose
// sprites, in their destructors, use a few hundred KB of stack and then
// change the thread's state (the floating-point rounding mode, a blocked
// signal), as a destructor that hands back a numeric or signal set-up does.
// A release leaves the thread as such a destructor left it, as a plain
// recursive release would: after each call the target checks the state that
// the last of them set and then puts the thread back as it was.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace velmora::display {
class DisplayObject;
}

namespace api_sequence {

// Levels of one deep tree: many stack segments deep when the input runs low
// on stack, and several times the nesting guard's margin otherwise.
constexpr int MAX_DEEP_LEVELS = 640;

// A chain of the input's depth (within the input's share of chain sprites)
// over a small quad, with up to three sprites that change the thread's state
// at the levels the input gives.
std::shared_ptr<velmora::display::DisplayObject> deepTree(FuzzedDataProvider& input);

// The rounding mode and the blocked signals are what the last destructor that
// set them left; then they go back to the thread's own.
void checkThreadState();

}  // namespace api_sequence
