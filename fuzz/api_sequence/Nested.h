// Three more instances of api_sequence_fuzz, each on a native stage of its
// own and kept from input to input, whose code runs nested inside the
// instance's frame by every route that runs an instance's code: an advance
// (two delayed calls of its juggler), a key and a resize on its native stage,
// a new context (a loss and the turn that brings the new one), a lost context
// (its new one comes with a later turn), a new instance made in its place
// (the new one's context and its root's constructor), an event-loop turn
// (what its layer owes), a native frame (two delayed calls of its nextFrame)
// and a touch on its stage. Each instance runs two pieces of user code, as the
// input's program for it says (act()); a piece may begin a route of another
// of them (Action::NESTED), as B's delayed call advances C.
//
// The routes run inside a frame that the calls begin (Checks.h's render, of
// the instance or of the other one, and a render texture's pass), or on
// their own, outside any frame. Inside such a frame or inside another
// instance's piece (its advance, frame or input) every piece runs with its
// own instance current, and code that began a route finds the instance that
// was current before it current again, whatever the route's code did or
// raised (an instance disposed meanwhile aside).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace api_sequence {

constexpr std::size_t NESTED_INSTANCES = 3;
// Instances made in place of nested ones, per input.
constexpr int MAX_NESTED_MADE = 2;

// Inside a frame while it lives.
class Framing {
public:
    Framing();
    ~Framing();
    Framing(const Framing&) = delete;
    Framing& operator=(const Framing&) = delete;
};

// Makes the nested instances that are missing (or disposed), outside any frame.
void readyNestedInstances();
// The route (slot / NESTED_INSTANCES) of the nested instance (slot % NESTED_INSTANCES).
void nestedRoute(std::uint8_t slot);
// The call: the pieces of the three instances, then a route of one of them
// outside any frame (its pieces may begin routes of the others).
void nestedRun(FuzzedDataProvider& input);
// The call: the pieces of the three instances, then a frame of the instance
// whose "render" listener acts as the input says (a nested route, mostly).
void nestedFrame(FuzzedDataProvider& input);
// At the end of an input: pieces back to nothing, jugglers purged, contexts back.
void clearNested();

}  // namespace api_sequence
