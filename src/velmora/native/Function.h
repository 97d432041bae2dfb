// A function value: a callable that knows its declared parameter count
// (`length`) and has an identity, so that it can be registered and removed
// as a listener. Arguments and results are Values (native/Value.h, included).
//
//   auto f = native::Function::of([](int a, const std::string& b) { ... });   // f.length() == 2
//   auto g = native::Function::bind(this, &Foo::onEvent);  // equal to any other binding of
//                                                          // the same method on the same object
//   auto w = native::Function::bindWeak(sharedFoo, &Foo::onEvent);  // skipped once sharedFoo dies
//   f.call(args);  // args: std::span<const native::Value>
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "velmora/native/NullableString.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"

namespace velmora::native {

namespace detail {

// The shared body of a function value; copies of a Function share one.
struct FunctionImpl {
    virtual ~FunctionImpl() = default;
    virtual Value invoke(std::span<const Value> args) const = 0;
    virtual bool alive() const { return true; }
    virtual std::shared_ptr<const FunctionImpl> weakCopy() const { return nullptr; }
    int length = 0;
    // Identity of a method binding: object address, method bytes and type.
    const void* object = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> methodBytes{};
    const std::type_info* methodType = nullptr;
};

}  // namespace detail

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
    friend class Value;  // keeps the body and makes a Function of it again
    using Impl = detail::FunctionImpl;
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

namespace detail {

// What fromValue gives for a parameter of type P: a Value is passed on as it
// is, anything else is converted into a new object (never a reference to a
// temporary), which lives until the call returns.
template <class P>
using ParamOf = std::conditional_t<std::is_same_v<std::remove_cvref_t<P>, Value>, const Value&,
                                   std::remove_cvref_t<P>>;

// The host's TypeError 1034 for an argument that is no `type`, naming both
// classes. Out of line: a call whose arguments fit builds no message.
[[noreturn]] void coercionFailed(const Value& value, const std::type_info& type);

// Converts an argument to a typed parameter as the host coerces it.
template <class P>
ParamOf<P> fromValue(const Value& v) {
    using T = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v.toBoolean();
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<T>(v.toInt());
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        return static_cast<T>(v.toUint());
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v.toNumber());
    } else if constexpr (std::is_same_v<T, std::string>) {
        return v.toString();
    } else if constexpr (std::is_same_v<T, NullableString>) {
        return v.toNullableString();
    } else if constexpr (std::is_same_v<T, Function>) {
        return v.asFunction();
    } else if constexpr (std::is_same_v<T, Value::ArrayRef>) {
        return v.asArray();
    } else if constexpr (requires { typename T::element_type; }) {
        using E = typename T::element_type;
        if (v.isNull()) return nullptr;
        auto object = v.as<E>();
        if (!object) coercionFailed(v, typeid(E));
        return object;
    } else {
        static_assert(sizeof(T) == 0, "unsupported parameter type for a Function");
    }
}

template <class R, class Call>
Value resultOf(Call&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        return Value();
    } else {
        return Value(call());
    }
}

template <class S>
struct Signature;
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Params = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

inline const Value& argAt(std::span<const Value> args, std::size_t i) {
    static const Value null;
    return i < args.size() ? args[i] : null;
}

}  // namespace detail

template <class F>
struct Function::LambdaImpl : detail::FunctionImpl {
    explicit LambdaImpl(F f) : fn(std::move(f)) {
        length = static_cast<int>(std::tuple_size_v<typename Sig::Params>);
    }
    using Sig = detail::Signature<decltype(&F::operator())>;
    Value invoke(std::span<const Value> args) const override {
        return invokeWith(args,
                          std::make_index_sequence<std::tuple_size_v<typename Sig::Params>>());
    }
    template <std::size_t... I>
    Value invokeWith(std::span<const Value> args, std::index_sequence<I...>) const {
        return detail::resultOf<typename Sig::Result>([&]() -> decltype(auto) {
            return fn(detail::fromValue<std::tuple_element_t<I, typename Sig::Params>>(
                detail::argAt(args, I))...);
        });
    }
    mutable F fn;
};

template <class T, class R, class... A>
struct Function::MethodImpl : detail::FunctionImpl {
    T* raw = nullptr;
    std::shared_ptr<T> strong;
    std::weak_ptr<T> weak;
    bool isWeak = false;
    R (T::*method)(A...) = nullptr;

    bool alive() const override { return !isWeak || !weak.expired(); }
    std::shared_ptr<const detail::FunctionImpl> weakCopy() const override {
        if (isWeak || !strong) return nullptr;
        auto copy = std::make_shared<MethodImpl>(*this);
        copy->weak = strong;
        copy->strong.reset();
        copy->raw = nullptr;
        copy->isWeak = true;
        return copy;
    }
    Value invoke(std::span<const Value> args) const override {
        if (isWeak) {
            auto locked = weak.lock();
            if (!locked) return Value();
            return invokeOn(locked.get(), args, std::index_sequence_for<A...>());
        }
        return invokeOn(raw, args, std::index_sequence_for<A...>());
    }
    template <std::size_t... I>
    Value invokeOn(T* target, std::span<const Value> args, std::index_sequence<I...>) const {
        return detail::resultOf<R>([&]() -> decltype(auto) {
            return std::invoke(method, target, detail::fromValue<A>(detail::argAt(args, I))...);
        });
    }
};

template <class M>
void Function::setMethodKey(detail::FunctionImpl& impl, const void* object, M method) {
    static_assert(sizeof(M) <= sizeof(impl.methodBytes));
    impl.object = object;
    std::memcpy(impl.methodBytes.data(), &method, sizeof(M));
    impl.methodType = &typeid(M);
}

template <class F>
Function Function::of(F&& f) {
    return Function(std::make_shared<LambdaImpl<std::decay_t<F>>>(std::forward<F>(f)));
}

template <class T, class R, class... A>
Function Function::bind(T* object, R (T::*method)(A...)) {
    if (!object) throw TypeError::nullReference();
    auto impl = std::make_shared<MethodImpl<T, R, A...>>();
    impl->raw = object;
    impl->method = method;
    impl->length = sizeof...(A);
    setMethodKey(*impl, object, method);
    return Function(std::move(impl));
}

template <class T, class R, class... A>
Function Function::bind(const std::shared_ptr<T>& object, R (T::*method)(A...)) {
    if (!object) throw TypeError::nullReference();
    auto impl = std::make_shared<MethodImpl<T, R, A...>>();
    impl->raw = object.get();
    impl->strong = object;
    impl->method = method;
    impl->length = sizeof...(A);
    setMethodKey(*impl, object.get(), method);
    return Function(std::move(impl));
}

template <class T, class R, class... A>
Function Function::bindWeak(const std::shared_ptr<T>& object, R (T::*method)(A...)) {
    if (!object) throw TypeError::nullReference();
    auto impl = std::make_shared<MethodImpl<T, R, A...>>();
    impl->weak = object;
    impl->isWeak = true;
    impl->method = method;
    impl->length = sizeof...(A);
    setMethodKey(*impl, object.get(), method);
    return Function(std::move(impl));
}

template <class... A>
Value Function::operator()(A&&... args) const {
    const Value values[] = {Value(std::forward<A>(args))..., Value()};
    return call(std::span<const Value>(values, sizeof...(A)));
}

}  // namespace velmora::native
