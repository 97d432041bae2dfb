// Root of every object that a Value can hold: host objects (byte arrays,
// events, display objects) and framework objects alike. Objects that the
// system passes by reference live in std::shared_ptr.
//
//   class Quad : public native::Object {
//       std::string qualifiedClassName() const override { return "velmora.display::Quad"; }
//   };
#pragma once

#include <memory>
#include <string>

namespace velmora::native {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;

    // The class name as the host prints it, such as "velmora.display::Quad".
    virtual std::string qualifiedClassName() const { return "Object"; }
    // The host's text form of an object: "[object Quad]".
    virtual std::string toString() const;
};

// The part of a qualified class name after "::" (the whole name without one).
std::string shortClassName(const std::string& qualifiedName);

}  // namespace velmora::native
