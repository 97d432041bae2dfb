// One numeric property of a class as tweens see it: its name, a reader and a
// writer. The reader answers nullopt for a member that holds no number (a
// tween then starts it from 0). PropertyRegistry makes these; tweens keep them
// for the properties they animate.
//
//   auto x = PropertyRegistry::find(*quad, "x");
//   x->set(*quad, 10);     // quad->x() == 10
//   x->get(*quad);         // 10
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "velmora/native/Object.h"

namespace velmora::animation {

class PropertyAccessor {
public:
    using Getter = std::function<std::optional<double>(native::Object& target)>;
    using Setter = std::function<void(native::Object& target, double value)>;

    // Both functions receive only objects of the class that they were registered for.
    PropertyAccessor(std::string name, Getter getter, Setter setter)
        : mName(std::move(name)), mGetter(std::move(getter)), mSetter(std::move(setter)) {}

    const std::string& name() const { return mName; }
    std::optional<double> get(native::Object& target) const { return mGetter(target); }
    void set(native::Object& target, double value) const { mSetter(target, value); }

private:
    std::string mName;
    Getter mGetter;
    Setter mSetter;
};

}  // namespace velmora::animation
