// Formats of setVertexBufferAt: one to four 32-bit floats per attribute.
// Missing components read as 0, and w as 1: "float2" gives (x, y, 0, 1).
//
//   std::string name = native::display3D::Context3DVertexBufferFormat::FLOAT_2;
#pragma once

namespace native::display3D {

class Context3DVertexBufferFormat {
public:
    Context3DVertexBufferFormat() = delete;
    static constexpr const char* FLOAT_1 = "float1";
    static constexpr const char* FLOAT_2 = "float2";
    static constexpr const char* FLOAT_3 = "float3";
    static constexpr const char* FLOAT_4 = "float4";
};

}  // namespace native::display3D
