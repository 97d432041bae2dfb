// The names that shader assembly text gives opcodes, register files (with
// their aliases) and sampler options, each leading to its row of
// ShaderFormat. The tables are constant data sorted by name at compile time:
// nothing is built at run time or torn down at exit, and a lookup is a
// bisection. Names are matched exactly (case counts).
//
//   using velmora::shaders::AssemblyTables;
//   const auto* m44 = AssemblyTables::findOpcode("m44");         // null for an unknown name
//   const auto* output = AssemblyTables::findRegisterFile("op");  // an alias: the "vo" row
//   AssemblyTables::nameOf(*output) == "vo";
#pragma once

#include <string_view>

#include "velmora/native/display3D/ShaderFormat.h"

namespace velmora::shaders {

class AssemblyTables {
public:
    AssemblyTables() = delete;

    using Format = native::display3D::ShaderFormat;

    static const Format::Opcode* findOpcode(std::string_view name);
    static const Format::RegisterFile* findRegisterFile(std::string_view name);
    static const Format::SamplerOption* findSamplerOption(std::string_view name);

    // A row's own name, which an alias is not; the row must be one of the table's.
    static std::string_view nameOf(const Format::Opcode& row);
    static std::string_view nameOf(const Format::RegisterFile& row);
};

}  // namespace velmora::shaders
