/*
 * Writes a point as text, with numberToString formatting both coordinates.
 */
#include "velmora/native/geom/Point.h"

#include "velmora/native/Number.h"

namespace native::geom {

std::string Point::toString() const {
    return "(x=" + numberToString(x) + ", y=" + numberToString(y) + ")";
}

}  // namespace native::geom
