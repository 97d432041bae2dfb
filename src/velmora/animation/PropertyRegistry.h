// The one place that knows which properties of which classes tweens may
// animate by name. Display objects (x, y, pivotX, pivotY, scaleX, scaleY,
// skewX, skewY, rotation, alpha, width, height), quads and their subclasses
// (color) and 3D sprites (z, pivotZ, scaleZ, rotationX, rotationY, rotationZ)
// are known from the start; other classes register theirs.
//
//   PropertyRegistry::registerProperty<Ball>("speed", &Ball::speed, &Ball::setSpeed);
//   PropertyRegistry::registerProperty<Ball>("label",          // a member that holds no number
//       [](Ball&) { return std::optional<double>(); }, [](Ball& b, double v) { b.setLabel(v); });
//   auto speed = PropertyRegistry::find(*ball, "speed");     // null for a name the class lacks
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "velmora/animation/PropertyAccessor.h"
#include "velmora/native/Object.h"

namespace velmora::animation {

class PropertyRegistry {
public:
    PropertyRegistry() = delete;

    // Registers a property for objects of class T and of its subclasses.
    // `getter(T&)` returns a number of any arithmetic type, or an
    // std::optional<double> that is empty while the member holds no number;
    // `setter(T&, double)` writes it. Member function pointers serve for both.
    // A later registration of a name replaces an earlier one for every object
    // that both classes cover.
    template <class T, class Get, class Set>
    requires std::derived_from<T, native::Object>
    static void registerProperty(std::string_view name, Get getter, Set setter) {
        auto read = [getter](native::Object& target) -> std::optional<double> {
            using Result = std::invoke_result_t<const Get&, T&>;
            T& object = static_cast<T&>(target);
            if constexpr (std::is_same_v<std::remove_cvref_t<Result>, std::optional<double>>) {
                return std::invoke(getter, object);
            } else {
                static_assert(std::is_arithmetic_v<std::remove_cvref_t<Result>>,
                              "a property getter returns a number or std::optional<double>");
                return static_cast<double>(std::invoke(getter, object));
            }
        };
        auto write = [setter](native::Object& target, double value) {
            std::invoke(setter, static_cast<T&>(target), value);
        };
        add(&isInstance<T>, std::make_shared<const PropertyAccessor>(
                                std::string(name), std::move(read), std::move(write)));
    }

    // The property of the target's class with that exact name, or null.
    static std::shared_ptr<const PropertyAccessor> find(const native::Object& target,
                                                        std::string_view name);

private:
    using Matcher = bool (*)(const native::Object& object);

    template <class T>
    static bool isInstance(const native::Object& object) {
        return dynamic_cast<const T*>(&object) != nullptr;
    }

    static void add(Matcher matches, std::shared_ptr<const PropertyAccessor> accessor);
};

}  // namespace velmora::animation
