/*
 * Checks hand-written matchers against the regular expressions they stand for, by giving each a
 * text and comparing the piece it returns. Single matchers yield one optional view, the option
 * search yields a byte position, and the list functions fill a vector supplied by the caller.
 * Results are turned into owned strings before comparison, so that a missing match and an empty
 * one stay distinct and failures print readably.
 */
#include "velmora/shaders/AssemblyPatterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::shaders::AssemblyPatterns;
using Strings = std::vector<std::string>;

// Must differ from every real match, the empty one included: trimming a text of blanks gives "",
// which is a match, not a missing one.
constexpr const char* NONE = "<none>";

std::string shown(const AssemblyPatterns::Match& match) {
    return match ? std::string(*match) : NONE;
}

// Copies each view into its own string. The views point into the text that was matched, so that
// text must still be alive here.
Strings strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// U+2028, a line terminator that "." does not match.
const std::string LS = "\xE2\x80\xA8";

TEST(AssemblyPatternsTest, SingleMatchPatterns) {
    using Matcher = AssemblyPatterns::Match (*)(std::string_view);
    struct Case {
        const char* pattern;
        Matcher matcher;
        std::string text;
        std::string match;
    };
    // Wraps the trim function so that its result converts to Match. The lambda captures nothing,
    // which lets it convert to the plain function pointer that the table holds.
    const auto trim = [](std::string_view t) -> AssemblyPatterns::Match {
        return AssemblyPatterns::trimOuterSpaces(t);
    };
    // The bracket pattern is greedy but stays within one line: in "a]b[c]d]e[f" it starts at the
    // first "[" and runs to the last "]", giving "[c]d]". When U+2028 lies before the closing
    // bracket, that start fails and the search moves on to "[d]". Upper and lower limits count
    // too: ".wzyxw" is cut after four letters, and "mo" is too short for a mnemonic.
    const Case cases[] = {
        {"trim", trim, " \t\v\f\r\n mov  op \n\r", "mov  op"},
        {"trim", trim, "      ", ""},
        {"trim", trim, "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // no-break space stays
        {"^\\w{3}", AssemblyPatterns::mnemonic, "m_4x", "m_4"},
        {"^\\w{3}", AssemblyPatterns::mnemonic, "mo", NONE},
        {"^\\w{3}", AssemblyPatterns::mnemonic, " mov", NONE},
        {"^\\w{3}", AssemblyPatterns::mnemonic, "mo-v", NONE},
        {"\\[.*\\]", AssemblyPatterns::bracketPart, "vc[va0.x]", "[va0.x]"},
        {"\\[.*\\]", AssemblyPatterns::bracketPart, "a]b[c]d]e[f", "[c]d]"},
        {"\\[.*\\]", AssemblyPatterns::bracketPart, "[a" + LS + "b]c[d]", "[d]"},
        {"\\[.*\\]", AssemblyPatterns::bracketPart, "[a]" + LS + "b]", "[a]"},
        {"\\[.*\\]", AssemblyPatterns::bracketPart, "[[", NONE},
        {"^\\b[A-Za-z]{1,2}", AssemblyPatterns::registerName, "vc0", "vc"},
        {"^\\b[A-Za-z]{1,2}", AssemblyPatterns::registerName, "Vab1", "Va"},
        {"^\\b[A-Za-z]{1,2}", AssemblyPatterns::registerName, "v1", "v"},
        {"^\\b[A-Za-z]{1,2}", AssemblyPatterns::registerName, "1v", NONE},
        {"\\d+", AssemblyPatterns::registerNumber, "p12.x3", "12"},
        {"\\d+", AssemblyPatterns::registerNumber, "p", NONE},
        {"(\\.[xyzw]{1,4})", AssemblyPatterns::maskOrSwizzle, "0.X.wzyxw", ".wzyx"},
        {"(\\.[xyzw]{1,4})", AssemblyPatterns::maskOrSwizzle, "0..y", ".y"},
        {"(\\.[xyzw]{1,4})", AssemblyPatterns::maskOrSwizzle, "0.XY", NONE},
        {"[A-Za-z]{1,2}", AssemblyPatterns::indexRegisterName, "[vt12.x+4]", "vt"},
        {"[A-Za-z]{1,2}", AssemblyPatterns::indexRegisterName, "[9]", NONE},
        {"(\\.[xyzw]{1,1})", AssemblyPatterns::componentSelect, "[va0.Y.zw]", ".z"},
        {"(\\.[xyzw]{1,1})", AssemblyPatterns::componentSelect, "[va0]", NONE},
        {"\\+\\d{1,3}", AssemblyPatterns::indexOffset, "[va0.x++12345]", "+123"},
        {"\\+\\d{1,3}", AssemblyPatterns::indexOffset, "[va0.x+]", NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.matcher(c.text)), c.match) << c.pattern << " on " << c.text;
    }
}

TEST(AssemblyPatternsTest, OptionGroupIsFoundFromTheFirstOpeningBracketThatCloses) {
    struct Case {
        std::string text;
        std::size_t position;
    };
    // Positions are byte offsets. In "<a", U+2028, "<b>" the first bracket cannot close across the
    // terminator, so the answer is 2 + 3 = 5, the terminator being three bytes long. A thousand
    // opening brackets with no closing one must give npos.
    const Case cases[] = {
        {"tex ft0, v0, fs0 <2d>", 17},
        {"a<b<c>d", 1},
        {"<>", 0},
        {"a>b<c", AssemblyPatterns::npos},
        {"<a" + LS + "b>", AssemblyPatterns::npos},
        {"<a" + LS + "<b>", 5},
        {std::string(1000, '<'), AssemblyPatterns::npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssemblyPatterns::searchOptionGroup(c.text), c.position) << c.text;
    }
}

TEST(AssemblyPatternsTest, ListPatterns) {
    struct Case {
        std::string text;
        Strings lines;
        Strings words;
    };
    // A run of line breaks counts as one separator, so "\r\n\r\n" yields no empty line between "a"
    // and "b", yet a break at the end leaves an empty last line. That is why "\n" alone gives two
    // empty lines.
    const Case cases[] = {
        {"", {""}, {}},
        {"\n", {"", ""}, {}},
        {"a\r\n\r\nb\f\vc \n", {"a", "b", "c ", ""}, {"a", "b", "c"}},
        {"<2d, linear> -0.5e+1,x_y",
         {"<2d, linear> -0.5e+1,x_y"},
         {"2d", "linear", "-0.5e+1", "x_y"}},
    };
    for (const Case& c : cases) {
        // Starts with a leftover entry to show that splitLines replaces the contents of its output
        // instead of adding to them.
        std::vector<std::string_view> lines = {"stale"};
        AssemblyPatterns::splitLines(c.text, lines);
        EXPECT_EQ(strings(lines), c.lines) << c.text;
        std::vector<std::string_view> words;
        AssemblyPatterns::optionWords(c.text, words);
        EXPECT_EQ(strings(words), c.words) << c.text;
    }
}

TEST(AssemblyPatternsTest, OperandsTryTheRelativeFormFirstAtEachPosition) {
    struct Case {
        const char* text;
        Strings operands;
    };
    // When the relative form fails, the plain form is taken at the same position and the search
    // resumes after it. In "vc[va0.x+1234]" the fourth digit spoils the relative form, so "vc" is
    // taken, and "va0.x" is then found inside the bracket. In "vc[vc[va0.x]]" the outer attempt
    // fails the same way but the inner one succeeds whole.
    const Case cases[] = {
        {" op, va0", {"op", "va0"}},
        {" vt0.xyz, vc[va0.x+4].xy, fs0", {"vt0.xyz", "vc[va0.x+4].xy", "fs0"}},
        {"VC[VT12.W+999].XYZWX", {"VC[VT12.W+999].XYZW"}},
        {"vc[va0]", {"vc[va0]"}},
        // An offset without a select, or with four digits, is no relative operand.
        {"vc[va0+4]", {"vc", "va0"}},
        {"vc[va0.x+1234]", {"vc", "va0.x"}},
        {"vc[vv0.x]", {"vc", "v", "v0.x"}},
        {"vc[vc[va0.x]]", {"vc", "vc[va0.x]"}},
        // Anything between operands is passed over; digits need no letters before them.
        {"ft0ft1;;oc?", {"ft0", "ft1", "oc"}},
        {"fs12345678901234567890.", {"fs12345678901234567890"}},
        {"vpx", {"vp"}},
        {"abc 123", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> operands;
        AssemblyPatterns::operands(c.text, operands);
        EXPECT_EQ(strings(operands), c.operands) << c.text;
    }
}

}  // namespace
