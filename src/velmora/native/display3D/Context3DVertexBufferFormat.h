// Formats of setVertexBufferAt: one to four 32-bit floats per attribute.
// Missing components read as 0, and w as 1: "float2" gives (x, y, 0, 1).
//
// The enum VertexBufferFormat is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   VertexBufferFormat value = Context3DVertexBufferFormat::parse("float2");
//   std::string name = Context3DVertexBufferFormat::FLOAT_2;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class VertexBufferFormat : std::uint8_t { FLOAT_1, FLOAT_2, FLOAT_3, FLOAT_4 };

class Context3DVertexBufferFormat {
public:
    Context3DVertexBufferFormat() = delete;
    static constexpr const char* FLOAT_1 = "float1";
    static constexpr const char* FLOAT_2 = "float2";
    static constexpr const char* FLOAT_3 = "float3";
    static constexpr const char* FLOAT_4 = "float4";

    static constexpr std::array<NameTable::Entry<VertexBufferFormat>, 4> NAMES{{
        {FLOAT_1, VertexBufferFormat::FLOAT_1},
        {FLOAT_2, VertexBufferFormat::FLOAT_2},
        {FLOAT_3, VertexBufferFormat::FLOAT_3},
        {FLOAT_4, VertexBufferFormat::FLOAT_4},
    }};

    // ArgumentError "Invalid vertex format: \"<name>\"" for a name not listed.
    static VertexBufferFormat parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "vertex format");
    }
    static constexpr const char* name(VertexBufferFormat value) {
        return NameTable::name(NAMES, value);
    }

    // The floats that the format reads: 1 to 4.
    static constexpr std::int32_t components(VertexBufferFormat format) {
        return static_cast<std::int32_t>(format) + 1;
    }
};

static_assert(Context3DVertexBufferFormat::components(VertexBufferFormat::FLOAT_4) == 4);

}  // namespace velmora::native::display3D
