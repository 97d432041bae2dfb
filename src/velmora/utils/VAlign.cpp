/*
 * Accepts an alignment name after a null check and exact comparisons.
 */
#include "velmora/utils/VAlign.h"

namespace velmora::utils {

bool VAlign::isValid(const native::NullableString& value) {
    return value && (*value == TOP || *value == CENTER || *value == BOTTOM);
}

}  // namespace velmora::utils
