// Marks a route by which one instance's code runs and makes that instance
// current: its advance and drawing, a key or a resize on its native stage,
// its new context, a new instance made. Everything that the enclosing code
// does afterwards (the rest of a frame, a delayed call after the one that
// advanced another instance, the stage's next enter-frame listener) reaches
// its context through current(). So when a route is run from inside another
// one (any instance's code, or a frame drawn through current()), the instance
// that was current before it is current again when it ends, also by an
// error, nested routes inside nested routes as a stack:
//
//   const FrameGiveBack giveBack(instance);   // notes the current instance
//   instance.makeCurrent();
//   ...   // listeners of this instance run here
//
// One disposed meanwhile is not made current again: the instance of the
// nearest enclosing route still there is, else the frame's. At the top level,
// with no instance's code running, it gives nothing back: the instance that
// ran last stays current (a frame's own, see FrameMark). The marks live on
// the stack and allocate nothing.
#pragma once

#include <memory>

namespace velmora::core {

class Velmora;

// The listed (undisposed) instance at this address, or null.
const std::shared_ptr<Velmora>* listedInstance(const Velmora* instance);

class FrameGiveBack {
public:
    // A route of this instance's code.
    explicit FrameGiveBack(const Velmora& instance) noexcept;
    // A route whose instance is not there yet (a construction).
    FrameGiveBack() noexcept;
    ~FrameGiveBack();
    FrameGiveBack(const FrameGiveBack&) = delete;
    FrameGiveBack& operator=(const FrameGiveBack&) = delete;

private:
    std::weak_ptr<const Velmora> mInstance;
    std::weak_ptr<Velmora> mBefore;
    // The route that this one runs inside, if any.
    const FrameGiveBack* mOuter;
    // Whether any instance's code or frame encloses this route.
    bool mNested;
};

}  // namespace velmora::core
