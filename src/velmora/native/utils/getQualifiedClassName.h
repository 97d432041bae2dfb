// The class name of a value as the host prints it in messages: "null",
// "Boolean", "int", "uint", "Number", "String", "Function" or "Array" for
// the plain kinds, a class's own name for a native::Class, and an object's
// qualifiedClassName() ("velmora.events::TouchEvent"). The second form names
// a C++ class the same way from its type, packages joined by dots
// (velmora::events::TouchEvent gives "velmora.events::TouchEvent"), for a
// type of which no object is at hand.
//
//   native::utils::getQualifiedClassName(native::Value(3.5));           // "Number"
//   native::utils::getQualifiedClassName(typeid(velmora::display::Quad));
//   // "velmora.display::Quad"
#pragma once

#include <string>
#include <typeinfo>

#include "velmora/native/Value.h"

namespace velmora::native::utils {

std::string getQualifiedClassName(const Value& value);
std::string getQualifiedClassName(const std::type_info& type);

}  // namespace velmora::native::utils
