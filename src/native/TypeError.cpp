/*
 * Builds the null-reference error but leaves throwing it to the caller.
 */
#include "native/TypeError.h"

namespace native {

TypeError TypeError::nullReference() {
    return TypeError("Error #1009: Cannot access a property or method of a null object reference.",
                     NULL_REFERENCE_ID);
}

}  // namespace native
