// Profiles of Stage3D.requestContext3D. Every profile is granted where an
// OpenGL ES 3 context exists; textures may have sides up to 2048 in the
// baseline profiles and up to 4096 in the others.
//
//   std::string name = native::display3D::Context3DProfile::BASELINE_CONSTRAINED;
#pragma once

namespace native::display3D {

class Context3DProfile {
public:
    Context3DProfile() = delete;
    static constexpr const char* BASELINE = "baseline";
    static constexpr const char* BASELINE_CONSTRAINED = "baselineConstrained";
    static constexpr const char* BASELINE_EXTENDED = "baselineExtended";
    static constexpr const char* STANDARD = "standard";
    static constexpr const char* STANDARD_CONSTRAINED = "standardConstrained";
    static constexpr const char* STANDARD_EXTENDED = "standardExtended";
};

}  // namespace native::display3D
