// Reads a text field's htmlText: a small subset of HTML, turned into styled
// text for the text engine. Nothing of it reaches a markup parser.
//
// The subset (tag and attribute names in any letter case):
//   <b>, <i>, <u>            bold, italic, underline until the closing tag
//   <font color="#RRGGBB" size="14" face="Verdana">
//                            colour, size (a number, or "+n"/"-n" relative to
//                            the size around it) and family; an attribute
//                            whose value does not read is left out
//   <br>, <br/>              a line break
//   <p align="left|center|right|justify">
//                            a paragraph with its alignment (else the
//                            format's), ended by </p>
//   &lt; &gt; &amp; &quot; &apos; &nbsp; &#n; &#xh;   characters
// A closing tag ends the innermost open tag of its name and those inside it.
// Everything else (other tags, a closing tag with nothing to close, markup
// that does not read, tags longer than 1024 bytes, other entities) is shown
// as the text it is. Without
// multiline, <br> and paragraph ends break no line.
//
//   auto styled = HtmlTextParser::parse("<b>Hi</b> there", baseStyle, "left", true);
//   styled.text == "Hi there"; styled.runs.size() == 2
#pragma once

#include <string>
#include <string_view>

#include "velmora/native/text/StyledText.h"

namespace velmora::native::text {

class HtmlTextParser {
public:
    HtmlTextParser() = delete;

    // `html` must be valid UTF-8 (see validUtf8).
    static StyledText parse(std::string_view html, const StyledText::Style& base,
                            const std::string& baseAlign, bool multiline);
};

}  // namespace velmora::native::text
