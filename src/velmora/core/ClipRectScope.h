// Pushes a clip rectangle onto the support when made and pops it when the
// scope ends, also when it ends by an exception; each push and pop
// scissors anew.
//
//   ClipRectScope clip(support, box);
//   if (clip.rect().width > 0 && clip.rect().height > 0) drawContents();
//   clip.pop();   // early, for the normal path: a failed redraw's error comes out
//
// pop() ends it early (see StackScope).
#pragma once

#include <cstdint>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/StackScope.h"

namespace velmora::core {

class ClipRectScope : public StackScope<ClipRectScope> {
public:
    using Rect2D = RenderSupport::Rect2D;

    // As RenderSupport::pushClipRect.
    ClipRectScope(RenderSupport& support, const Rect2D& rectangle, bool intersectWithCurrent = true)
        : StackScope(support), mRect(support.pushClipRect(rectangle, intersectWithCurrent)) {}

    // The rectangle that went onto the stack (cut to the one below it): an
    // empty one means nothing can show.
    const Rect2D& rect() const { return mRect; }

private:
    friend class StackScope<ClipRectScope>;
    static std::int32_t depth(const RenderSupport& support) { return support.clipRectDepth(); }
    static void popEntry(RenderSupport& support) { support.popClipRect(); }

    Rect2D mRect;
};

}  // namespace velmora::core
