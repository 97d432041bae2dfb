/*
 * Builds and throws the ArgumentError for an unlisted name, such as: Invalid vertex format:
 * "float5".
 */
#include "velmora/native/display3D/NameTable.h"

#include <string>

#include "velmora/native/ArgumentError.h"

namespace velmora::native::display3D {

void NameTable::refuse(const char* kind, std::string_view name) {
    throw ArgumentError(std::string("Invalid ") + kind + ": \"" + std::string(name) + "\"");
}

}  // namespace velmora::native::display3D
