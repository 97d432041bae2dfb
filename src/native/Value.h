// A dynamic value of the host: null, Boolean, int, uint, Number, String,
// object, function or array, with the host's conversions to text and number.
// Arrays have reference semantics: copies of a Value share one array.
//
//   native::Value v = 3.5;            v.toString() == "3.5"
//   native::Value n;                  n.isNull() && n.toString() == "null"
//   auto a = native::Value::array({1, "x"});   a.toString() == "1,x"
//   auto obj = v.as<Quad>();          // shared_ptr<Quad> or null
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "native/Function.h"
#include "native/Number.h"
#include "native/Object.h"
#include "native/TypeError.h"

namespace native {

// A string parameter where the host gives null a meaning.
using NullableString = std::optional<std::string>;

// A null pointer, empty optional or null function passed to a constructor leaves the first
// alternative in place. Null therefore has a single form, and isNull needs to look at the kind
// alone.
class Value {
public:
    using Array = std::vector<Value>;
    using ArrayRef = std::shared_ptr<Array>;
    // The order must match the alternatives of mData, because kind() casts the variant's index
    // straight to this enum.
    enum class Kind { Null, Boolean, Int, Uint, Number, String, Object, Function, Array };

    Value() = default;
    Value(std::nullptr_t) {}  // NOLINT
    template <class T>
    requires std::is_arithmetic_v<T> Value(
        T v) {  // NOLINT: numbers convert implicitly, as in the host
        // bool is tested first because it also counts as an unsigned integral type and would
        // otherwise be stored as a Uint.
        if constexpr (std::is_same_v<T, bool>) {
            mData = v;
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= 4) {
            mData = static_cast<std::int32_t>(v);
        } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && sizeof(T) <= 4) {
            mData = static_cast<std::uint32_t>(v);
        } else {
            // Integers wider than 32 bits end up here too, so a 64-bit value beyond 2^53 can lose
            // its low digits.
            mData = static_cast<double>(v);
        }
    }
    Value(const char* s) {  // NOLINT: a null pointer gives null
        if (s) mData = std::string(s);
    }
    Value(std::string s) : mData(std::move(s)) {}         // NOLINT
    Value(std::string_view s) : mData(std::string(s)) {}  // NOLINT
    Value(const NullableString& s) {                      // NOLINT
        if (s) mData = *s;
    }
    template <class T>
    requires std::derived_from<T, Object> Value(std::shared_ptr<T> object) {  // NOLINT
        if (object) mData = std::shared_ptr<Object>(std::move(object));
    }
    Value(Function f) {  // NOLINT
        if (f) mData = std::move(f);
    }
    Value(ArrayRef a) {  // NOLINT
        if (a) mData = std::move(a);
    }
    static Value array(std::initializer_list<Value> items = {});

    Kind kind() const { return static_cast<Kind>(mData.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumeric() const {
        return kind() == Kind::Int || kind() == Kind::Uint || kind() == Kind::Number;
    }

    // The host's conversions.
    bool toBoolean() const;
    double toNumber() const;
    // Values outside the range wrap modulo 2^32 instead of saturating: 4294967297.0 gives 1.
    std::int32_t toInt() const { return toInt32(toNumber()); }
    std::uint32_t toUint() const { return toUint32(toNumber()); }
    std::string toString() const;
    // Null stays null; anything else becomes its text.
    NullableString toNullableString() const;

    // Points into this value, so it is valid until the value is changed or destroyed; null for any
    // other kind.
    const std::string* asString() const { return std::get_if<std::string>(&mData); }
    std::shared_ptr<Object> asObject() const;
    // Null both for a value that holds no object and for an object of another type; a caller that
    // must tell them apart checks the kind first.
    template <class T>
    std::shared_ptr<T> as() const {
        return std::dynamic_pointer_cast<T>(asObject());
    }
    Function asFunction() const;
    ArrayRef asArray() const;

    // The host's strict equality (===): numbers by value, objects, arrays and
    // functions by identity.
    bool strictEquals(const Value& other) const;

private:
    // Arrays being joined on the way down, so that an array inside itself
    // prints as empty text instead of recursing.
    std::string toStringGuarded(std::vector<const Array*>& joining) const;
    // Adding or moving an alternative requires the same change in Kind.
    std::variant<std::monostate, bool, std::int32_t, std::uint32_t, double, std::string,
                 std::shared_ptr<Object>, Function, ArrayRef>
        mData;
};

namespace detail {

// What fromValue gives for a parameter of type P: a Value is passed on as it
// is, anything else is converted into a new object (never a reference to a
// temporary), which lives until the call returns.
template <class P>
using ParamOf = std::conditional_t<std::is_same_v<std::remove_cvref_t<P>, Value>, const Value&,
                                   std::remove_cvref_t<P>>;

// Converts an argument to a typed parameter as the host coerces it.
template <class P>
ParamOf<P> fromValue(const Value& v) {
    using T = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v.toBoolean();
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        // The value passes through 32 bits first, so a 64-bit parameter still receives a 32-bit
        // result and a narrower one is cut down further.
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
        // Must come before the pointer branch: ArrayRef is a shared_ptr as well, but its vector
        // does not derive from Object.
        return v.asArray();
    } else if constexpr (requires { typename T::element_type; }) {
        using E = typename T::element_type;
        // Null is a legal argument for an object parameter and reaches the body as a null pointer;
        // an object of the wrong type raises error 1034 instead.
        if (v.isNull()) return nullptr;
        auto object = v.as<E>();
        if (!object) throw TypeError("Error #1034: Type Coercion failed.", 1034);
        return object;
    } else {
        // The condition depends on T, so it fails just when a function with such a parameter is
        // instantiated, not whenever the header is read.
        static_assert(sizeof(T) == 0, "unsupported parameter type for a Function");
    }
}

// Wraps a call's result in a Value. A void call needs its own branch, since there is nothing to
// convert, and yields null.
template <class R, class Call>
Value resultOf(Call&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        return Value();
    } else {
        return Value(call());
    }
}

// Takes the result and parameter types from a call operator's member pointer. A generic lambda or
// an overloaded call operator has no single such pointer and cannot be used.
template <class S>
struct Signature;
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Params = std::tuple<A...>;
};
// Ordinary lambdas have a const call operator and match here; mutable ones match the form above.
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

inline const Value& argAt(std::span<const Value> args, std::size_t i) {
    // Static, so the returned reference stays valid after the call. It is what lets a missing
    // argument arrive as null.
    static const Value null;
    return i < args.size() ? args[i] : null;
}

}  // namespace detail

// Holds a function object and converts the raw arguments to its parameter types. For a lambda
// taking (int, const std::string&) that is called with just 3, the int is 3 and the string is the
// text of null, "null".
template <class F>
struct Function::LambdaImpl : Function::Impl {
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
            // The pack runs over the declared parameters, not the arguments passed, so surplus
            // arguments are not looked at. C++ leaves the order of the conversions open.
            return fn(detail::fromValue<std::tuple_element_t<I, typename Sig::Params>>(
                detail::argAt(args, I))...);
        });
    }
    // Mutable because invoke is const while fn may have a non-const call operator. Copies of a
    // Function share this object, and so any state the lambda keeps.
    mutable F fn;
};

// A method binding in one of three forms: raw alone (not owned), raw with strong (owned), or weak
// with isWeak set and raw left null.
template <class T, class R, class... A>
struct Function::MethodImpl : Function::Impl {
    T* raw = nullptr;
    std::shared_ptr<T> strong;
    std::weak_ptr<T> weak;
    bool isWeak = false;
    R (T::*method)(A...) = nullptr;

    // A raw binding reports true even after its object is gone, because it has no means of
    // telling.
    bool alive() const override { return !isWeak || !weak.expired(); }
    std::shared_ptr<const Impl> weakCopy() const override {
        // Null means there is nothing to weaken: the binding is weak already, or has no shared
        // owner to observe.
        if (isWeak || !strong) return nullptr;
        // Copying the whole binding carries over its length and identity key, which keeps the weak
        // form equal to the original.
        auto copy = std::make_shared<MethodImpl>(*this);
        copy->weak = strong;
        copy->strong.reset();
        copy->raw = nullptr;
        copy->isWeak = true;
        return copy;
    }
    Value invoke(std::span<const Value> args) const override {
        if (isWeak) {
            // The lock owns the object for the whole call, so a method that drops the last other
            // reference does not destroy its own object midway.
            auto locked = weak.lock();
            if (!locked) return Value();
            return invokeOn(locked.get(), args, std::index_sequence_for<A...>());
        }
        // Used for owned and unowned bindings alike; in the owned form, raw is the address that
        // strong keeps alive.
        return invokeOn(raw, args, std::index_sequence_for<A...>());
    }
    template <std::size_t... I>
    Value invokeOn(T* target, std::span<const Value> args, std::index_sequence<I...>) const {
        return detail::resultOf<R>([&]() -> decltype(auto) {
            return std::invoke(method, target, detail::fromValue<A>(detail::argAt(args, I))...);
        });
    }
};

// Records what makes two separate bindings the same function. Listener removal depends on it,
// since callers usually bind again instead of keeping the first value.
template <class M>
void Function::setMethodKey(Impl& impl, const void* object, M method) {
    static_assert(sizeof(M) <= sizeof(impl.method));
    impl.object = object;
    // Method pointers of different classes have no common type, so their bytes are stored. The
    // array starts zeroed, which keeps the bytes after a shorter pointer equal.
    std::memcpy(impl.method.data(), &method, sizeof(M));
    impl.methodType = &typeid(M);
}

// Stores a decayed copy, or a moved one for a temporary. Each call makes a new identity, so a
// lambda that is to be removed later must be kept as a Function.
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

// The function shares ownership of the object. If the object in turn stores the function, the two
// keep each other alive.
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
    // raw stays null on purpose: invoke reaches the object through the lock alone.
    impl->weak = object;
    impl->isWeak = true;
    impl->method = method;
    impl->length = sizeof...(A);
    setMethodKey(*impl, object.get(), method);
    return Function(std::move(impl));
}

template <class... A>
Value Function::operator()(A&&... args) const {
    // The extra null at the end keeps the array from having zero length when there are no
    // arguments. The span leaves it out: two arguments make three elements but a span of two.
    const Value values[] = {Value(std::forward<A>(args))..., Value()};
    return call(std::span<const Value>(values, sizeof...(A)));
}

}  // namespace native
