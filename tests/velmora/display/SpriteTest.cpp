/*
 * Checks that a plain Sprite can be created directly, starts without children or touch grouping,
 * and takes its width from an added child.
 */
#include "velmora/display/Sprite.h"

#include <gtest/gtest.h>

#include "velmora/display/TestLeaf.h"

namespace {

TEST(SpriteTest, IsAnEmptyConcreteContainer) {
    auto sprite = std::make_shared<velmora::display::Sprite>();
    EXPECT_EQ(sprite->qualifiedClassName(), "velmora.display::Sprite");
    EXPECT_EQ(sprite->numChildren(), 0);
    EXPECT_FALSE(sprite->touchGroup());
    sprite->addChild(displaytest::leaf(4, 3));
    EXPECT_EQ(sprite->width(), 4);
}

}  // namespace
