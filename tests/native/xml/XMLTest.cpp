#include "native/xml/XML.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using native::xml::XML;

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
    EXPECT_EQ(root->attribute("face"), "");  // only the element's own attributes
}

}  // namespace
