/*
 * Checks that the static Capabilities values start at their defaults, take what the setters give
 * them, and return to the defaults on a reset.
 */
#include "velmora/native/system/Capabilities.h"

#include <gtest/gtest.h>

#include "velmora/native/ClassState.h"

namespace {

using velmora::native::system::Capabilities;

TEST(CapabilitiesTest, DefaultsDescribeALinuxDesktopHostAndTestsCanPlayOthers) {
    EXPECT_EQ(Capabilities::playerType(), "Desktop");
    EXPECT_EQ(Capabilities::version(), "LNX 15,0,0,0");
    EXPECT_FALSE(Capabilities::isDebugger());

    Capabilities::setPlayerType("PlugIn");
    Capabilities::setVersion("LNX 14,0,0,179");
    Capabilities::setIsDebugger(true);
    EXPECT_EQ(Capabilities::playerType(), "PlugIn");
    EXPECT_EQ(Capabilities::version(), "LNX 14,0,0,179");
    EXPECT_TRUE(Capabilities::isDebugger());

    // The values are static and outlive the test body, so this reset also keeps the overrides from
    // later tests in the same process.
    velmora::native::ClassState::resetAll();
    EXPECT_EQ(Capabilities::playerType(), "Desktop");
    EXPECT_EQ(Capabilities::version(), "LNX 15,0,0,0");
    EXPECT_FALSE(Capabilities::isDebugger());
}

}  // namespace
