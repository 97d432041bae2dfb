// The most cycles a tween whose callbacks see every cycle ends, and the most
// calls a repeating delayed call makes, within one advance. The runner passes
// at most 1 s per frame and the shortest cycle or interval is 0.0001 s, so no
// frame it makes needs more than 10,000: the limit leaves twice that. Beyond
// it the rest of the advance is dropped, as the time beyond a delayed call's
// last call is; running the callbacks would hold the frame as long as the
// time demands (1e15 calls for 1e15 s of a 1 s interval), and carrying the
// time over would only hand the same work to every later frame.
//
//   for (int ends = 0; /* a cycle ends */;) {
//       if (++ends == MAX_CYCLES_PER_ADVANCE) return;
//   }
#pragma once

namespace velmora::animation {

inline constexpr int MAX_CYCLES_PER_ADVANCE = 20000;

}  // namespace velmora::animation
