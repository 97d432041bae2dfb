/*
 * Compares an alignment name by text, testing null before reading it.
 */
#include "velmora/utils/HAlign.h"

namespace velmora::utils {

bool HAlign::isValid(const native::NullableString& value) {
    return value && (*value == LEFT || *value == CENTER || *value == RIGHT);
}

}  // namespace velmora::utils
