/*
 * Holds the small utility classes to their fixed contracts: which cannot be default-constructed,
 * what the error classes report, and which strings each isValid accepts. The first group is
 * checked while compiling, so breaking it stops the build rather than failing a test. The other
 * two run through tables that store a callable per row, a throwing lambda or a pointer to isValid,
 * so that one loop serves several classes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "velmora/filters/FragmentFilterMode.h"
#include "velmora/native/Error.h"
#include "velmora/native/Value.h"
#include "velmora/textures/TextureSmoothing.h"
#include "velmora/utils/AbstractClassError.h"
#include "velmora/utils/AbstractMethodError.h"
#include "velmora/utils/Color.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/MathUtil.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/NotSupportedError.h"
#include "velmora/utils/RectangleUtil.h"
#include "velmora/utils/ScaleMode.h"
#include "velmora/utils/VAlign.h"

namespace {

using namespace velmora::utils;
using velmora::filters::FragmentFilterMode;
using velmora::textures::TextureSmoothing;

// Classes made only of static members cannot be instantiated.
static_assert(!std::is_default_constructible_v<VAlign>);
static_assert(!std::is_default_constructible_v<HAlign>);
static_assert(!std::is_default_constructible_v<ScaleMode>);
static_assert(!std::is_default_constructible_v<TextureSmoothing>);
static_assert(!std::is_default_constructible_v<FragmentFilterMode>);
static_assert(!std::is_default_constructible_v<Color>);
static_assert(!std::is_default_constructible_v<MatrixUtil>);
static_assert(!std::is_default_constructible_v<RectangleUtil>);
static_assert(!std::is_default_constructible_v<MathUtil>);
// The two alignment classes must also be final, so deriving from either does not compile.
static_assert(std::is_final_v<VAlign> && std::is_final_v<HAlign>);

TEST(NamedConstantsTest, ErrorsCarryTheirNamesMessagesAndIds) {
    struct Case {
        // Stores the throw rather than an error object, so each row raises its own concrete type.
        // Rethrowing a copy through the base type would lose the derived part.
        std::function<void()> raise;
        std::string name, message;
        int id;
    };
    // The rows without arguments fix the default messages and the default id 0; the last one shows
    // that a given message and id are passed through, while the name stays that of the class.
    const Case cases[] = {
        {[] { throw AbstractClassError(); }, "AbstractClassError",
         "Cannot instantiate abstract class", 0},
        {[] { throw AbstractMethodError(); }, "AbstractMethodError",
         "Method needs to be implemented in subclass", 0},
        {[] { throw MissingContextError(); }, "MissingContextError", "Velmora context is missing",
         0},
        {[] { throw NotSupportedError(); }, "NotSupportedError", "", 0},
        {[] { throw NotSupportedError("x", 7); }, "NotSupportedError", "x", 7},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            // Reached only if raise returns normally; without it, a row that throws nothing would
            // pass silently.
            ADD_FAILURE() << c.name << " not raised";
        } catch (const velmora::native::Error& e) {  // the host's plain error catches them all
            // Read through the base reference, so a handler that knows only Error still gets the
            // specific name, message and id. An exception of an unrelated type is not caught here
            // and fails the test.
            EXPECT_EQ(e.name(), c.name);
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.errorID(), c.id);
        }
    }
}

TEST(NamedConstantsTest, IsValidAcceptsExactlyTheClassesOwnNames) {
    using Check = bool (*)(const velmora::native::NullableString&);
    struct Case {
        const char* cls;
        Check isValid;
        velmora::native::NullableString value;
        bool valid;
    };
    // Matching is exact: letter case counts, a trailing space is rejected, and so is null. "left"
    // and "top" are tried on the class that lacks them, which shows that the two alignments do not
    // share one list, although "center" belongs to both. The string built with length 5 keeps its
    // zero byte, so it differs from "none"; a comparison that stopped at the zero would wrongly
    // accept it.
    const Case cases[] = {
        {"VAlign", VAlign::isValid, "top", true},
        {"VAlign", VAlign::isValid, "center", true},
        {"VAlign", VAlign::isValid, "bottom", true},
        {"VAlign", VAlign::isValid, "Center", false},
        {"VAlign", VAlign::isValid, "", false},
        {"VAlign", VAlign::isValid, std::nullopt, false},
        {"VAlign", VAlign::isValid, "left", false},
        {"HAlign", HAlign::isValid, "left", true},
        {"HAlign", HAlign::isValid, "center", true},
        {"HAlign", HAlign::isValid, "right", true},
        {"HAlign", HAlign::isValid, "Left", false},
        {"HAlign", HAlign::isValid, "top", false},
        {"HAlign", HAlign::isValid, std::nullopt, false},
        {"ScaleMode", ScaleMode::isValid, "none", true},
        {"ScaleMode", ScaleMode::isValid, "noBorder", true},
        {"ScaleMode", ScaleMode::isValid, "showAll", true},
        {"ScaleMode", ScaleMode::isValid, "noborder", false},
        {"ScaleMode", ScaleMode::isValid, "showAll ", false},
        {"ScaleMode", ScaleMode::isValid, std::nullopt, false},
        {"TextureSmoothing", TextureSmoothing::isValid, "none", true},
        {"TextureSmoothing", TextureSmoothing::isValid, "bilinear", true},
        {"TextureSmoothing", TextureSmoothing::isValid, "trilinear", true},
        {"TextureSmoothing", TextureSmoothing::isValid, "Bilinear", false},
        {"TextureSmoothing", TextureSmoothing::isValid, std::string("none\0", 5), false},
        {"TextureSmoothing", TextureSmoothing::isValid, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A null value has no text to print, so the failure message shows the word null for it.
        EXPECT_EQ(c.isValid(c.value), c.valid) << c.cls << " " << c.value.value_or("null");
    }
}

}  // namespace
