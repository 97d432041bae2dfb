/*
 * Checks that formatString replaces numbered placeholders with the texts of its arguments, one
 * pass per argument in index order, each pass working on the result of the one before. Separate
 * tests cover a function given as an argument, which is written as text, and a null format, which
 * comes back as null when there are no arguments but raises TypeError when there are.
 */
#include "velmora/utils/formatString.h"

#include <gtest/gtest.h>

#include "velmora/native/Function.h"

namespace {

using velmora::utils::formatString;

// Its expected text is "[object Thing]", so the part of the class name up to "::" must be left
// out.
struct Thing : velmora::native::Object {
    std::string qualifiedClassName() const override { return "velmora.test::Thing"; }
};

TEST(FormatStringTest, ReplacesPlaceholdersPassByPass) {
    struct Case {
        const char* name;
        velmora::native::NullableString result;
        velmora::native::NullableString expected;
    };
    // The results are computed while this table is built, so an exception in any case ends the
    // test before the loop. Pass order decides several cases: "{1}{0}" with "{1}" and "b" becomes
    // "{1}{1}" after pass 0 and "bb" after pass 1, whereas a "{0}" brought in by pass 1 stays
    // because pass 0 is over.
    const Case cases[] = {
        {"every occurrence", formatString("{0} and {0}", "x"), "x and x"},
        {"index without argument stays", formatString("{0}{1}", "a"), "a{1}"},
        {"no sign, blanks or leading zeros", formatString("{01} { 0} {0 } {+0} {-0} {0", "x"),
         "{01} { 0} {0 } {+0} {-0} {0"},
        {"no placeholders", formatString("plain", 1, 2), "plain"},
        {"empty format", formatString("", 1), ""},
        {"no arguments", formatString("{0}"), "{0}"},
        {"a later pass replaces what an earlier one brought", formatString("{0}", "{1}", 7), "7"},
        {"twice brought in", formatString("{1}{0}", "{1}", "b"), "bb"},
        {"an earlier pass does not run again", formatString("{1}", "x", "{0}"), "{0}"},
        {"{1} does not match {10}", formatString("{10}{1}", 0, "b", 2, 3, 4, 5, 6, 7, 8, 9, "k"),
         "kb"},
        {"dollar signs are literal", formatString("<{0}>", "$&$1$$`$'"), "<$&$1$$`$'>"},
        {"host texts", formatString("{0}|{1}|{2}|{3}|{4}", nullptr, true, 0.1 + 0.2, 1e21, -0.0),
         "null|true|0.30000000000000004|1e+21|0"},
        {"array", formatString("{0}", velmora::native::Value::array({1, nullptr, 2})), "1,,2"},
        {"object", formatString("[{0}]", std::make_shared<Thing>()), "[[object Thing]]"},
        {"touch",
         formatString("Touch {0}: globalX={1}, globalY={2}, phase={3}", 5, 10.5, -3, "began"),
         "Touch 5: globalX=10.5, globalY=-3, phase=began"},
        {"any bytes", formatString(std::string("a\0{0}", 5), "\xff"), std::string("a\0\xff", 3)},
        {"null format without arguments", formatString(std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(FormatStringTest, AFunctionArgumentIsWrittenAsTextNotCalled) {
    // The lambda sets this flag through a reference, so it stays false only if formatting never
    // calls the function.
    bool called = false;
    auto f = velmora::native::Function::of([&] {
        called = true;
        return "called";
    });
    EXPECT_EQ(formatString("{0}", f), "function Function() {}");
    EXPECT_FALSE(called);
}

TEST(FormatStringTest, ANullFormatWithArgumentsIsANullReference) {
    try {
        formatString(std::nullopt, "x");
        FAIL() << "no error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }
}

}  // namespace
