// A dynamic value of the host: null, Boolean, int, uint, Number, String,
// object, function or array, with the host's conversions to text and number.
// Arrays have reference semantics: copies of a Value share one array.
//
//   native::Value v = 3.5;            v.toString() == "3.5"
//   native::Value n;                  n.isNull() && n.toString() == "null"
//   auto a = native::Value::array({1, "x"});   a.toString() == "1,x"
//   auto obj = v.as<Quad>();          // shared_ptr<Quad> or null
//
// Functions (native/Function.h) convert to Values; a header that only passes
// Values around needs nothing else.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "velmora/native/NullableString.h"
#include "velmora/native/Number.h"
#include "velmora/native/Object.h"

namespace velmora::native {

class Function;
namespace detail {
struct FunctionImpl;
}  // namespace detail

// GCC's -Wshadow takes the scoped enumerator Kind::Number for a second
// native::Number, which it cannot hide: off for this class, so that a program
// compiled with the warning stays clean.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
class Value {
public:
    using Array = std::vector<Value>;
    using ArrayRef = std::shared_ptr<Array>;
    enum class Kind { Null, Boolean, Int, Uint, Number, String, Object, Function, Array };

    Value() = default;
    Value(std::nullptr_t) {}  // NOLINT
    template <class T>
    requires std::is_arithmetic_v<T> Value(
        T v) {  // NOLINT: numbers convert implicitly, as in the host
        if constexpr (std::is_same_v<T, bool>) {
            mData = v;
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= 4) {
            mData = static_cast<std::int32_t>(v);
        } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && sizeof(T) <= 4) {
            mData = static_cast<std::uint32_t>(v);
        } else {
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
    Value(const Function& f);  // NOLINT: a null function gives null
    Value(ArrayRef a) {        // NOLINT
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
    std::int32_t toInt() const { return toInt32(toNumber()); }
    std::uint32_t toUint() const { return toUint32(toNumber()); }
    std::string toString() const;
    // Null stays null; anything else becomes its text.
    NullableString toNullableString() const;

    const std::string* asString() const { return std::get_if<std::string>(&mData); }
    std::shared_ptr<Object> asObject() const;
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
    // A function is kept as its shared body, so that this header needs no
    // more of Function than its name.
    std::variant<std::monostate, bool, std::int32_t, std::uint32_t, double, std::string,
                 std::shared_ptr<Object>, std::shared_ptr<const detail::FunctionImpl>, ArrayRef>
        mData;
};
#pragma GCC diagnostic pop

}  // namespace velmora::native
