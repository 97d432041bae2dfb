// A class as the host's class lookup sees it: a name, a factory that makes
// a new instance and, where the class has them, static properties read by
// name. The root class of the main class and the classes looked up by name
// (native::utils::getDefinitionByName) are values of this type.
//
//   auto cls = std::make_shared<native::Class>("app::GameScene",
//       [] { return std::make_shared<GameScene>(); });
//   std::shared_ptr<native::Object> scene = cls->newInstance();
//   app->staticProperty("nativeApplication");   // a Value, or nullopt
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <optional>
#include <string_view>

#include "velmora/native/Object.h"
#include "velmora/native/Value.h"

namespace velmora::native {

class Class : public Object {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;
    // Answers a static property by name, or nullopt when the class has none.
    using Statics = std::function<std::optional<Value>(std::string_view)>;

    // A class without a factory cannot be instantiated; newInstance then
    // returns null, as a factory that makes nothing does.
    Class(std::string name, Factory factory, Statics statics = nullptr);

    const std::string& name() const { return mName; }
    // A new instance from the factory (null if the factory makes nothing).
    std::shared_ptr<Object> newInstance() const;
    // The static property of that name, or nullopt when there is none.
    std::optional<Value> staticProperty(std::string_view name) const;

    std::string qualifiedClassName() const override { return "Class"; }
    // The host prints a class as "[class Name]".
    std::string toString() const override;

private:
    std::string mName;
    Factory mFactory;
    Statics mStatics;
};

}  // namespace velmora::native
