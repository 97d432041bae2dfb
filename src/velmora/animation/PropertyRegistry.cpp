/*
 * Resolves a property name to the accessor that reads and writes it on objects of a given dynamic
 * class. Registrations gather in one ordered list; the first lookup for a class filters that list
 * into a table of its own, which later lookups scan by name. Registering and looking up both go
 * through readyState, which puts the built-in properties in first, so that what an application
 * registers comes later and wins. The reset hook drops the list, the tables and the flag together,
 * and the next use starts afresh.
 */
#include "velmora/animation/PropertyRegistry.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/Number.h"

namespace velmora::animation {

namespace {

using Accessor = std::shared_ptr<const PropertyAccessor>;

struct Registration {
    // The accessor casts its target statically, so it may be used only on objects for which this
    // test holds.
    bool (*matches)(const native::Object& object);
    Accessor accessor;
};

struct State {
    // In order of registration; later entries win.
    std::vector<Registration> registrations;
    // The resolved properties per dynamic class, built at its first lookup.
    std::unordered_map<std::type_index, std::vector<Accessor>> byClass;
    bool defaultsRegistered = false;
};

State& state() {
    static native::Lasting<State> s;
    // The initialiser of a static runs once, so the hook is added once however often state() is
    // called.
    static const bool registered = native::ClassState::addResetHook([] { *s = State(); });
    (void)registered;
    return *s;
}

void registerDefaults() {
    using display::DisplayObject;
    using display::Quad;
    using R = PropertyRegistry;
    R::registerProperty<DisplayObject>("x", &DisplayObject::x, &DisplayObject::setX);
    R::registerProperty<DisplayObject>("y", &DisplayObject::y, &DisplayObject::setY);
    R::registerProperty<DisplayObject>("pivotX", &DisplayObject::pivotX, &DisplayObject::setPivotX);
    R::registerProperty<DisplayObject>("pivotY", &DisplayObject::pivotY, &DisplayObject::setPivotY);
    R::registerProperty<DisplayObject>("scaleX", &DisplayObject::scaleX, &DisplayObject::setScaleX);
    R::registerProperty<DisplayObject>("scaleY", &DisplayObject::scaleY, &DisplayObject::setScaleY);
    R::registerProperty<DisplayObject>("skewX", &DisplayObject::skewX, &DisplayObject::setSkewX);
    R::registerProperty<DisplayObject>("skewY", &DisplayObject::skewY, &DisplayObject::setSkewY);
    R::registerProperty<DisplayObject>("rotation", &DisplayObject::rotation,
                                       &DisplayObject::setRotation);
    R::registerProperty<DisplayObject>("alpha", &DisplayObject::alpha, &DisplayObject::setAlpha);
    R::registerProperty<DisplayObject>("width", &DisplayObject::width, &DisplayObject::setWidth);
    R::registerProperty<DisplayObject>("height", &DisplayObject::height, &DisplayObject::setHeight);
    // Colours arrive as 32-bit patterns, signed or not; the quad keeps them unsigned.
    R::registerProperty<Quad>("color", &Quad::color, [](Quad& quad, double value) {
        quad.setColor(native::toUint32(value));
    });
    using display::Sprite3D;
    R::registerProperty<Sprite3D>("z", &Sprite3D::z, &Sprite3D::setZ);
    R::registerProperty<Sprite3D>("pivotZ", &Sprite3D::pivotZ, &Sprite3D::setPivotZ);
    R::registerProperty<Sprite3D>("scaleZ", &Sprite3D::scaleZ, &Sprite3D::setScaleZ);
    R::registerProperty<Sprite3D>("rotationX", &Sprite3D::rotationX, &Sprite3D::setRotationX);
    R::registerProperty<Sprite3D>("rotationY", &Sprite3D::rotationY, &Sprite3D::setRotationY);
    R::registerProperty<Sprite3D>("rotationZ", &Sprite3D::rotationZ, &Sprite3D::setRotationZ);
}

State& readyState() {
    State& s = state();
    if (!s.defaultsRegistered) {
        // Set before the call: each registration below comes back here through add(), and would
        // recurse without end if the flag were still false.
        s.defaultsRegistered = true;
        registerDefaults();
    }
    return s;
}

}  // namespace

void PropertyRegistry::add(Matcher matches, std::shared_ptr<const PropertyAccessor> accessor) {
    State& s = readyState();
    s.registrations.push_back({matches, std::move(accessor)});
    // A new registration may concern classes already resolved, so their tables are rebuilt at the
    // next lookup. Accessors handed out before stay usable, since callers share ownership of them.
    s.byClass.clear();
}

std::shared_ptr<const PropertyAccessor> PropertyRegistry::find(const native::Object& target,
                                                               std::string_view name) {
    State& s = readyState();
    // The key is the object's dynamic class, not the static type of the reference. A class without
    // a matching registration keeps an empty table, so it is not resolved again at each lookup.
    auto [it, added] = s.byClass.try_emplace(std::type_index(typeid(target)));
    std::vector<Accessor>& properties = it->second;
    if (added) {
        for (const auto& registration : s.registrations) {
            if (!registration.matches(target)) continue;
            const std::string& registered = registration.accessor->name();
            auto same = std::find_if(properties.begin(), properties.end(),
                                     [&](const Accessor& a) { return a->name() == registered; });
            // One accessor is kept per name. If "x" is registered for DisplayObject and later for
            // Quad, a quad's table holds the second accessor in the place of the first, while an
            // object that is no quad keeps the first.
            if (same == properties.end()) {
                properties.push_back(registration.accessor);
            } else {
                *same = registration.accessor;
            }
        }
    }
    for (const auto& accessor : properties) {
        if (accessor->name() == name) return accessor;
    }
    return nullptr;
}

}  // namespace velmora::animation
