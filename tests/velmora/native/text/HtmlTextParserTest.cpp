/*
 * Feeds small pieces of markup to HtmlTextParser::parse and compares the plain text, the style
 * runs and the paragraphs it returns. The first test flattens the runs into one string through
 * describe, so that a case states text, run borders and styles together. The second does the same
 * for paragraph starts and alignments, with line breaks allowed and not allowed.
 */
#include "velmora/native/text/HtmlTextParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::native::text::HtmlTextParser;
using velmora::native::text::StyledText;

// A compact form of the runs: each run's text in brackets with its marks
// (b, i, u, the colour when not black, the size when not 12, the face when
// not "Base").
std::string describe(const StyledText& styled) {
    std::string out;
    for (std::size_t i = 0; i < styled.runs.size(); ++i) {
        const auto& run = styled.runs[i];
        // A run stores only its start, so it ends where the next one begins, or at the end of the
        // text for the last.
        const std::size_t end =
            i + 1 < styled.runs.size() ? styled.runs[i + 1].start : styled.text.size();
        out += "[" + styled.text.substr(run.start, end - run.start);
        if (run.style.bold) out += " b";
        if (run.style.italic) out += " i";
        if (run.style.underline) out += " u";
        if (run.style.color != 0) {
            char color[16];
            std::snprintf(color, sizeof color, " #%06X", run.style.color);
            out += color;
        }
        // The cast drops any fraction, so a size of 12.5 would show as 12.
        if (run.style.size != 12) out += " " + std::to_string(static_cast<int>(run.style.size));
        if (run.style.font != "Base") out += " " + run.style.font;
        out += "]";
    }
    return out;
}

TEST(HtmlTextParserTest, ReadsTheSubsetAndShowsTheRestAsText) {
    struct Case {
        const char* html;
        const char* text;
        const char* runs;
    };
    // A signed size counts from the enclosing tag's: 12 + 4 gives 16, and the inner -2 gives 14.
    // In "[nested  b]" the first space belongs to the text and the second comes before the mark.
    // Of the refused numeric references, D800 is a surrogate and 1114112 is one past the last code
    // point, 0x10FFFF.
    const Case cases[] = {
        {"plain", "plain", "[plain]"},
        {"<b>bold</b> <i>it</i><u>u</u>", "bold itu", "[bold b][ ][it i][u u]"},
        {"<B>nested <I>both</I></B>", "nested both", "[nested  b][both b i]"},
        {"<font color=\"#FF0000\" size=\"20\" face='Serif'>x</font>y", "xy",
         "[x #FF0000 20 Serif][y]"},
        {"<font size=\"+4\">a<font size=\"-2\">b</font></font>", "ab", "[a 16][b 14]"},
        // Attribute values that do not read are left out.
        {"<font color=\"red\" size=\"big\">x</font>", "x", "[x]"},
        {"a&lt;b&gt;&amp;&quot;&apos;&#65;&#x42;", "a<b>&\"'AB", "[a<b>&\"'AB]"},
        {"&nbsp;", "\xC2\xA0", "[\xC2\xA0]"},
        // Outside the subset: shown as it is.
        {"<span>x</span>", "<span>x</span>", "[<span>x</span>]"},
        {"</b>x", "</b>x", "[</b>x]"},
        {"a < b", "a < b", "[a < b]"},
        {"<b", "<b", "[<b]"},
        {"<font color=\"#FF0000>x", "<font color=\"#FF0000>x", "[<font color=\"#FF0000>x]"},
        {"&bogus; &#0; &#xD800; &#1114112; &", "&bogus; &#0; &#xD800; &#1114112; &",
         "[&bogus; &#0; &#xD800; &#1114112; &]"},
        // A closing tag closes the tags inside it too.
        {"<b><i>x</b>y", "xy", "[x b i][y]"},
        {"<b>open to the end", "open to the end", "[open to the end b]"},
    };
    // The face is named so that describe prints only faces that a tag has set.
    StyledText::Style base;
    base.font = "Base";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const StyledText styled = HtmlTextParser::parse(c.html, base, "left", true);
        EXPECT_EQ(styled.text, c.text);
        EXPECT_EQ(describe(styled), c.runs);
    }
}

TEST(HtmlTextParserTest, ParagraphsAndBreaksMakeLinesWithTheirAlignment) {
    StyledText::Style base;
    struct Case {
        const char* html;
        bool multiline;
        const char* text;
        const char* aligns;  // each paragraph's start and alignment
    };
    // Starts are offsets in the resulting text, line breaks included: "one" takes 0 to 2 and its
    // break 3, so "two" starts at 4. Without multiline no break is inserted and the second
    // paragraph starts at 3. A br breaks the line without starting a paragraph, and an alignment
    // that does not read leaves the "left" given to parse.
    const Case cases[] = {
        {"<p align=\"center\">one</p><p align=\"RIGHT\">two</p>three", true, "one\ntwo\nthree",
         "0:center 4:right 8:left"},
        {"a<br>b<br/>c", true, "a\nb\nc", "0:left"},
        {"<p>x</p>", true, "x", "0:left"},
        {"<p align=\"middle\">x</p>", true, "x", "0:left"},
        {"<p align=\"center\">one</p><p>two</p>", false, "onetwo", "0:center 3:left"},
        {"a<br>b", false, "ab", "0:left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const StyledText styled = HtmlTextParser::parse(c.html, base, "left", c.multiline);
        EXPECT_EQ(styled.text, c.text);
        std::string aligns;
        for (const auto& paragraph : styled.paragraphs)
            aligns += (aligns.empty() ? "" : " ") + std::to_string(paragraph.start) + ":" +
                      paragraph.align;
        EXPECT_EQ(aligns, c.aligns);
    }
}

}  // namespace
