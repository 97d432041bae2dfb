/*
 * Checks the table that turns a blend mode name and a kind of alpha into a pair of source and
 * destination factors. Two helpers carry the checks: one looks a pair up and compares both names,
 * the other expects the lookup to raise. The tests go from the built-in pairs through refused
 * names to registration, which changes state shared by the whole class, so the last one shows that
 * ClassState::resetAll undoes it.
 */
#include "velmora/display/BlendMode.h"

#include <gtest/gtest.h>

#include <string>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"

namespace {

using velmora::display::BlendMode;

void expectFactors(std::string_view mode, bool premultiplied, const std::string& source,
                   const std::string& destination) {
    SCOPED_TRACE(std::string(mode) + (premultiplied ? " premultiplied" : " straight"));
    const auto factors = BlendMode::getBlendFactors(mode, premultiplied);
    // Stops this helper before a null pair is read below; the calling test still goes on with its
    // next check.
    ASSERT_NE(factors, nullptr);
    EXPECT_EQ(factors->source, source);
    EXPECT_EQ(factors->destination, destination);
}

// Passes only on an ArgumentError with this exact message; an error of another type leaves the
// helper and fails the test.
void expectInvalid(std::string_view mode, bool premultiplied) {
    try {
        BlendMode::getBlendFactors(mode, premultiplied);
        ADD_FAILURE() << "no error for '" << mode << "'";
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid blend mode");
    }
}

TEST(BlendModeTest, EveryModeHasAFactorPairPerKindOfAlpha) {
    struct Case {
        const char* mode;
        const char* straightSource;
        const char* straightDestination;
        const char* premultipliedSource;
        const char* premultipliedDestination;
    };
    // Straight colour still has to be scaled by its alpha, premultiplied colour already is. For
    // "normal" at alpha 0.5, a straight red of 1 times sourceAlpha and a premultiplied red of 0.5
    // times one both add 0.5.
    const Case cases[] = {
        {"none", "one", "zero", "one", "zero"},
        {"normal", "sourceAlpha", "oneMinusSourceAlpha", "one", "oneMinusSourceAlpha"},
        {"add", "sourceAlpha", "destinationAlpha", "one", "one"},
        {"multiply", "destinationColor", "oneMinusSourceAlpha", "destinationColor",
         "oneMinusSourceAlpha"},
        {"screen", "sourceAlpha", "one", "one", "oneMinusSourceColor"},
        {"erase", "zero", "oneMinusSourceAlpha", "zero", "oneMinusSourceAlpha"},
        {"mask", "zero", "sourceAlpha", "zero", "sourceAlpha"},
        {"below", "oneMinusDestinationAlpha", "destinationAlpha", "oneMinusDestinationAlpha",
         "destinationAlpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        expectFactors(c.mode, false, c.straightSource, c.straightDestination);
        expectFactors(c.mode, true, c.premultipliedSource, c.premultipliedDestination);
    }
    // Premultiplied by default; the same stored pair on every lookup.
    EXPECT_EQ(BlendMode::getBlendFactors(BlendMode::NORMAL),
              BlendMode::getBlendFactors("normal", true));
}

TEST(BlendModeTest, AutoAndUnknownNamesHaveNoFactors) {
    // Names match exactly: a capital letter or a trailing space is enough to be refused.
    for (const char* mode : {BlendMode::AUTO, "Normal", "", "normal "}) {
        expectInvalid(mode, true);
        expectInvalid(mode, false);
    }
}

TEST(BlendModeTest, RegisterAddsAModeForBothKindsAndThenChangesOneKind) {
    BlendMode::register_("lighten", "one", "one");
    expectFactors("lighten", true, "one", "one");
    expectFactors("lighten", false, "one", "one");
    const auto premultiplied = BlendMode::getBlendFactors("lighten", true);

    BlendMode::register_("lighten", "sourceAlpha", "one", false);
    expectFactors("lighten", false, "sourceAlpha", "one");
    expectFactors("lighten", true, "one", "one");
    // Compares pointers, not values: registering the straight kind must leave the stored
    // premultiplied pair itself in place.
    EXPECT_EQ(BlendMode::getBlendFactors("lighten", true), premultiplied);

    // A built-in name already has both kinds: only the given kind changes, and
    // a pair handed out before keeps its values.
    const auto oldNormal = BlendMode::getBlendFactors("normal", false);
    BlendMode::register_("normal", "zero", "one", false);
    expectFactors("normal", false, "zero", "one");
    expectFactors("normal", true, "one", "oneMinusSourceAlpha");
    EXPECT_EQ(oldNormal->source, "sourceAlpha");
}

// One added name and one changed built-in are set up first, as the reset must drop the former and
// restore the latter.
TEST(BlendModeTest, AResetBringsBackTheBuiltInModesAlone) {
    BlendMode::register_("lighten", "one", "one");
    BlendMode::register_("normal", "zero", "one");
    velmora::native::ClassState::resetAll();
    expectInvalid("lighten", true);
    expectFactors("normal", true, "one", "oneMinusSourceAlpha");
}

}  // namespace
