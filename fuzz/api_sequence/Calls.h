// The calls of api_sequence_fuzz: each reads what it needs from the input and
// makes one public call (or a few that belong together) on the world: make,
// add, remove, reorder, mask, filter, clip, flatten, reach a child by index,
// draw into render textures, give textures restore callbacks, tween, delay
// calls, drive jugglers, listen, dispatch, touch, type, dispose, style text
// fields, measure bounds, call the instance's setters, lose the context, turn
// the event loop, and frames; make, frame, give a root class to and dispose
// the other instance; call the parts an instance hands out directly; and the
// host layer's calls (Host.h). A velmora::native::Error escaping a call is the system
// refusing it.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

namespace api_sequence {

void call(FuzzedDataProvider& input);

}  // namespace api_sequence
