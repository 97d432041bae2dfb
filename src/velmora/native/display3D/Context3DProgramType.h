// The program that setProgramConstantsFromVector and ...FromMatrix fill:
// vertex constants vc or fragment constants fc.
//
// The enum ProgramType is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   ProgramType value = Context3DProgramType::parse("fragment");
//   std::string name = Context3DProgramType::FRAGMENT;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class ProgramType : std::uint8_t { VERTEX, FRAGMENT };

class Context3DProgramType {
public:
    Context3DProgramType() = delete;
    static constexpr const char* VERTEX = "vertex";
    static constexpr const char* FRAGMENT = "fragment";

    static constexpr std::array<NameTable::Entry<ProgramType>, 2> NAMES{{
        {VERTEX, ProgramType::VERTEX},
        {FRAGMENT, ProgramType::FRAGMENT},
    }};

    // ArgumentError "Invalid program type: \"<name>\"" for a name not listed.
    static ProgramType parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "program type");
    }
    static constexpr const char* name(ProgramType value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
