/*
 * Writes a vector's x, y and z as text, each formatted by numberToString.
 */
#include "native/geom/Vector3D.h"

#include "native/Number.h"

namespace native::geom {

std::string Vector3D::toString() const {
    return "Vector3D(" + numberToString(x) + ", " + numberToString(y) + ", " + numberToString(z) +
           ")";
}

}  // namespace native::geom
