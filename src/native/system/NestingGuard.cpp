/*
 * Builds and throws the error for nesting that needs another stack segment when none can be had,
 * outside the header's templates.
 */
#include "velmora/native/system/NestingGuard.h"

#include <string>

#include "velmora/native/Error.h"

namespace native::system {

void NestingGuard::raiseNoSegment(const char* doing) {
    throw Error(std::string("Cannot ") + doing +
                " this deep: no memory for another stack segment (one per " +
                std::to_string(LEVELS_PER_STACK) +
                " levels). Make the tree shallower or give the process more memory.");
}

}  // namespace native::system
