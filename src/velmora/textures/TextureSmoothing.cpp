/*
 * Checks a filtering name by its text, testing null before reading it.
 */
#include "velmora/textures/TextureSmoothing.h"

namespace velmora::textures {

bool TextureSmoothing::isValid(const native::NullableString& value) {
    return value && (*value == NONE || *value == BILINEAR || *value == TRILINEAR);
}

}  // namespace velmora::textures
