// Triangle faces for culling and the stencil actions. A triangle whose
// vertices run clockwise on the screen (row 0 at the top) faces front.
//
//   std::string name = native::display3D::Context3DTriangleFace::NONE;
#pragma once

namespace native::display3D {

class Context3DTriangleFace {
public:
    Context3DTriangleFace() = delete;
    static constexpr const char* BACK = "back";
    static constexpr const char* FRONT = "front";
    static constexpr const char* FRONT_AND_BACK = "frontAndBack";
    static constexpr const char* NONE = "none";
};

}  // namespace native::display3D
