// Blend factors of setBlendFactors: the result colour is source x source
// factor + destination x destination factor.
//
//   std::string name = native::display3D::Context3DBlendFactor::ONE_MINUS_SOURCE_ALPHA;
#pragma once

namespace native::display3D {

class Context3DBlendFactor {
public:
    Context3DBlendFactor() = delete;
    static constexpr const char* ONE = "one";
    static constexpr const char* ZERO = "zero";
    static constexpr const char* SOURCE_ALPHA = "sourceAlpha";
    static constexpr const char* SOURCE_COLOR = "sourceColor";
    static constexpr const char* ONE_MINUS_SOURCE_ALPHA = "oneMinusSourceAlpha";
    static constexpr const char* ONE_MINUS_SOURCE_COLOR = "oneMinusSourceColor";
    static constexpr const char* DESTINATION_ALPHA = "destinationAlpha";
    static constexpr const char* DESTINATION_COLOR = "destinationColor";
    static constexpr const char* ONE_MINUS_DESTINATION_ALPHA = "oneMinusDestinationAlpha";
    static constexpr const char* ONE_MINUS_DESTINATION_COLOR = "oneMinusDestinationColor";
};

}  // namespace native::display3D
