/*
 * Checks that appendFixed adds a number with a given count of decimals to the end of a string,
 * rounding on the exact stored value, and that NaN comes out as a word.
 */
#include "velmora/utils/appendFixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using velmora::utils::appendFixed;

TEST(AppendFixedTest, RoundsHalvesAwayFromZeroOnTheExactBinaryValue) {
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    // Negative zero loses its sign, while -0.01 rounded to one digit keeps it and gives "-0.0".
    const Case cases[] = {
        {2.5, 0, "3"},       {-2.5, 0, "-3"},    {0.125, 2, "0.13"},  // exact halves
        {2.675, 2, "2.67"},   // stored as 2.67499999..., below the half
        {99.96, 1, "100.0"},  // the carry runs through every digit
        {-0.0, 1, "0.0"},    {-0.01, 1, "-0.0"}, {0.03125, 4, "0.0313"}, {12345.678, 0, "12346"},
    };
    for (const Case& c : cases) {
        // The prefix shows that earlier text is kept: 2.5 with 0 digits must leave "x=3".
        std::string text = "x=";
        appendFixed(text, c.value, c.digits);
        EXPECT_EQ(text, std::string("x=") + c.expected) << c.value << " with " << c.digits;
    }
}

TEST(AppendFixedTest, KeepsTheOrdinaryFormOutsideTheFixedRange) {
    std::string text;
    appendFixed(text, std::nan(""), 1);
    EXPECT_EQ(text, "NaN");
}

}  // namespace
