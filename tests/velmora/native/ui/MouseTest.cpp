/*
 * Checks the process-wide cursor settings: a refused name throws and leaves the cursor set before
 * in force, and resetting the class state brings back the defaults.
 */
#include "velmora/native/ui/Mouse.h"

#include <gtest/gtest.h>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/ui/MouseCursor.h"

namespace {

using velmora::native::ui::Mouse;
using velmora::native::ui::MouseCursor;

TEST(MouseTest, CursorSettingsTakeTheKnownCursorsOnlyAndReset) {
    EXPECT_TRUE(Mouse::supportsCursor());
    EXPECT_EQ(Mouse::cursor(), "auto");

    Mouse::setSupportsCursor(false);
    Mouse::setCursor(MouseCursor::BUTTON);
    EXPECT_FALSE(Mouse::supportsCursor());
    EXPECT_EQ(Mouse::cursor(), "button");
    for (const char* bad : {"", "Button", "pointer"}) {
        EXPECT_THROW(Mouse::setCursor(bad), velmora::native::ArgumentError) << bad;
        EXPECT_EQ(Mouse::cursor(), "button");
    }
    Mouse::setCursor("auto");
    EXPECT_EQ(Mouse::cursor(), "auto");

    // Move the cursor off its default again, so that the reset has something to undo;
    // supportsCursor is still false from above.
    Mouse::setCursor(MouseCursor::BUTTON);
    velmora::native::ClassState::resetAll();
    EXPECT_TRUE(Mouse::supportsCursor());
    EXPECT_EQ(Mouse::cursor(), "auto");
}

}  // namespace
