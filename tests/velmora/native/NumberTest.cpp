/*
 * Checks the conversions between doubles, 32-bit integers and text, and the measuring of white
 * space in front of a text. Most tests walk a table of inputs and expected results and put the
 * input in the trace, so that a failure names its row. Results that may be NaN or negative zero go
 * through sameValue, because plain equality cannot judge them. One test joins both directions: the
 * text written for a number must read back as that number.
 */
#include "velmora/native/Number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

// Equal as the same value: NaN matches NaN, and -0 differs from 0.
bool sameValue(double a, double b) {
    // NaN is unequal to itself under ==, so it is settled before the comparison below.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Since 0 == -0 holds, the sign bits are compared too.
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST(NumberTest, ToInt32AndToUint32WrapModulo2To32) {
    struct Case {
        double in;
        std::int32_t asInt;
        std::uint32_t asUint;
    };
    // The fraction is cut toward zero before the wrap: -1.5 becomes -1, and as unsigned 2^32 - 1 =
    // 4294967295. In the other direction -2147483649 + 2^32 = 2147483647. The lowest int is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit an int. NaN and the
    // infinities give 0.
    const Case cases[] = {
        {QUIET_NAN, 0, 0},
        {INF, 0, 0},
        {-INF, 0, 0},
        {-0.0, 0, 0},
        {3.9, 3, 3},
        {-1.5, -1, 4294967295u},
        {2147483648.0, -2147483647 - 1, 2147483648u},
        {-2147483649.0, 2147483647, 2147483647u},
        {4294967295.9, -1, 4294967295u},
        {4294967296.0, 0, 0},
        {4294967297.0, 1, 1},
        {1e21, -559939584, 3735027712u},  // 10^21 = 2^21 * 5^21, 5^21 mod 2^11 = 1781
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(velmora::native::toInt32(c.in), c.asInt);
        EXPECT_EQ(velmora::native::toUint32(c.in), c.asUint);
    }
}

TEST(NumberTest, NumberToStringWritesTheHostForm) {
    struct Case {
        double in;
        const char* text;
    };
    // The rows sit on both sides of the switch to exponent form: 1e20 is written out while 1e21 is
    // not, and 1e-6 is written out while 1e-7 is not. Negative zero loses its sign. The sum 0.1 +
    // 0.2 needs its 17 digits to differ from 0.3.
    const Case cases[] = {
        {QUIET_NAN, "NaN"},
        {INF, "Infinity"},
        {-INF, "-Infinity"},
        {0.0, "0"},
        {-0.0, "0"},
        {123.0, "123"},
        {-0.5, "-0.5"},
        {123.456, "123.456"},
        {2147483648.0, "2147483648"},
        {4294967296.0, "4294967296"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000"},
        {1.2345678901234568e20, "123456789012345680000"},
        {1e21, "1e+21"},
        {-1e21, "-1e+21"},
        {1.5e300, "1.5e+300"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e-6, "0.000001"},
        {-1.5e-6, "-0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(velmora::native::numberToString(c.in), c.text);
    }
}

TEST(NumberTest, StringToNumberFollowsTheHostGrammar) {
    struct Case {
        const char* text;
        double value;
    };
    // Some texts are split into adjacent literals because a hexadecimal escape takes as many hex
    // digits as follow it: "\xA0" directly before 12 would swallow both digits. Near zero, the
    // smallest double is about 4.94e-324 and half of it about 2.47e-324, so 2e-324 rounds down to
    // 0 and 3e-324 rounds up to 5e-324.
    const Case cases[] = {
        // Empty and blank texts are 0.
        {"", 0},
        {"   ", 0},
        {"\xE2\x80\xA8", 0},
        // White space at both ends, ASCII and wide.
        {" 12 ", 12},
        {"\t\n\v\f\r12\r\n", 12},
        {"\xC2\xA0"
         "12"
         "\xE3\x80\x80",
         12},
        {"\xEF\xBB\xBF"
         "7"
         "\xE2\x80\x8A",
         7},
        {"\xE1\xA0\x8E"
         "1",
         QUIET_NAN},  // U+180E is no white space
        {"1 2", QUIET_NAN},
        // Decimal forms and signs.
        {"+4", 4},
        {"-4", -4},
        {"-0", -0.0},
        {"00012", 12},
        {".5", 0.5},
        {"5.", 5},
        {"-.5e1", -5},
        {"1.5E+2", 150},
        {"25e-1", 2.5},
        {".", QUIET_NAN},
        {"+", QUIET_NAN},
        {"+-4", QUIET_NAN},
        {"- 4", QUIET_NAN},
        {"1e", QUIET_NAN},
        {"1e+", QUIET_NAN},
        {"e5", QUIET_NAN},
        {".e1", QUIET_NAN},
        {"12abc", QUIET_NAN},
        {"1,5", QUIET_NAN},
        {"0b11", QUIET_NAN},
        // Correct rounding: 2^53 + 1 lies halfway, ties go to the even 2^53.
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992.0},
        // Out of range in either direction.
        {"1e400", INF},
        {"-1e400", -INF},
        {"1e99999999999999999999", INF},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.00001e-330", 0.0},
        {"2e-324", 0.0},
        {"3e-324", 5e-324},
        {"0e99999999999999999999", 0.0},
        // Infinity, case-sensitive, with a sign.
        {"Infinity", INF},
        {"+Infinity", INF},
        {"-Infinity", -INF},
        {" Infinity ", INF},
        {"infinity", QUIET_NAN},
        {"INFINITY", QUIET_NAN},
        {"inf", QUIET_NAN},
        {"NaN", QUIET_NAN},
        {"Infinityx", QUIET_NAN},
        // Hexadecimal, without a sign.
        {"0x1A", 26},
        {"0X1a", 26},
        {" 0xff ", 255},
        {"0x100000000", 4294967296.0},
        {"0x1FFFFFFFFFFFFFF", 144115188075855872.0},  // 2^57 - 1 rounds to 2^57
        {"0x", QUIET_NAN},
        {"0x1G", QUIET_NAN},
        {"0x1.8", QUIET_NAN},
        {"-0x1A", QUIET_NAN},
        {"+0x1A", QUIET_NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // sameValue is needed here: many rows expect NaN, and "-0" must keep its sign.
        EXPECT_PRED2(sameValue, velmora::native::stringToNumber(c.text), c.value);
    }
    // A hexadecimal text beyond the double range is Infinity.
    EXPECT_EQ(velmora::native::stringToNumber("0x" + std::string(300, 'f')), INF);
    // Texts may carry NUL bytes, which no number holds.
    EXPECT_PRED2(sameValue, velmora::native::stringToNumber(std::string_view("1\0", 2)), QUIET_NAN);
}

TEST(NumberTest, TextOfANumberReadsBackAsTheSameNumber) {
    // Besides everyday fractions, these include the smallest subnormal, the smallest normal and
    // the largest finite double, where a lost digit or a wrong rounding would change the number.
    const double values[] = {0.1 + 0.2,
                             1.2345678901234568e20,
                             1e21,
                             1e-7,
                             5e-324,
                             2.2250738585072014e-308,
                             1.7976931348623157e308,
                             -123.456,
                             1.0 / 3.0};
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_PRED2(sameValue, velmora::native::stringToNumber(velmora::native::numberToString(v)),
                     v);
    }
}

TEST(NumberTest, ToHexStringIsLowerCase) {
    EXPECT_EQ(velmora::native::toHexString(0), "0");
    EXPECT_EQ(velmora::native::toHexString(255), "ff");
    // The top bit is set, so a signed 32-bit reading would make this number negative.
    EXPECT_EQ(velmora::native::toHexString(0xDEADBEEF), "deadbeef");
}

TEST(NumberTest, HostWhiteSpaceLengthCountsTheLeadingCharacterBytes) {
    struct Case {
        const char* text;
        std::size_t length;
    };
    // The result is the byte length of one white-space character at the very front, or 0 if there
    // is none. A blank further on does not count, as "x " shows.
    const Case cases[] = {
        {"", 0},
        {"x ", 0},
        {" x", 1},
        {"\vx", 1},
        {"\xC2\xA0x", 2},
        {"\xE1\x9A\x80", 3},
        {"\xE2\x80\x8A", 3},
        {"\xE2\x80\x8B", 0},  // zero-width space is no white space
        {"\xE2\x81\x9F", 3},
        {"\xEF\xBB\xBF", 3},
        {"\xE2\x80", 0},  // a cut sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(velmora::native::hostWhiteSpaceLength(c.text), c.length);
    }
}

}  // namespace
