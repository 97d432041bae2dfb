// A class as the host's class lookup sees it: a name and a factory that makes
// a new instance. The root class of the main class and the classes looked up
// by name are values of this type.
//
//   auto cls = std::make_shared<native::Class>("app::GameScene",
//       [] { return std::make_shared<GameScene>(); });
//   std::shared_ptr<native::Object> scene = cls->newInstance();
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "native/Object.h"

namespace native {

class Class : public Object {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    // A class without a factory cannot be instantiated; newInstance then
    // returns null, as a factory that makes nothing does.
    Class(std::string name, Factory factory);

    const std::string& name() const { return mName; }
    // A new instance from the factory (null if the factory makes nothing).
    std::shared_ptr<Object> newInstance() const;

    std::string qualifiedClassName() const override { return "Class"; }
    // The host prints a class as "[class Name]".
    std::string toString() const override;

private:
    std::string mName;
    Factory mFactory;
};

}  // namespace native
