// Usage hints of createVertexBuffer and createIndexBuffer: data uploaded
// once or changed often.
//
//   std::string name = native::display3D::Context3DBufferUsage::STATIC_DRAW;
#pragma once

namespace native::display3D {

class Context3DBufferUsage {
public:
    Context3DBufferUsage() = delete;
    static constexpr const char* STATIC_DRAW = "staticDraw";
    static constexpr const char* DYNAMIC_DRAW = "dynamicDraw";
};

}  // namespace native::display3D
