// Pushes the support's 3D model-view when made and pops it when the scope
// ends, also when it ends by an exception:
//
//   Matrix3DScope matrix3D(support);
//   support.transformMatrix3D(sprite3D);
//   // ... children drawn with the 3D matrix ...
//
// pop() ends it early (see StackScope).
#pragma once

#include <cstdint>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/StackScope.h"

namespace velmora::core {

class Matrix3DScope : public StackScope<Matrix3DScope> {
public:
    explicit Matrix3DScope(RenderSupport& support) : StackScope(support) { support.pushMatrix3D(); }

private:
    friend class StackScope<Matrix3DScope>;
    static std::int32_t depth(const RenderSupport& support) { return support.matrix3DDepth(); }
    static void popEntry(RenderSupport& support) { support.popMatrix3D(); }
};

}  // namespace velmora::core
