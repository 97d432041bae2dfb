// The classes that the host can look up by their qualified name: the host's
// own (the native application) and those that the application registers
// (its root class, its embedded pictures). getDefinitionByName reads it.
//
//   native::utils::ClassRegistry::add(std::make_shared<native::Class>("app::GameScene", make));
//   native::utils::ClassRegistry::find("app::GameScene");   // the class, or null
#pragma once

#include <memory>
#include <string_view>

#include "velmora/native/Class.h"

namespace velmora::native::utils {

class ClassRegistry {
public:
    ClassRegistry() = delete;

    // Adds the class under its name, replacing a class of that name. A null
    // class is a TypeError.
    static void add(const std::shared_ptr<Class>& cls);
    // The class of that name, or null.
    static std::shared_ptr<Class> find(std::string_view name);
};

}  // namespace velmora::native::utils
