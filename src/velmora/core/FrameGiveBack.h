// Code of one instance that runs inside another instance's frame (an advance,
// a key, a resize, a new context or a new instance, reached from a listener
// or a drawing) makes its own instance current. The rest of the frame draws
// through current(), so the frame's instance must be current again when that
// code ends, also when it ends by an error:
//
//   const FrameGiveBack giveBack;
//   makeCurrent();
//   ...   // listeners of this instance run here
//
// Outside a frame it does nothing: the instance that ran last stays current.
#pragma once

namespace velmora::core {

class FrameGiveBack {
public:
    FrameGiveBack() noexcept = default;
    ~FrameGiveBack();
    FrameGiveBack(const FrameGiveBack&) = delete;
    FrameGiveBack& operator=(const FrameGiveBack&) = delete;
};

}  // namespace velmora::core
