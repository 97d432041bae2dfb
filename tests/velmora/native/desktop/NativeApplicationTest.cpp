/*
 * Checks the single application object: the descriptor it parses and keeps, the activate and
 * deactivate events it sends, and the way its class is found by name. The tests share that object
 * through nativeApplication(), and a descriptor set on it stays until another valid one replaces
 * it. A helper reads one setting out of the parsed descriptor, so the tests judge the XML by what
 * a reader of it would see.
 */
#include "velmora/native/desktop/NativeApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "velmora/native/Function.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/ReferenceError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/ClassRegistry.h"
#include "velmora/native/utils/getDefinitionByName.h"

namespace {

using velmora::native::desktop::NativeApplication;

// The way a reader finds the initial window's depth-and-stencil setting: in
// the namespace of the descriptor's root, lower-cased.
std::string depthAndStencilOf(const NativeApplication& app) {
    const auto root = app.applicationDescriptor();
    // The namespace is taken from the root, so the same lookup works for a descriptor with a
    // default namespace, a prefixed one or none at all.
    const std::string ns = root->namespaceURI();
    // A missing element is no error here: each step then yields an empty list, whose text is "".
    // That is why a descriptor without a window gives an empty setting.
    std::string text = root->children("initialWindow", ns).children("depthAndStencil", ns).text();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(NativeApplicationTest, TheDescriptorIsReadInItsDefaultNamespace) {
    const std::string ns = "http://example.org/descriptor/1.0";
    struct Case {
        const char* name;
        std::string descriptor;
        const char* expected;
    };
    // Expected texts are lower-case because the helper lowers what it reads. It does not trim, so
    // the blanks around TRUE must be gone by the time the text is returned. The prefixed row
    // matches by namespace, whatever the prefix is, and CDATA reads like ordinary text.
    const Case cases[] = {
        {"namespace, true",
         "<application xmlns=\"" + ns +
             "\"><initialWindow><depthAndStencil>true</depthAndStencil></initialWindow>"
             "</application>",
         "true"},
        {"namespace, upper case",
         "<application xmlns=\"" + ns +
             "\"><initialWindow>\n  <depthAndStencil> TRUE </depthAndStencil>\n</initialWindow>"
             "</application>",
         "true"},
        {"namespace, false",
         "<application xmlns=\"" + ns +
             "\"><initialWindow><depthAndStencil>false</depthAndStencil></initialWindow>"
             "</application>",
         "false"},
        {"namespace, missing", "<application xmlns=\"" + ns + "\"><initialWindow/></application>",
         ""},
        {"no namespace, true",
         "<application><initialWindow><depthAndStencil>true</depthAndStencil></initialWindow>"
         "</application>",
         "true"},
        {"no namespace, no window", "<application/>", ""},
        // Elements outside the root's namespace are not the setting.
        {"other namespace",
         "<application xmlns=\"" + ns +
             "\" xmlns:x=\"urn:other\"><initialWindow><x:depthAndStencil>true</x:depthAndStencil>"
             "</initialWindow></application>",
         ""},
        {"prefixed root",
         "<d:application xmlns:d=\"" + ns +
             "\"><d:initialWindow><d:depthAndStencil>True</d:depthAndStencil></d:initialWindow>"
             "</d:application>",
         "true"},
        {"CDATA",
         "<application><initialWindow><depthAndStencil><![CDATA[true]]>"
         "</depthAndStencil></initialWindow></application>",
         "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& app = NativeApplication::nativeApplication();
        // Replaces the descriptor of the row before, so the check below sees this row's text
        // alone.
        app->setApplicationDescriptor(c.descriptor);
        EXPECT_EQ(depthAndStencilOf(*app), c.expected);
    }
}

TEST(NativeApplicationTest, ADescriptorThatIsNotXmlIsRefusedAndTheFormerOneStays) {
    const auto& app = NativeApplication::nativeApplication();
    // Reading is refused while no descriptor has been set, so this check has to stand before the
    // first set.
    EXPECT_THROW(app->applicationDescriptor(), velmora::native::IllegalOperationError);
    app->setApplicationDescriptor(
        "<application><initialWindow><depthAndStencil>true</depthAndStencil></initialWindow>"
        "</application>");
    // Different ways to fail: no content, plain text, an unclosed element, mismatched tags, two
    // roots, bytes that form no valid text, and an entity without a definition.
    for (const char* bad : {"", "not xml", "<application>", "<a></b>", "<a/><b/>", "\xFF\xFE<",
                            "<a>&undefined;</a>"}) {
        SCOPED_TRACE(bad);
        try {
            app->setApplicationDescriptor(bad);
            // Reached when the descriptor was accepted, since the expected error skips it.
            ADD_FAILURE() << "accepted";
        } catch (const velmora::native::TypeError& e) {
            EXPECT_EQ(e.errorID(), 1090);
        }
        // Checked after each refusal, so a failed parse that cleared or half replaced the stored
        // descriptor would show at the text that caused it.
        EXPECT_EQ(depthAndStencilOf(*app), "true");
    }
}

TEST(NativeApplicationTest, DeliversActivateAndDeactivateInOrder) {
    const auto& app = NativeApplication::nativeApplication();
    std::string heard;
    app->addEventListener("activate", velmora::native::Function::of([&] { heard += "A"; }));
    app->addEventListener("deactivate", velmora::native::Function::of([&] { heard += "D"; }));
    // Deactivation comes first and again last. The result "DAD" shows that each dispatch reaches
    // its own listener at once, that none is merged with another, and that no activation is needed
    // beforehand.
    app->dispatchDeactivate();
    app->dispatchActivate();
    app->dispatchDeactivate();
    EXPECT_EQ(heard, "DAD");
}

TEST(NativeApplicationTest, IsFoundByNameWithItsStaticObject) {
    // Looks the class up by its qualified name, so this works only if the class is registered
    // under exactly this text.
    const auto cls =
        velmora::native::utils::getDefinitionByName("native.desktop::NativeApplication");
    const auto value = cls->staticProperty("nativeApplication");
    ASSERT_TRUE(value.has_value());
    // Compares identity: the static property must hand out the shared object, not another one.
    EXPECT_EQ(value->asObject(), NativeApplication::nativeApplication());
    // The descriptor belongs to the instance. Asked of the class, it gives an empty optional, not
    // an error.
    EXPECT_FALSE(cls->staticProperty("applicationDescriptor").has_value());
    EXPECT_EQ(cls->newInstance(), nullptr);  // the host makes the one object

    try {
        velmora::native::utils::getDefinitionByName("app::Missing");
        ADD_FAILURE() << "found";
    } catch (const velmora::native::ReferenceError& e) {
        EXPECT_EQ(e.errorID(), 1065);
        // The message repeats the name that was asked for, which tells the caller what is missing.
        EXPECT_EQ(e.message(), "Error #1065: Variable app::Missing is not defined.");
    }
}

}  // namespace
