// A function value: a callable that knows its declared parameter count
// (`length`) and has an identity, so that it can be registered and removed
// as a listener. Include "native/Value.h" to create and call functions.
//
//   auto f = native::Function::of([](int a, const std::string& b) { ... });   // f.length() == 2
//   auto g = native::Function::bind(this, &Foo::onEvent);  // equal to any other binding of
//                                                          // the same method on the same object
//   auto w = native::Function::bindWeak(sharedFoo, &Foo::onEvent);  // skipped once sharedFoo dies
//   f.call(args);  // args: std::span<const native::Value>
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <typeinfo>

namespace native {

class Value;

class Function {
public:
    // The raw form of a body: it receives the arguments as passed.
    using Body = std::function<Value(std::span<const Value>)>;

    Function() = default;
    Function(std::nullptr_t) {}  // NOLINT: null converts implicitly, as in the host

    explicit operator bool() const { return mImpl != nullptr; }
    bool isNull() const { return mImpl == nullptr; }

    // Declared parameters, optional ones included, a rest parameter not counted.
    int length() const;

    // False once the object of a weak binding is gone; true otherwise.
    bool alive() const;

    // The same function (equal to this one) holding its bound object weakly:
    // a strong method binding becomes a weak one; anything else is returned as
    // it is. The host's weak listener registrations store this form.
    Function weakened() const;

    // Calls the function with these arguments (missing declared parameters
    // receive null, surplus ones are ignored). A null function raises the
    // host's null-reference error.
    Value call(std::span<const Value> args) const;
    template <class... A>
    Value operator()(A&&... args) const;

    // Same function: copies of one value, or bindings of one method to one object.
    friend bool operator==(const Function& a, const Function& b);

    // A lambda or function object with typed parameters; arity from its signature.
    template <class F>
    static Function of(F&& f);
    // A body over the raw arguments that declares `declaredLength` parameters
    // (use 0 for a function with only a rest parameter).
    static Function fromBody(int declaredLength, Body body);

    // A method bound to an object. The raw form does not own the object: the
    // object must outlive the function or remove it first.
    template <class T, class R, class... A>
    static Function bind(T* object, R (T::*method)(A...));
    template <class T, class R, class... A>
    static Function bind(const std::shared_ptr<T>& object, R (T::*method)(A...));
    // Holds the object weakly; calls are skipped (returning null) once it is gone.
    template <class T, class R, class... A>
    static Function bindWeak(const std::shared_ptr<T>& object, R (T::*method)(A...));

private:
    struct Impl {
        virtual ~Impl() = default;
        virtual Value invoke(std::span<const Value> args) const = 0;
        virtual bool alive() const { return true; }
        virtual std::shared_ptr<const Impl> weakCopy() const { return nullptr; }
        int length = 0;
        // Identity of a method binding: object address, method bytes and type.
        const void* object = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        const std::type_info* methodType = nullptr;
    };
    template <class F>
    struct LambdaImpl;
    template <class T, class R, class... A>
    struct MethodImpl;
    struct BodyImpl;

    template <class M>
    static void setMethodKey(Impl& impl, const void* object, M method);

    explicit Function(std::shared_ptr<const Impl> impl) : mImpl(std::move(impl)) {}
    std::shared_ptr<const Impl> mImpl;
};

}  // namespace native
