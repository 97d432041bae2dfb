// The host's 3D point or direction: x, y, z and the homogeneous w. A plain
// value; the axis constants are unit vectors.
//
//   native::geom::Vector3D v(1, 2, 3);          // w == 0
//   matrix.appendRotation(90, native::geom::Vector3D::Z_AXIS);
#pragma once

#include <string>

#include "velmora/native/Object.h"

namespace velmora::native::geom {

class Vector3D : public Object {
public:
    constexpr explicit Vector3D(double initialX = 0, double initialY = 0, double initialZ = 0,
                                double initialW = 0)
        : x(initialX), y(initialY), z(initialZ), w(initialW) {}

    static const Vector3D X_AXIS;
    static const Vector3D Y_AXIS;
    static const Vector3D Z_AXIS;

    std::string qualifiedClassName() const override { return "native.geom::Vector3D"; }
    // "Vector3D(1, 2, 3)": w is not shown.
    std::string toString() const override;

    // Sets x, y and z; w keeps its value.
    void setTo(double newX, double newY, double newZ) {
        x = newX;
        y = newY;
        z = newZ;
    }

    double x;
    double y;
    double z;
    double w;
};

// Constant-initialised, so they are ready before any dynamic initialisation uses them.
inline constinit const Vector3D Vector3D::X_AXIS{1, 0, 0};
inline constinit const Vector3D Vector3D::Y_AXIS{0, 1, 0};
inline constinit const Vector3D Vector3D::Z_AXIS{0, 0, 1};

}  // namespace velmora::native::geom
