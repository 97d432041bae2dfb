// Render modes of Stage3D.requestContext3D. This host draws through
// whatever renderer the driver offers in either mode; driverInfo tells which.
//
//   std::string name = native::display3D::Context3DRenderMode::AUTO;
#pragma once

namespace native::display3D {

class Context3DRenderMode {
public:
    Context3DRenderMode() = delete;
    static constexpr const char* AUTO = "auto";
    static constexpr const char* SOFTWARE = "software";
};

}  // namespace native::display3D
