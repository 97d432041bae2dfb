// The shared part of the scope objects that push onto one of a render
// support's stacks (MatrixScope, Matrix3DScope, ClipRectScope, MaskScope):
// the scope notes the stack's depth when it is made, the derived class
// pushes, and when the scope ends, however it ends, the stack goes back to
// that depth. Stack is the derived class, which names the stack with two
// static functions:
//
//   class MatrixScope : public StackScope<MatrixScope> {
//   public:
//       explicit MatrixScope(RenderSupport& support) : StackScope(support) {
//           support.pushMatrix();
//       }
//   private:
//       friend class StackScope<MatrixScope>;
//       static std::int32_t depth(const RenderSupport& support);
//       static void popEntry(RenderSupport& support);
//   };
//
// A push that raises takes its own entry off again (a mask whose drawing
// fails); entries that a drawing inside the scope left behind are popped by
// the destructor, since the base part is already made.
#pragma once

#include <cstdint>

#include "velmora/core/RenderSupport.h"
#include "velmora/utils/quietly.h"

namespace velmora::core {

template <class Stack>
class StackScope {
public:
    StackScope(const StackScope&) = delete;
    StackScope& operator=(const StackScope&) = delete;

    // Ends the scope early, for the normal path: pops every entry above the
    // depth it began at (its own, and any a drawing inside left behind) and
    // lets a pop's error out. Every pop takes its entry off before it draws,
    // so the stack is back even then; the destructor pops nothing more.
    void pop() {
        for (std::int32_t n = Stack::depth(mSupport) - mDepth; n > 0; --n)
            Stack::popEntry(mSupport);
    }

protected:
    explicit StackScope(RenderSupport& support) noexcept
        : mSupport(support), mDepth(Stack::depth(support)) {}
    // The same pops without their errors: it may run while an error is on its
    // way out, and that error is the one to report.
    ~StackScope() {
        for (std::int32_t n = Stack::depth(mSupport) - mDepth; n > 0; --n)
            utils::quietly([this] { Stack::popEntry(mSupport); });
    }

private:
    RenderSupport& mSupport;
    std::int32_t mDepth;
};

}  // namespace velmora::core
