// Triangle faces for culling and the stencil actions. A triangle whose
// vertices run clockwise on the screen (row 0 at the top) faces front.
//
// The enum TriangleFace is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   TriangleFace value = Context3DTriangleFace::parse("frontAndBack");
//   std::string name = Context3DTriangleFace::FRONT_AND_BACK;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class TriangleFace : std::uint8_t { BACK, FRONT, FRONT_AND_BACK, NONE };

class Context3DTriangleFace {
public:
    Context3DTriangleFace() = delete;
    static constexpr const char* BACK = "back";
    static constexpr const char* FRONT = "front";
    static constexpr const char* FRONT_AND_BACK = "frontAndBack";
    static constexpr const char* NONE = "none";

    static constexpr std::array<NameTable::Entry<TriangleFace>, 4> NAMES{{
        {BACK, TriangleFace::BACK},
        {FRONT, TriangleFace::FRONT},
        {FRONT_AND_BACK, TriangleFace::FRONT_AND_BACK},
        {NONE, TriangleFace::NONE},
    }};

    // ArgumentError "Invalid triangle face: \"<name>\"" for a name not listed.
    static TriangleFace parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "triangle face");
    }
    static constexpr const char* name(TriangleFace value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
