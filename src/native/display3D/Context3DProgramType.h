// The program that setProgramConstantsFromVector and ...FromMatrix fill:
// vertex constants vc or fragment constants fc.
//
//   std::string name = native::display3D::Context3DProgramType::VERTEX;
#pragma once

namespace native::display3D {

class Context3DProgramType {
public:
    Context3DProgramType() = delete;
    static constexpr const char* VERTEX = "vertex";
    static constexpr const char* FRAGMENT = "fragment";
};

}  // namespace native::display3D
