#include "velmora/shaders/AssemblyPatterns.h"

namespace velmora::shaders {

namespace {

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isWord(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool isLineBreak(char c) {
    return c == '\f' || c == '\n' || c == '\r' || c == '\v';
}

// Whether `c`, folded when `ignoreCase`, is one of `set` (lower-case letters).
bool isOneOf(char c, std::string_view set, bool ignoreCase) {
    return set.find(ignoreCase ? lower(c) : c) != std::string_view::npos;
}

// The byte length of the line terminator that starts at `i`, 0 for none.
std::size_t lineTerminatorLength(std::string_view text, std::size_t i) {
    if (text[i] == '\n' || text[i] == '\r') return 1;
    // U+2028 and U+2029 in UTF-8: E2 80 A8 and E2 80 A9.
    if (text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
        return 3;
    }
    return 0;
}

// "<.*>" or "\[.*\]": the leftmost `open` with a `close` after it in the same
// line; with `greedy` the match runs to the last `close` of that line.
AssemblyPatterns::Match findDelimited(std::string_view text, char open, char close) {
    std::size_t start = AssemblyPatterns::npos;
    std::size_t end = AssemblyPatterns::npos;
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t terminator = lineTerminatorLength(text, i)) {
            if (end != AssemblyPatterns::npos) break;
            start = AssemblyPatterns::npos;
            i += terminator;
            continue;
        }
        if (text[i] == close && start != AssemblyPatterns::npos) {
            end = i;
        } else if (text[i] == open && start == AssemblyPatterns::npos) {
            start = i;
        }
        ++i;
    }
    if (end == AssemblyPatterns::npos) return std::nullopt;
    return text.substr(start, end - start + 1);
}

// Greedy `min` to `max` characters of a class from `i`; the end, or npos when
// fewer than `min` match.
template <class Pred>
std::size_t repeat(std::string_view text, std::size_t i, std::size_t min, std::size_t max,
                   Pred pred) {
    std::size_t n = 0;
    while (n < max && i + n < text.size() && pred(text[i + n]))
        ++n;
    return n >= min ? i + n : AssemblyPatterns::npos;
}

bool isComponent(char c) {
    return isOneOf(c, "xyzw", false);
}
bool isComponentFolded(char c) {
    return isOneOf(c, "xyzw", true);
}

// "(\.[xyzw]{1,max})" (folded with `ignoreCase`) at `i`; the end or npos.
std::size_t dotComponents(std::string_view text, std::size_t i, std::size_t max, bool ignoreCase) {
    if (i >= text.size() || text[i] != '.') return AssemblyPatterns::npos;
    return ignoreCase ? repeat(text, i + 1, 1, max, isComponentFolded)
                      : repeat(text, i + 1, 1, max, isComponent);
}

// The first match of a pattern that starts at `i` when `at(i)` is its end.
template <class At>
AssemblyPatterns::Match first(std::string_view text, At at) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t end = at(i);
        if (end != AssemblyPatterns::npos) return text.substr(i, end - i);
    }
    return std::nullopt;
}

// "([vof][acostdip]?)(\d*)?" (flag "i") at `i`; the end or npos. Neither
// optional part can give anything back to what follows it in the operand
// pattern, so the greedy reading is the only one.
std::size_t registerPart(std::string_view text, std::size_t i) {
    if (i >= text.size() || !isOneOf(text[i], "vof", true)) return AssemblyPatterns::npos;
    ++i;
    if (i < text.size() && isOneOf(text[i], "acostdip", true)) ++i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

// An optional "(\.[xyzw]{1,4})?" (flag "i") at `i`: its end, or `i`.
std::size_t optionalSwizzle(std::string_view text, std::size_t i) {
    std::size_t end = dotComponents(text, i, 4, true);
    return end == AssemblyPatterns::npos ? i : end;
}

// Alternative 1 of the operand pattern at `i`:
// "vc\[" register part "(\.[xyzw](\+\d{1,3})?)?\]" optional swizzle.
// Giving back any optional piece leaves a character other than "]" before the
// closing bracket, so a failure here is final.
std::size_t relativeOperand(std::string_view text, std::size_t i) {
    if (i + 3 > text.size() || lower(text[i]) != 'v' || lower(text[i + 1]) != 'c' ||
        text[i + 2] != '[') {
        return AssemblyPatterns::npos;
    }
    std::size_t p = registerPart(text, i + 3);
    if (p == AssemblyPatterns::npos) return p;
    std::size_t select = dotComponents(text, p, 1, true);
    if (select != AssemblyPatterns::npos) {
        p = select;
        if (p < text.size() && text[p] == '+') {
            std::size_t digits = repeat(text, p + 1, 1, 3, isDigit);
            if (digits != AssemblyPatterns::npos) p = digits;
        }
    }
    if (p >= text.size() || text[p] != ']') return AssemblyPatterns::npos;
    return optionalSwizzle(text, p + 1);
}

// Alternative 2: register part, optional swizzle.
std::size_t directOperand(std::string_view text, std::size_t i) {
    std::size_t p = registerPart(text, i);
    return p == AssemblyPatterns::npos ? p : optionalSwizzle(text, p);
}

}  // namespace

std::string_view AssemblyPatterns::trimOuterSpaces(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void AssemblyPatterns::splitLines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!isLineBreak(text[i])) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        while (i < text.size() && isLineBreak(text[i]))
            ++i;
        start = i;
    }
    lines.push_back(text.substr(start));
}

std::size_t AssemblyPatterns::searchOptionGroup(std::string_view text) {
    Match group = findDelimited(text, '<', '>');
    return group ? static_cast<std::size_t>(group->data() - text.data()) : npos;
}

void AssemblyPatterns::optionWords(std::string_view text, std::vector<std::string_view>& words) {
    auto isOptionChar = [](char c) { return isWord(c) || c == '.' || c == '-' || c == '+'; };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = repeat(text, i, 1, npos, isOptionChar);
        if (end == npos) {
            ++i;
            continue;
        }
        words.push_back(text.substr(i, end - i));
        i = end;
    }
}

AssemblyPatterns::Match AssemblyPatterns::mnemonic(std::string_view text) {
    std::size_t end = repeat(text, 0, 3, 3, isWord);
    if (end == npos) return std::nullopt;
    return text.substr(0, end);
}

void AssemblyPatterns::operands(std::string_view text, std::vector<std::string_view>& operands) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = relativeOperand(text, i);
        if (end == npos) end = directOperand(text, i);
        if (end == npos) {
            ++i;
            continue;
        }
        operands.push_back(text.substr(i, end - i));
        i = end;
    }
}

AssemblyPatterns::Match AssemblyPatterns::bracketPart(std::string_view text) {
    return findDelimited(text, '[', ']');
}

AssemblyPatterns::Match AssemblyPatterns::registerName(std::string_view text) {
    std::size_t end = repeat(text, 0, 1, 2, isLetter);
    if (end == npos) return std::nullopt;
    return text.substr(0, end);
}

AssemblyPatterns::Match AssemblyPatterns::registerNumber(std::string_view text) {
    return first(text, [&](std::size_t i) { return repeat(text, i, 1, npos, isDigit); });
}

AssemblyPatterns::Match AssemblyPatterns::maskOrSwizzle(std::string_view text) {
    return first(text, [&](std::size_t i) { return dotComponents(text, i, 4, false); });
}

AssemblyPatterns::Match AssemblyPatterns::indexRegisterName(std::string_view text) {
    return first(text, [&](std::size_t i) { return repeat(text, i, 1, 2, isLetter); });
}

AssemblyPatterns::Match AssemblyPatterns::componentSelect(std::string_view text) {
    return first(text, [&](std::size_t i) { return dotComponents(text, i, 1, false); });
}

AssemblyPatterns::Match AssemblyPatterns::indexOffset(std::string_view text) {
    return first(text, [&](std::size_t i) {
        return text[i] == '+' ? repeat(text, i + 1, 1, 3, isDigit) : npos;
    });
}

}  // namespace velmora::shaders
