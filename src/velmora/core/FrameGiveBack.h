// Code of one instance that runs inside another instance's frame (an advance,
// a key, a resize, a new context or a new instance, reached from a listener
// or a drawing) makes its own instance current. The rest of the frame draws
// through current(), and code of the instance that ran before it may go on
// (an advance whose delayed call advanced a third instance): when that code
// ends, also by an error, the instance that was current before it is current
// again, nested code after nested code as a stack:
//
//   const FrameGiveBack giveBack;   // notes the current instance
//   makeCurrent();
//   ...   // listeners of this instance run here
//
// One disposed meanwhile is not made current again: the frame's instance is,
// unless it went too. Outside a frame it does nothing: the instance that ran
// last stays current.
#pragma once

#include <memory>

namespace velmora::core {

class Velmora;

class FrameGiveBack {
public:
    FrameGiveBack();
    ~FrameGiveBack();
    FrameGiveBack(const FrameGiveBack&) = delete;
    FrameGiveBack& operator=(const FrameGiveBack&) = delete;

private:
    std::weak_ptr<Velmora> mBefore;
};

}  // namespace velmora::core
