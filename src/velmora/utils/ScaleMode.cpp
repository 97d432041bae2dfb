/*
 * Accepts a mode name after a null check and exact comparisons.
 */
#include "velmora/utils/ScaleMode.h"

namespace velmora::utils {

bool ScaleMode::isValid(const native::NullableString& value) {
    return value && (*value == NONE || *value == NO_BORDER || *value == SHOW_ALL);
}

}  // namespace velmora::utils
