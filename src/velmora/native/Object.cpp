/*
 * Derives an object's default text from its qualified class name, which subclasses override;
 * toString then follows without further work.
 */
#include "velmora/native/Object.h"

namespace velmora::native {

std::string Object::toString() const {
    return "[object " + shortClassName(qualifiedClassName()) + "]";
}

std::string shortClassName(const std::string& qualifiedName) {
    auto pos = qualifiedName.rfind("::");
    return pos == std::string::npos ? qualifiedName : qualifiedName.substr(pos + 2);
}

}  // namespace velmora::native
