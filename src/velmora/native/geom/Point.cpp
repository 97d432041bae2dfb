/*
 * Formats a point as text: x 1 and y 2 give "(x=1, y=2)".
 */
#include "velmora/native/geom/Point.h"

#include "velmora/native/Number.h"

namespace velmora::native::geom {

std::string Point::toString() const {
    return "(x=" + numberToString(x) + ", y=" + numberToString(y) + ")";
}

}  // namespace velmora::native::geom
