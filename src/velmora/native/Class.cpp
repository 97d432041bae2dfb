/*
 * Guards both stored callables before use, since calling an empty std::function would throw
 * std::bad_function_call.
 */
#include "velmora/native/Class.h"

#include <utility>

namespace velmora::native {

Class::Class(std::string name, Factory factory, Statics statics)
    : mName(std::move(name)), mFactory(std::move(factory)), mStatics(std::move(statics)) {}

// Nullopt covers both a class made without statics and a name that its statics do not answer.
std::optional<Value> Class::staticProperty(std::string_view name) const {
    return mStatics ? mStatics(name) : std::nullopt;
}

std::shared_ptr<Object> Class::newInstance() const {
    return mFactory ? mFactory() : nullptr;
}

std::string Class::toString() const {
    return "[class " + shortClassName(mName) + "]";
}

}  // namespace velmora::native
