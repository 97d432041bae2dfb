// Pushes the support's 2D model-view when made and pops it when the scope
// ends, also when it ends by an exception:
//
//   {
//       MatrixScope matrix(support);
//       support.transformMatrix(child);
//       child.render(support, alpha);   // may raise
//   }                                   // the model-view and its stack as before
//
// pop() ends it early (see StackScope).
#pragma once

#include <cstdint>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/StackScope.h"

namespace velmora::core {

class MatrixScope : public StackScope<MatrixScope> {
public:
    explicit MatrixScope(RenderSupport& support) : StackScope(support) { support.pushMatrix(); }

private:
    friend class StackScope<MatrixScope>;
    static std::int32_t depth(const RenderSupport& support) { return support.matrixDepth(); }
    static void popEntry(RenderSupport& support) { support.popMatrix(); }
};

}  // namespace velmora::core
