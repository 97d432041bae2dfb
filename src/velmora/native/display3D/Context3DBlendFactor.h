// Blend factors of setBlendFactors: the result colour is source x source
// factor + destination x destination factor.
//
// The enum BlendFactor is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   BlendFactor value = Context3DBlendFactor::parse("oneMinusSourceAlpha");
//   std::string name = Context3DBlendFactor::ONE_MINUS_SOURCE_ALPHA;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class BlendFactor : std::uint8_t {
    ONE,
    ZERO,
    SOURCE_ALPHA,
    SOURCE_COLOR,
    ONE_MINUS_SOURCE_ALPHA,
    ONE_MINUS_SOURCE_COLOR,
    DESTINATION_ALPHA,
    DESTINATION_COLOR,
    ONE_MINUS_DESTINATION_ALPHA,
    ONE_MINUS_DESTINATION_COLOR
};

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

    static constexpr std::array<NameTable::Entry<BlendFactor>, 10> NAMES{{
        {ONE, BlendFactor::ONE},
        {ZERO, BlendFactor::ZERO},
        {SOURCE_ALPHA, BlendFactor::SOURCE_ALPHA},
        {SOURCE_COLOR, BlendFactor::SOURCE_COLOR},
        {ONE_MINUS_SOURCE_ALPHA, BlendFactor::ONE_MINUS_SOURCE_ALPHA},
        {ONE_MINUS_SOURCE_COLOR, BlendFactor::ONE_MINUS_SOURCE_COLOR},
        {DESTINATION_ALPHA, BlendFactor::DESTINATION_ALPHA},
        {DESTINATION_COLOR, BlendFactor::DESTINATION_COLOR},
        {ONE_MINUS_DESTINATION_ALPHA, BlendFactor::ONE_MINUS_DESTINATION_ALPHA},
        {ONE_MINUS_DESTINATION_COLOR, BlendFactor::ONE_MINUS_DESTINATION_COLOR},
    }};

    // ArgumentError "Invalid blend factor: \"<name>\"" for a name not listed.
    static BlendFactor parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "blend factor");
    }
    static constexpr const char* name(BlendFactor value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
