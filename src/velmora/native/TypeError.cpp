/*
 * Builds ready-made type errors, pairing each fixed message with its id; both functions return the
 * error and leave the throw to the caller.
 */
#include "velmora/native/TypeError.h"

#include "velmora/native/utils/getQualifiedClassName.h"

namespace velmora::native {

TypeError TypeError::nullReference() {
    return TypeError("Error #1009: Cannot access a property or method of a null object reference.",
                     NULL_REFERENCE_ID);
}

TypeError TypeError::coercionFailed(const Value& value, const std::string& type) {
    // Names the value's own class, not its text.
    return TypeError("Error #1034: Type Coercion failed: cannot convert " +
                         utils::getQualifiedClassName(value) + " to " + type + ".",
                     COERCION_ID);
}

}  // namespace velmora::native
