// Usage hints of createVertexBuffer and createIndexBuffer: data uploaded
// once or changed often.
//
// The enum BufferUsage is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   BufferUsage value = Context3DBufferUsage::parse("staticDraw");
//   std::string name = Context3DBufferUsage::STATIC_DRAW;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class BufferUsage : std::uint8_t { STATIC_DRAW, DYNAMIC_DRAW };

class Context3DBufferUsage {
public:
    Context3DBufferUsage() = delete;
    static constexpr const char* STATIC_DRAW = "staticDraw";
    static constexpr const char* DYNAMIC_DRAW = "dynamicDraw";

    static constexpr std::array<NameTable::Entry<BufferUsage>, 2> NAMES{{
        {STATIC_DRAW, BufferUsage::STATIC_DRAW},
        {DYNAMIC_DRAW, BufferUsage::DYNAMIC_DRAW},
    }};

    // ArgumentError "Invalid buffer usage: \"<name>\"" for a name not listed.
    static BufferUsage parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "buffer usage");
    }
    static constexpr const char* name(BufferUsage value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
