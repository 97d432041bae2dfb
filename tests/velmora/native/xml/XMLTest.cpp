/*
 * Parses small XML texts and checks the attribute values and text that come back, then feeds in
 * malformed references and expects each to be refused with one error type and id. Accepted input
 * is judged through the parsed root or its child element, refused input through the exception
 * alone. Each table row is parsed or looked up independently, so a failed expectation does not
 * stop the rows after it.
 */
#include "velmora/native/xml/XML.h"

#include <gtest/gtest.h>

#include <string>

#include "velmora/native/TypeError.h"

namespace {

using velmora::native::xml::XML;

TEST(XMLTest, AttributesAreReadByTheirWrittenNameAndMissingOnesAreEmpty) {
    const auto root = XML::parse(
        R"(<font xmlns:p="urn:p"><info face="a &amp; b" size=" -12" p:face="prefixed" empty=""/></font>)");
    const auto info = root->children("info", "").at(0);
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"face", "a & b"},       // entities resolved
        {"size", " -12"},        // the text as written, white space kept
        {"p:face", "prefixed"},  // a prefix is part of the name
        {"empty", ""},          {"missing", ""}, {"Face", ""},  // names are case-sensitive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info->attribute(c.name), c.value);
    }
    // The face attribute sits on the child, so asking the root for it must give the same empty
    // string as a missing name.
    EXPECT_EQ(root->attribute("face"), "");  // only the element's own attributes
}

TEST(XMLTest, PredefinedEntitiesAndCharacterReferencesAreResolved) {
    struct Case {
        const char* xml;
        std::string text, attribute;
    };
    // Numeric references come out as UTF-8: hexadecimal 42 is "B", e9 becomes the two bytes C3 A9
    // and 10FFFF the four bytes F4 8F BF BF. Resolved text is not scanned again, so
    // "&amp;undefined;" ends as "&undefined;" and is no error.
    const Case cases[] = {
        {"<a>&lt;&gt;&amp;&quot;&apos;</a>", "<>&\"'", ""},
        {"<a>&#65;&#x42;&#x10FFFF;&#xe9;</a>", "AB\xF4\x8F\xBF\xBF\xC3\xA9", ""},
        {"<a b='&amp;&#67;'>x &amp;undefined; y</a>", "x &undefined; y", "&C"},
        // Comments and CDATA hold "&" as it is.
        {"<a><!-- & &undefined; --><![CDATA[&undefined; &]]></a>", "&undefined; &", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto root = XML::parse(c.xml);
        EXPECT_EQ(root->text(), c.text);
        EXPECT_EQ(root->attribute("b"), c.attribute);
    }
}

// A document may refer only to the predefined entities and to characters
// that XML allows; the entities of a document type declaration are not read.
TEST(XMLTest, ReferencesThatAreNotWellFormedAreRefused) {
    // The bad reference sits in the innermost of 50,000 elements, so the check has to get that
    // deep and still end in an ordinary exception rather than exhaust the stack.
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<a>";
    deep += "&bad;";
    for (int i = 0; i < 50000; ++i)
        deep += "</a>";
    struct Case {
        const char* name;
        std::string xml;
    };
    const Case cases[] = {
        {"undeclared entity", "<a>&undefined;</a>"},
        {"in an attribute", "<a b='&undefined;'/>"},
        {"in a nested element, after a good one", "<a><b>&amp;</b><b>&nbsp;</b></a>"},
        {"declared in a document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        {"a bare ampersand", "<a>fish & chips</a>"},
        {"no name", "<a>&;</a>"},
        {"no semicolon", "<a>&amp</a>"},
        {"character 0", "<a>&#0;</a>"},
        {"a surrogate", "<a>&#xD800;</a>"},
        {"past the last character", "<a>&#x110000;</a>"},
        {"huge number", "<a>&#99999999999999999999;</a>"},
        {"no digits", "<a>&#;</a>"},
        {"not hexadecimal", "<a>&#xZZ;</a>"},
        {"hexadecimal without x", "<a>&#1F;</a>"},
        {"50,000 elements deep", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            XML::parse(c.xml);
            // Reached only when parse returns normally. The failure is non-fatal, so the remaining
            // cases still run; an exception of another type would leave the loop and fail the
            // whole test.
            ADD_FAILURE() << "accepted";
        } catch (const velmora::native::TypeError& e) {
            EXPECT_EQ(e.errorID(), 1090);
        }
    }
}

}  // namespace
