// Render modes of Stage3D.requestContext3D. This host draws through
// whatever renderer the driver offers in either mode; driverInfo tells which.
//
// The enum RenderMode is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   RenderMode value = Context3DRenderMode::parse("software");
//   std::string name = Context3DRenderMode::SOFTWARE;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class RenderMode : std::uint8_t { AUTO, SOFTWARE };

class Context3DRenderMode {
public:
    Context3DRenderMode() = delete;
    static constexpr const char* AUTO = "auto";
    static constexpr const char* SOFTWARE = "software";

    static constexpr std::array<NameTable::Entry<RenderMode>, 2> NAMES{{
        {AUTO, RenderMode::AUTO},
        {SOFTWARE, RenderMode::SOFTWARE},
    }};

    // ArgumentError "Invalid render mode: \"<name>\"" for a name not listed.
    static RenderMode parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "render mode");
    }
    static constexpr const char* name(RenderMode value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
