/*
 * Converts and compares dynamic values by switching on kind(), which is the variant's index cast
 * to Kind, so the enumerators and the variant's alternatives must keep the same order. Text comes
 * from toStringGuarded, which carries the list of arrays being joined. Numbers come from toNumber,
 * which sends objects and arrays through their text first. The typed accessors answer null for a
 * value of another kind instead of throwing.
 */
#include "velmora/native/Value.h"

#include <algorithm>
#include <cmath>

#include "velmora/native/Function.h"

namespace velmora::native {

namespace {
// Arrays nested deeper than this print as empty, which bounds the stack that
// a join needs.
constexpr std::size_t MAX_JOIN_DEPTH = 64;
}  // namespace

Value::Value(const Function& f) {
    if (f) mData = f.mImpl;
}

Value Value::array(std::initializer_list<Value> items) {
    return Value(std::make_shared<Array>(items));
}

bool Value::toBoolean() const {
    switch (kind()) {
        case Kind::Null:
            return false;
        case Kind::Boolean:
            return std::get<bool>(mData);
        case Kind::Int:
            return std::get<std::int32_t>(mData) != 0;
        case Kind::Uint:
            return std::get<std::uint32_t>(mData) != 0;
        case Kind::Number: {
            double d = std::get<double>(mData);
            // NaN needs its own test because it compares unequal to 0; -0 is caught by the
            // comparison.
            return !(d == 0 || std::isnan(d));
        }
        case Kind::String:
            // Only empty text is false: "0" and "false" are both true.
            return !std::get<std::string>(mData).empty();
        default:
            return true;
    }
}

double Value::toNumber() const {
    switch (kind()) {
        case Kind::Null:
            // Null is 0 here although its text "null" would parse as NaN.
            return 0;
        case Kind::Boolean:
            return std::get<bool>(mData) ? 1 : 0;
        case Kind::Int:
            return std::get<std::int32_t>(mData);
        case Kind::Uint:
            return std::get<std::uint32_t>(mData);
        case Kind::Number:
            return std::get<double>(mData);
        case Kind::String:
            return stringToNumber(std::get<std::string>(mData));
        // The host reads an object's number from its text.
        case Kind::Object:
        case Kind::Array:
            // An empty array prints as "" and so gives 0, {5} gives 5, and {1, 2} gives NaN
            // because "1,2" is not a number.
            return stringToNumber(toString());
        default:
            return std::nan("");
    }
}

std::string Value::toString() const {
    std::vector<const Array*> joining;
    return toStringGuarded(joining);
}

std::string Value::toStringGuarded(std::vector<const Array*>& joining) const {
    switch (kind()) {
        case Kind::Null:
            return "null";
        case Kind::Boolean:
            return std::get<bool>(mData) ? "true" : "false";
        case Kind::Int:
            return std::to_string(std::get<std::int32_t>(mData));
        case Kind::Uint:
            return std::to_string(std::get<std::uint32_t>(mData));
        case Kind::Number:
            return numberToString(std::get<double>(mData));
        case Kind::String:
            return std::get<std::string>(mData);
        case Kind::Object:
            return std::get<std::shared_ptr<Object>>(mData)->toString();
        case Kind::Function:
            return "function Function() {}";
        case Kind::Array: {
            const Array* array = std::get<ArrayRef>(mData).get();
            // The list holds just the arrays enclosing this one. An array that contains itself
            // after a 1 prints as "1,", and with 64 arrays already open the 65th prints as empty
            // text.
            if (joining.size() >= MAX_JOIN_DEPTH ||
                std::find(joining.begin(), joining.end(), array) != joining.end())
                return "";
            // The host joins with commas and writes null elements as empty text.
            joining.push_back(array);
            std::string out;
            for (std::size_t i = 0; i < array->size(); ++i) {
                if (i) out += ',';
                // The separator is written even for a null element, so {null, 1, null} gives
                // ",1,".
                if (!(*array)[i].isNull()) out += (*array)[i].toStringGuarded(joining);
            }
            // Taken off again so that only nesting is cut short: the same array {1} held twice
            // side by side still prints as "1,1".
            joining.pop_back();
            return out;
        }
    }
    return "";
}

NullableString Value::toNullableString() const {
    if (isNull()) return std::nullopt;
    return toString();
}

std::shared_ptr<Object> Value::asObject() const {
    auto p = std::get_if<std::shared_ptr<Object>>(&mData);
    return p ? *p : nullptr;
}

Function Value::asFunction() const {
    auto p = std::get_if<std::shared_ptr<const detail::FunctionImpl>>(&mData);
    return p ? Function(*p) : Function();
}

Value::ArrayRef Value::asArray() const {
    auto p = std::get_if<ArrayRef>(&mData);
    return p ? *p : nullptr;
}

bool Value::strictEquals(const Value& other) const {
    // Must come before the kind check, so that int 1 equals Number 1.0. A double holds every int
    // and uint exactly, so int -1 and uint 4294967295 stay different; NaN equals nothing, itself
    // included.
    if (isNumeric() && other.isNumeric()) return toNumber() == other.toNumber();
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::Null:
            return true;
        case Kind::Boolean:
            return std::get<bool>(mData) == std::get<bool>(other.mData);
        case Kind::String:
            return std::get<std::string>(mData) == std::get<std::string>(other.mData);
        case Kind::Object:
            return std::get<std::shared_ptr<Object>>(mData) ==
                   std::get<std::shared_ptr<Object>>(other.mData);
        case Kind::Function:
            return asFunction() == other.asFunction();
        case Kind::Array:
            return std::get<ArrayRef>(mData) == std::get<ArrayRef>(other.mData);
        // Numeric kinds were settled above.
        default:
            return false;
    }
}

}  // namespace velmora::native
