// The fixed patterns that the shader assembler reads its lines with. Each
// function is a hand-made matcher for one pattern, documented with it, that
// finds exactly what the pattern finds and runs in time linear in its input.
// Host rules: \w and \d are ASCII, \s is ASCII white space (space, \t, \n, \v,
// \f, \r), "." is any character but a line terminator (\n, \r, U+2028,
// U+2029), matching is leftmost with greedy quantifiers, and flag "i" folds
// ASCII letters. Matches are views into the input.
//
//   using velmora::shaders::AssemblyPatterns;
//   AssemblyPatterns::trimOuterSpaces("  mov op, va0 ") == "mov op, va0";
//   AssemblyPatterns::mnemonic("mov op, va0") == "mov";
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::shaders {

class AssemblyPatterns {
public:
    AssemblyPatterns() = delete;

    using Match = std::optional<std::string_view>;
    static constexpr std::size_t npos = std::string_view::npos;

    // "^\s+|\s+$", flag "g", every match replaced by "": the text without white
    // space at either end.
    static std::string_view trimOuterSpaces(std::string_view text);

    // "[\f\n\r\v]+", flag "g", every match replaced by "\n", then split at
    // "\n": the pieces between runs of line breaks, empty ones included (an
    // empty text gives one empty line). Replaces the content of `lines`.
    static void splitLines(std::string_view text, std::vector<std::string_view>& lines);

    // "<.*>", searched: the position of the first "<" that has a ">" after it
    // before any line terminator; npos when there is none.
    static std::size_t searchOptionGroup(std::string_view text);

    // "([\w\.\-\+]+)", flags "gi": every run of letters, digits, "_", ".", "-"
    // and "+", appended to `words`.
    static void optionWords(std::string_view text, std::vector<std::string_view>& words);

    // "^\w{3}", flags "ig": the first three characters when all are word characters.
    static Match mnemonic(std::string_view text);

    // "vc\[([vof][acostdip]?)(\d*)?(\.[xyzw](\+\d{1,3})?)?\](\.[xyzw]{1,4})?|
    //  ([vof][acostdip]?)(\d*)?(\.[xyzw]{1,4})?", flags "gi": every
    // non-overlapping match, left to right, appended to `operands`. The first
    // alternative (a relative operand) is tried before the second at each
    // position.
    static void operands(std::string_view text, std::vector<std::string_view>& operands);

    // "\[.*\]", flags "ig": from the first "[" that has a "]" after it to the
    // last "]" before the next line terminator.
    static Match bracketPart(std::string_view text);

    // "^\b[A-Za-z]{1,2}", flags "ig": the one or two letters at the start.
    static Match registerName(std::string_view text);

    // "\d+": the first run of decimal digits.
    static Match registerNumber(std::string_view text);

    // "(\.[xyzw]{1,4})": the first "." followed by one to four lower-case
    // component letters, with up to four of them.
    static Match maskOrSwizzle(std::string_view text);

    // "[A-Za-z]{1,2}", flags "ig": the first one or two letters.
    static Match indexRegisterName(std::string_view text);

    // "(\.[xyzw]{1,1})": the first "." followed by a lower-case component letter.
    static Match componentSelect(std::string_view text);

    // "\+\d{1,3}", flags "ig": the first "+" followed by one to three digits.
    static Match indexOffset(std::string_view text);
};

}  // namespace velmora::shaders
