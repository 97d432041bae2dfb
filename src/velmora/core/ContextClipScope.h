// Saves the scissor and stencil reference value that the supports last
// handed to the GPU context (RenderSupport::contextClipState) when made, and
// hands them back when the scope ends, also when it ends by an exception:
// a pass into another target in the middle of a frame (a render texture, a
// filter's cache) lets the frame go on with its own clip.
//
//   ContextClipScope frameClip;
//   // ... a support of its own draws into a texture ...
//   frameClip.restore();   // early, for the normal path
//
// restore() hands them back early and ends the scope.
#pragma once

#include "velmora/core/RenderSupport.h"
#include "velmora/utils/quietly.h"

namespace velmora::core {

class ContextClipScope {
public:
    ContextClipScope() : mState(RenderSupport::contextClipState()) {}
    ~ContextClipScope() {
        if (!mRestored) utils::quietly([this] { RenderSupport::restoreContextClipState(mState); });
    }
    ContextClipScope(const ContextClipScope&) = delete;
    ContextClipScope& operator=(const ContextClipScope&) = delete;

    void restore() {
        if (mRestored) return;
        RenderSupport::restoreContextClipState(mState);
        mRestored = true;
    }

private:
    RenderSupport::ContextClipState mState;
    bool mRestored = false;
};

}  // namespace velmora::core
