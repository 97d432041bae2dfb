/*
 * Checks the dynamic value type: its conversions to text, number and boolean, the kind it gives to
 * a number, and its strict equality. Arrays and objects are held by reference, so copies of a
 * value share them, and an array can even contain itself. The tests therefore also cover joining
 * such an array to text without endless recursion. Two small object types supply a class name and
 * a text of their own to convert from.
 */
#include "velmora/native/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "velmora/native/Function.h"

namespace {

// The default object text uses the part of the class name after "::", so this one converts to
// "[object Thing]".
struct Thing : velmora::native::Object {
    std::string qualifiedClassName() const override { return "velmora.test::Thing"; }
};

// Shows that an object becomes a number by way of its text: " 42 " is read as 42, with the blanks
// ignored.
struct Count : velmora::native::Object {
    std::string toString() const override { return " 42 "; }
};

bool sameValue(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST(ValueTest, ConvertsToTextNumberAndBooleanAsTheHost) {
    constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        velmora::native::Value value;
        const char* text;
        double number;
        bool boolean;
    };
    // A null character pointer and an empty NullableString both become null, which is not the same
    // as the empty text: they convert to "null" and "". Text is true when it is not empty, so "0"
    // and "false" are true. An array is true even when empty, and its number comes from its joined
    // text: {5} gives "5" and then 5. Null elements join as nothing, hence "1,,x,2,3.5".
    const Case cases[] = {
        {velmora::native::Value(), "null", 0, false},
        {velmora::native::Value(static_cast<const char*>(nullptr)), "null", 0, false},
        {velmora::native::Value(velmora::native::NullableString()), "null", 0, false},
        {true, "true", 1, true},
        {false, "false", 0, false},
        {-5, "-5", -5, true},
        {0, "0", 0, false},
        {4294967295u, "4294967295", 4294967295.0, true},
        {0.5, "0.5", 0.5, true},
        {-0.0, "0", -0.0, false},
        {QUIET_NAN, "NaN", QUIET_NAN, false},
        {1e21, "1e+21", 1e21, true},
        {"", "", 0, false},
        {" 12 ", " 12 ", 12, true},
        {"0", "0", 0, true},
        {"false", "false", QUIET_NAN, true},
        {std::make_shared<Thing>(), "[object Thing]", QUIET_NAN, true},
        {std::make_shared<Count>(), " 42 ", 42, true},
        {velmora::native::Function::of([] {}), "function Function() {}", QUIET_NAN, true},
        {velmora::native::Value::array(), "", 0, true},
        {velmora::native::Value::array({5}), "5", 5, true},
        {velmora::native::Value::array({1, nullptr, "x", velmora::native::Value::array({2, 3.5})}),
         "1,,x,2,3.5", QUIET_NAN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.toString(), c.text);
        EXPECT_PRED2(sameValue, c.value.toNumber(), c.number);
        EXPECT_EQ(c.value.toBoolean(), c.boolean);
    }
}

TEST(ValueTest, NumbersKeepTheirKind) {
    EXPECT_EQ(velmora::native::Value(3).kind(), velmora::native::Value::Kind::Int);
    EXPECT_EQ(velmora::native::Value(3u).kind(), velmora::native::Value::Kind::Uint);
    EXPECT_EQ(velmora::native::Value(3.0).kind(), velmora::native::Value::Kind::Number);
    // Wider integers do not fit int or uint; they become Numbers.
    EXPECT_EQ(velmora::native::Value(std::int64_t{1} << 40).kind(),
              velmora::native::Value::Kind::Number);
    EXPECT_EQ(velmora::native::Value(std::int64_t{1} << 40).toString(), "1099511627776");
    // 4294967297 is 2^32 + 1, so it wraps to 1.
    EXPECT_EQ(velmora::native::Value(4294967297.0).toUint(), 1u);
    EXPECT_EQ(velmora::native::Value("-0x10").toInt(), 0);  // NaN converts to 0
}

TEST(ValueTest, ArraysAreSharedByReference) {
    auto a = velmora::native::Value::array({1, 2});
    auto copy = a;
    // The push goes through the copy, and the original shows it on the next line.
    copy.asArray()->push_back("three");
    EXPECT_EQ(a.toString(), "1,2,three");
    EXPECT_TRUE(a.strictEquals(copy));
    // Equal elements are not enough; a separately made array is another object.
    EXPECT_FALSE(a.strictEquals(velmora::native::Value::array({1, 2, "three"})));
}

TEST(ValueTest, AnArrayInsideItselfJoinsAsEmptyText) {
    auto a = velmora::native::Value::array({1});
    // The array now holds itself. Joining writes 1 and the comma, then meets the array it is
    // already joining and puts nothing there.
    a.asArray()->push_back(a);
    EXPECT_EQ(a.toString(), "1,");
    // Two references to itself per level would double the work at each level
    // without the check.
    auto b = velmora::native::Value::array();
    b.asArray()->assign({b, b});
    EXPECT_EQ(b.toString(), ",");
    // The same array twice side by side is no cycle.
    auto inner = velmora::native::Value::array({7});
    // A check that remembered the arrays already met, not just those still being joined, would
    // drop the second 7.
    EXPECT_EQ(velmora::native::Value::array({inner, inner}).toString(), "7,7");
    a.asArray()->clear();  // break the cycles so that nothing leaks
    b.asArray()->clear();
}

TEST(ValueTest, StrictEqualsComparesNumbersByValueAndObjectsByIdentity) {
    auto thing = std::make_shared<Thing>();
    auto f = velmora::native::Function::of([] {});
    struct Case {
        velmora::native::Value a;
        velmora::native::Value b;
        bool equal;
    };
    // Int, uint and Number compare by numeric value, so 1 equals 1.0, and NaN differs from itself.
    // There is no conversion across other types: "1" is not 1, and true is not 1.
    const Case cases[] = {
        {1, 1.0, true},
        {1u, 1, true},
        {0.0, -0.0, true},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), false},
        {"1", 1, false},
        {true, 1, false},
        {nullptr, nullptr, true},
        {nullptr, "", false},
        {nullptr, 0, false},
        {"a", "a", true},
        {thing, thing, true},
        {thing, std::make_shared<Thing>(), false},
        {f, f, true},
        {f, velmora::native::Function::of([] {}), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].a.strictEquals(cases[i].b), cases[i].equal);
        // The same pair the other way round, since equality must not depend on which side is
        // asked.
        EXPECT_EQ(cases[i].b.strictEquals(cases[i].a), cases[i].equal);
    }
}

}  // namespace
