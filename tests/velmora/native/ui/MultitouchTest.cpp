/*
 * Checks that the process-wide input mode takes exact, case-sensitive names, keeps its value when
 * a name is refused, and returns to its default on a reset.
 */
#include "velmora/native/ui/Multitouch.h"

#include <gtest/gtest.h>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/ui/MultitouchInputMode.h"

namespace {

using velmora::native::ui::Multitouch;
using velmora::native::ui::MultitouchInputMode;

TEST(MultitouchTest, InputModeTakesTheKnownModesOnlyAndResets) {
    EXPECT_EQ(Multitouch::inputMode(), "gesture");
    for (const char* mode : {"touchPoint", "none", "gesture"}) {
        Multitouch::setInputMode(mode);
        EXPECT_EQ(Multitouch::inputMode(), mode);
    }
    // The loop ended on the default, so move off it: otherwise a refusal that fell back to the
    // default would go unseen.
    Multitouch::setInputMode(MultitouchInputMode::TOUCH_POINT);
    for (const char* bad : {"", "TouchPoint", "touchpoint", "gesture "}) {
        EXPECT_THROW(Multitouch::setInputMode(bad), velmora::native::ArgumentError) << bad;
        EXPECT_EQ(Multitouch::inputMode(), "touchPoint");
    }
    velmora::native::ClassState::resetAll();
    EXPECT_EQ(Multitouch::inputMode(), "gesture");
}

}  // namespace
