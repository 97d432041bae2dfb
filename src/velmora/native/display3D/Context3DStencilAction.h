// What a stencil action does to the stored stencil value.
//
// The enum StencilAction is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   StencilAction value = Context3DStencilAction::parse("incrementSaturate");
//   std::string name = Context3DStencilAction::INCREMENT_SATURATE;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class StencilAction : std::uint8_t {
    DECREMENT_SATURATE,
    DECREMENT_WRAP,
    INCREMENT_SATURATE,
    INCREMENT_WRAP,
    INVERT,
    KEEP,
    SET,
    ZERO
};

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

    static constexpr std::array<NameTable::Entry<StencilAction>, 8> NAMES{{
        {DECREMENT_SATURATE, StencilAction::DECREMENT_SATURATE},
        {DECREMENT_WRAP, StencilAction::DECREMENT_WRAP},
        {INCREMENT_SATURATE, StencilAction::INCREMENT_SATURATE},
        {INCREMENT_WRAP, StencilAction::INCREMENT_WRAP},
        {INVERT, StencilAction::INVERT},
        {KEEP, StencilAction::KEEP},
        {SET, StencilAction::SET},
        {ZERO, StencilAction::ZERO},
    }};

    // ArgumentError "Invalid stencil action: \"<name>\"" for a name not listed.
    static StencilAction parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "stencil action");
    }
    static constexpr const char* name(StencilAction value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
