// Pushes a stencil mask onto the support when made (none for a null mask)
// and pops it when the scope ends, also when it ends by an exception:
//
//   MaskScope masked(support, child.mask().get());
//   child.render(support, alpha);   // may raise
//   masked.pop();                   // early, for the normal path
//
// A pop draws the mask again; the mask must stay undisposed until then.
// pop() ends it early (see StackScope).
#pragma once

#include <cstdint>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/StackScope.h"

namespace velmora::display {
class DisplayObject;
}

namespace velmora::core {

class MaskScope : public StackScope<MaskScope> {
public:
    MaskScope(RenderSupport& support, display::DisplayObject* mask) : StackScope(support) {
        if (mask) support.pushMask(*mask);
    }

private:
    friend class StackScope<MaskScope>;
    static std::int32_t depth(const RenderSupport& support) { return support.maskDepth(); }
    static void popEntry(RenderSupport& support) { support.popMask(); }
};

}  // namespace velmora::core
