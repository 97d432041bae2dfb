// What a stencil action does to the stored stencil value.
//
//   std::string name = native::display3D::Context3DStencilAction::INCREMENT_SATURATE;
#pragma once

namespace native::display3D {

class Context3DStencilAction {
public:
    Context3DStencilAction() = delete;
    static constexpr const char* DECREMENT_SATURATE = "decrementSaturate";
    static constexpr const char* DECREMENT_WRAP = "decrementWrap";
    static constexpr const char* INCREMENT_SATURATE = "incrementSaturate";
    static constexpr const char* INCREMENT_WRAP = "incrementWrap";
    static constexpr const char* INVERT = "invert";
    static constexpr const char* KEEP = "keep";
    static constexpr const char* SET = "set";
    static constexpr const char* ZERO = "zero";
};

}  // namespace native::display3D
