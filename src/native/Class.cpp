/*
 * Makes instances through the stored factory and returns null for an empty one, since calling an
 * empty std::function would throw.
 */
#include "native/Class.h"

#include <utility>

namespace native {

Class::Class(std::string name, Factory factory)
    : mName(std::move(name)), mFactory(std::move(factory)) {}

std::shared_ptr<Object> Class::newInstance() const {
    return mFactory ? mFactory() : nullptr;
}

std::string Class::toString() const {
    return "[class " + shortClassName(mName) + "]";
}

}  // namespace native
