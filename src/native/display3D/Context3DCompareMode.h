// Comparisons of the depth test and the stencil test: a fragment passes
// when (its value) OP (the stored value) holds; for the stencil test the
// reference value takes the fragment's place.
//
//   std::string name = native::display3D::Context3DCompareMode::ALWAYS;
#pragma once

namespace native::display3D {

class Context3DCompareMode {
public:
    Context3DCompareMode() = delete;
    static constexpr const char* ALWAYS = "always";
    static constexpr const char* EQUAL = "equal";
    static constexpr const char* GREATER = "greater";
    static constexpr const char* GREATER_EQUAL = "greaterEqual";
    static constexpr const char* LESS = "less";
    static constexpr const char* LESS_EQUAL = "lessEqual";
    static constexpr const char* NEVER = "never";
    static constexpr const char* NOT_EQUAL = "notEqual";
};

}  // namespace native::display3D
