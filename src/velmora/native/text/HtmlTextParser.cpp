/*
 * Turns the markup into styled text in one pass from left to right. At each position parse() tries
 * a tag, then an entity, and otherwise copies one character. readTag() and readEntity() only
 * recognise: on nullopt nothing is consumed, and the '<' or '&' goes on as plain text. What was
 * read goes to a Builder, whose stack of open tags decides the style of the text appended next.
 * Runs and paragraphs are kept as byte offsets into the output, so the text has to be appended in
 * order; finish() then moves the result out.
 */
#include "velmora/native/text/HtmlTextParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "velmora/native/text/validUtf8.h"

namespace velmora::native::text {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through unaltered.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::size_t MAX_TAG = 1024;

struct Attribute {
    std::string name;  // lower case
    std::string value;
};

struct Tag {
    bool closing = false;
    std::string name;  // lower case
    std::vector<Attribute> attributes;
    std::size_t length = 0;  // bytes from '<' to '>'
};

// A tag at html[at] == '<', or nullopt when the markup does not read as one.
std::optional<Tag> readTag(std::string_view whole, std::size_t at) {
    // Reading stays linear: a tag is at most MAX_TAG bytes long.
    const std::string_view html = whole.substr(0, std::min(whole.size(), at + MAX_TAG));
    Tag tag;
    std::size_t i = at + 1;
    // The slash counts only directly after '<'. With a space before it the name below comes out
    // empty and the markup stays text.
    if (i < html.size() && html[i] == '/') tag.closing = true, ++i;
    const std::size_t nameStart = i;
    while (i < html.size() && isNameCharacter(html[i]))
        ++i;
    // This is what keeps a bare '<' as text: in "a < b" the space after it is no name character.
    if (i == nameStart) return std::nullopt;
    tag.name = lower(html.substr(nameStart, i - nameStart));
    for (;;) {
        while (i < html.size() && isSpace(html[i]))
            ++i;
        if (i >= html.size()) return std::nullopt;
        if (html[i] == '>') break;
        // The slash is consumed but not recorded, so "<b/>" opens bold just as "<b>" does.
        if (html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>' && !tag.closing) {
            ++i;
            break;
        }
        // A closing tag may hold spaces before its '>' but no attributes.
        if (tag.closing) return std::nullopt;
        const std::size_t attributeStart = i;
        while (i < html.size() && isNameCharacter(html[i]))
            ++i;
        // A name must be followed at once by '='. An attribute without a value, or with a space
        // before the '=', turns the whole tag into text.
        if (i == attributeStart || i >= html.size() || html[i] != '=') return std::nullopt;
        Attribute attribute{lower(html.substr(attributeStart, i - attributeStart)), ""};
        ++i;
        if (i >= html.size()) return std::nullopt;
        if (html[i] == '"' || html[i] == '\'') {
            const char quote = html[i];
            // A quoted value may contain spaces and '>'. The closing quote is sought only within
            // the MAX_TAG window, so an unclosed quote cannot scan the rest of the input.
            const std::size_t close = html.find(quote, i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            attribute.value = std::string(html.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const std::size_t valueStart = i;
            // Only a space or '>' ends an unquoted value, so a slash belongs to it: "size=14/>"
            // yields "14/", which readSize() then rejects.
            while (i < html.size() && !isSpace(html[i]) && html[i] != '>')
                ++i;
            attribute.value = std::string(html.substr(valueStart, i - valueStart));
        }
        tag.attributes.push_back(std::move(attribute));
    }
    tag.length = i + 1 - at;
    return tag;
}

// Writes the code point as UTF-8, e.g. 0xA0 as the bytes C2 A0. The caller has already ruled out
// surrogates and values above 0x10FFFF, so four bytes are enough.
void appendCodePoint(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character of an entity at html[at] == '&' and the entity's length, or
// nullopt when it is not one of the subset.
std::optional<std::pair<std::string, std::size_t>> readEntity(std::string_view html,
                                                              std::size_t at) {
    // The ';' must lie within 12 bytes counted from the '&'. The bound keeps text with many lone
    // '&' from being searched to its end each time.
    const std::size_t end = html.substr(0, std::min(html.size(), at + 12)).find(';', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view name = html.substr(at + 1, end - at - 1);
    static constexpr std::pair<std::string_view, std::string_view> NAMED[] = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
    };
    for (const auto& [entity, character] : NAMED) {
        // Names match in exact case: "&LT;" stays text.
        if (name == entity) return std::pair(std::string(character), end - at + 1);
    }
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto [rest, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // The digits must be read to their end, so trailing letters or an overflow reject the entity.
    // Zero would put a NUL into the text, and surrogates have no valid UTF-8 form. "&#x41;" passes
    // with code 0x41 and gives "A" with length 6.
    if (digits.empty() || error != std::errc() || rest != digits.data() + digits.size() ||
        code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    std::string character;
    appendCodePoint(character, code);
    return std::pair(character, end - at + 1);
}

// Needs '#' and exactly six hex digits, as from_chars takes neither a sign nor a 0x prefix here.
// "#FF8000" gives 0xFF8000; the short form "#F80" is refused.
std::optional<std::uint32_t> readColor(const std::string& value) {
    if (value.size() != 7 || value[0] != '#') return std::nullopt;
    std::uint32_t color = 0;
    const auto [rest, error] = std::from_chars(value.data() + 1, value.data() + 7, color, 16);
    if (error != std::errc() || rest != value.data() + 7) return std::nullopt;
    return color;
}

// A leading sign makes the number relative: "-2" around 12 gives 10, while "14" gives 14 whatever
// surrounds it. The whole value must be a decimal integer. The result is not limited to a range
// here: "-20" around 12 gives -8.
std::optional<double> readSize(const std::string& value, double around) {
    if (value.empty()) return std::nullopt;
    const bool relative = value[0] == '+' || value[0] == '-';
    const std::size_t from = relative ? 1 : 0;
    int number = 0;
    const auto [rest, error] =
        std::from_chars(value.data() + from, value.data() + value.size(), number);
    if (error != std::errc() || rest != value.data() + value.size() || from == value.size()) {
        return std::nullopt;
    }
    if (!relative) return number;
    return around + (value[0] == '-' ? -number : number);
}

// Collects the output while tags open and close. Neither the stack nor the paragraph list is ever
// empty: the constructor puts the base style and a first paragraph at 0 into them, which the calls
// of back() rely on.
class Builder {
public:
    Builder(const StyledText::Style& base, const std::string& baseAlign, bool multiline)
        : mBaseAlign(baseAlign), mMultiline(multiline) {
        mStack.push_back({"", base});
        mOut.paragraphs.push_back({0, baseAlign});
    }

    // A paragraph end is carried out only once something follows it, so a final "</p>" leaves no
    // empty line. In "<p>a</p>b" the 'b' first brings the line break, then a paragraph at byte 2
    // with the base alignment.
    void text(std::string_view characters) {
        if (mBreakPending) {
            mBreakPending = false;
            if (mMultiline) {
                append("\n");
                mOut.paragraphs.push_back({mOut.text.size(), mBaseAlign});
            }
        }
        append(characters);
    }

    // Whether the tag belongs to the subset and was applied.
    bool tag(const Tag& tag) {
        const std::string& name = tag.name;
        if (name != "b" && name != "i" && name != "u" && name != "font" && name != "br" &&
            name != "p") {
            return false;
        }
        if (tag.closing) return close(name);
        if (name == "br") {
            // Thus "<p>a</p><br>b" gives two line breaks between 'a' and 'b'.
            text("");  // a pending paragraph end comes first
            if (mMultiline) append("\n");
            return true;
        }
        if (name == "p") {
            std::string align = mBaseAlign;
            for (const Attribute& attribute : tag.attributes) {
                const std::string value = lower(attribute.value);
                if (attribute.name == "align" && (value == "left" || value == "center" ||
                                                  value == "right" || value == "justify")) {
                    align = value;
                }
            }
            // No second break is added where the text already ends in one.
            if (mMultiline && !mOut.text.empty() && mOut.text.back() != '\n') append("\n");
            // The break above stands in for the pending one; left set, the flag would add another
            // before the paragraph's first character.
            mBreakPending = false;
            // A paragraph that has no text yet is realigned instead of being followed by another
            // with the same start.
            if (mOut.paragraphs.back().start == mOut.text.size()) {
                mOut.paragraphs.back().align = align;
            } else {
                mOut.paragraphs.push_back({mOut.text.size(), align});
            }
            // The entry changes no style; it is there for the closing tag to find.
            mStack.push_back({"p", mStack.back().style});
            return true;
        }
        // Starting from a copy of the enclosing style lets nested tags add up, and gives a
        // relative size its base: "+2" inside size 14 makes 16.
        StyledText::Style style = mStack.back().style;
        if (name == "b") style.bold = true;
        if (name == "i") style.italic = true;
        if (name == "u") style.underline = true;
        if (name == "font") {
            for (const Attribute& attribute : tag.attributes) {
                if (attribute.name == "color") {
                    if (auto color = readColor(attribute.value)) style.color = *color;
                } else if (attribute.name == "size") {
                    if (auto size = readSize(attribute.value, style.size)) style.size = *size;
                } else if (attribute.name == "face" && !attribute.value.empty()) {
                    style.font = attribute.value;
                }
            }
        }
        mStack.push_back({name, style});
        return true;
    }

    // Callable only on an rvalue, since it empties the builder. A paragraph end still pending is
    // dropped.
    StyledText finish() && { return std::move(mOut); }

private:
    // Holds the complete style in force inside the tag, not just its change, so closing a tag only
    // has to shorten the stack.
    struct Open {
        std::string name;
        StyledText::Style style;
    };

    bool close(const std::string& name) {
        if (name == "br") return false;
        // Searches from the innermost tag down to index 1; entry 0 is the base style and must
        // stay. In "<b><i>x</b>y" the search passes over the 'i' entry, both are removed, and 'y'
        // is plain.
        for (std::size_t i = mStack.size(); i-- > 1;) {
            if (mStack[i].name != name) continue;
            mStack.resize(i);
            // Only a "</p>" asks for the break; a paragraph entry removed along with an outer tag
            // does not.
            if (name == "p") mBreakPending = true;
            return true;
        }
        return false;
    }

    // A run records only its start and reaches to the next one, so a new run is needed just where
    // the style changes. Empty input starts none, which lets text("") settle a pending break
    // without leaving a run behind.
    void append(std::string_view characters) {
        const StyledText::Style& style = mStack.back().style;
        if (!characters.empty() && (mOut.runs.empty() || !(mOut.runs.back().style == style))) {
            if (!mOut.runs.empty() && mOut.runs.back().start == mOut.text.size()) {
                mOut.runs.back().style = style;
            } else {
                mOut.runs.push_back({mOut.text.size(), style});
            }
        }
        mOut.text.append(characters);
    }

    std::string mBaseAlign;
    bool mMultiline;
    // Set by "</p>", settled by the next text() and cancelled by the next opening paragraph tag.
    bool mBreakPending = false;
    std::vector<Open> mStack;
    StyledText mOut;
};

}  // namespace

StyledText HtmlTextParser::parse(std::string_view html, const StyledText::Style& base,
                                 const std::string& baseAlign, bool multiline) {
    Builder builder(base, baseAlign, multiline);
    std::size_t at = 0;
    while (at < html.size()) {
        const char c = html[at];
        if (c == '<') {
            if (auto tag = readTag(html, at)) {
                // A tag that was read but not applied is shown from the source bytes, so its
                // letter case and spacing are kept.
                if (!builder.tag(*tag)) builder.text(html.substr(at, tag->length));
                at += tag->length;
                continue;
            }
        } else if (c == '&') {
            if (auto entity = readEntity(html, at)) {
                // Goes straight to the output and is not read again: "&lt;b&gt;" shows a tag's
                // characters without opening one.
                builder.text(entity->first);
                at += entity->second;
                continue;
            }
        }
        // Also reached by a '<' or '&' that did not read. Stepping over just that character lets a
        // tag right behind it still be recognised.
        const std::size_t length = utf8CharacterLength(html, at);
        builder.text(html.substr(at, length));
        at += length;
    }
    return std::move(builder).finish();
}

}  // namespace velmora::native::text
