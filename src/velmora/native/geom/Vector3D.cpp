/*
 * Builds the text form from x, y and z, each formatted by numberToString.
 */
#include "velmora/native/geom/Vector3D.h"

#include "velmora/native/Number.h"

namespace velmora::native::geom {

std::string Vector3D::toString() const {
    return "Vector3D(" + numberToString(x) + ", " + numberToString(y) + ", " + numberToString(z) +
           ")";
}

}  // namespace velmora::native::geom
