#include "velmora/native/utils/getQualifiedClassName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "velmora/native/Class.h"

namespace velmora::native::utils {

std::string getQualifiedClassName(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Boolean:
            return "Boolean";
        case Value::Kind::Int:
            return "int";
        case Value::Kind::Uint:
            return "uint";
        case Value::Kind::Number:
            return "Number";
        case Value::Kind::String:
            return "String";
        case Value::Kind::Function:
            return "Function";
        case Value::Kind::Array:
            return "Array";
        case Value::Kind::Object:
            break;
    }
    const auto object = value.asObject();
    if (const auto* cls = dynamic_cast<const Class*>(object.get())) return cls->name();
    return object->qualifiedClassName();
}

std::string getQualifiedClassName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // A template's arguments hold names of their own: left as C++ spells them.
    if (name.find('<') != std::string::npos) return name;
    // The host's classes keep their runtime names ("native.display::Sprite",
    // as the classes that spell theirs out): the C++ namespace that holds
    // them, velmora::native, only keeps them apart from a program's own.
    if (name.starts_with("velmora::native::")) name.erase(0, std::string_view("velmora::").size());
    const std::size_t last = name.rfind("::");
    if (last == std::string::npos) return name;
    std::string packages = name.substr(0, last);
    for (std::size_t at = packages.find("::"); at != std::string::npos;
         at = packages.find("::", at + 1)) {
        packages.replace(at, 2, ".");
    }
    return packages + name.substr(last);
}

}  // namespace velmora::native::utils
