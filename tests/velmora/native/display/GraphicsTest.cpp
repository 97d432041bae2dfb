/*
 * Issues drawing calls on a shape's graphics and compares the recorded list, command by command,
 * with the expected kinds, values, colours and alphas, then checks that clearing empties it.
 */
#include "velmora/native/display/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "velmora/native/display/Shape.h"

namespace {

using velmora::native::display::Graphics;
using Kind = Graphics::Command::Kind;

TEST(GraphicsTest, RecordsCommandsInCallOrderUntilCleared) {
    velmora::native::display::Shape shape;
    Graphics& g = shape.graphics();
    g.lineStyle(1.5, 0x000000, 0.3);
    g.drawCircle(16, 16, 13.5);
    g.beginFill(0xAAFFFFFF, 0.4);  // the top byte is not part of the colour
    g.drawRect(0, 0, 640, 480);
    g.endFill();
    const Graphics::Command expected[] = {
        {Kind::LineStyle, {1.5, 3, 0, 0}, 0x000000, 0.3},
        {Kind::DrawCircle, {16, 16, 13.5, 0}},
        {Kind::BeginFill, {0, 0, 0, 0}, 0xFFFFFF, 0.4},
        {Kind::DrawRect, {0, 0, 640, 480}},
        {Kind::EndFill},
    };
    // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(g.commands().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_TRUE(g.commands()[i] == expected[i]) << "command " << i;
    }

    g.lineStyle();  // no line from here on
    // An absent line is recorded as a NaN width, which equals nothing, itself included, so it
    // needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(g.commands().back().values[0]));
    g.clear();
    EXPECT_TRUE(shape.graphics().commands().empty());
}

}  // namespace
