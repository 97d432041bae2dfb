// The main class's statistics overlay: its place and scale on the stage,
// requests made before the context, hiding and showing, its rank above the
// root, touches passing through it, and the draw count it is handed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/core/RenderPathTestSupport.h"
#include "velmora/core/StatsDisplay.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/system/System.h"
#include "velmora/text/MiniBitmapFont.h"

namespace {

using velmora::core::StatsDisplay;
using velmora::core::Velmora;

class VelmoraStatsTest : public coretest::HeadlessStage {
protected:
    void SetUp() override {
        HeadlessStage::SetUp();
        nativeStage = std::make_shared<velmora::native::display::Stage>(320, 480);
    }
    // The stage's topmost child as a statistics display, or null.
    static std::shared_ptr<StatsDisplay> topmost(Velmora& velmora) {
        const auto& stage = velmora.stage();
        if (stage->numChildren() == 0) return nullptr;
        return std::dynamic_pointer_cast<StatsDisplay>(stage->getChildAt(-1));
    }
};

TEST_F(VelmoraStatsTest, TheNinePlacesOfA50By25DisplayOn320By480) {
    struct Case {
        const char* hAlign;
        const char* vAlign;
        double scale;
        double x, y;
    };
    const Case cases[] = {
        {"right", "bottom", 2, 220, 430},     // 320 - 100, 480 - 50
        {"center", "center", 1.5, 122, 221},  // (320 - 75) / 2, (480 - 37.5) / 2, truncated
        {"left", "top", 1, 0, 0},
        {"right", "top", 1.5, 245, 0},
        {"left", "bottom", 0.3, 0, 472.5},  // not rounded
        {"Right", "nowhere", 1, 135, 227},  // any other name centres
    };
    auto velmora = make();
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hAlign) + " " + c.vAlign);
        velmora->showStatsAt(c.hAlign, c.vAlign, c.scale);
        const auto stats = topmost(*velmora);
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->scaleX(), c.scale);
        EXPECT_EQ(stats->scaleY(), c.scale);
        EXPECT_EQ(stats->x(), c.x);
        EXPECT_EQ(stats->y(), c.y);
    }
    // One display all along, on top of the root.
    EXPECT_EQ(velmora->stage()->numChildren(), 2);
    EXPECT_EQ(velmora->stage()->getChildAt(0), velmora->root());
    EXPECT_TRUE(velmora->showStats());
    velmora->showStatsAt();
    EXPECT_EQ(topmost(*velmora)->x(), 0);
    EXPECT_EQ(topmost(*velmora)->scaleX(), 1);
}

TEST_F(VelmoraStatsTest, RequestsBeforeTheContextRunInOrderWhenTheRootArrives) {
    auto velmora = make();
    velmora->showStatsAt("right", "bottom", 2);
    velmora->setShowStats(true);  // waits like showStatsAt()
    velmora->showStatsAt("center", "center", 1.5);
    EXPECT_FALSE(velmora->showStats());
    EXPECT_EQ(velmora->stage()->numChildren(), 0);
    settle();
    ASSERT_TRUE(velmora->showStats());
    const auto stats = topmost(*velmora);
    EXPECT_EQ(stats->x(), 122);
    EXPECT_EQ(stats->y(), 221);
    EXPECT_EQ(stats->scaleX(), 1.5);
    EXPECT_EQ(velmora->stage()->getChildAt(0), velmora->root());
    EXPECT_EQ(velmora->stage()->numChildren(), 2);
    // The requests have left.
    EXPECT_FALSE(velmora->hasEventListener("rootCreated"));
}

// Without a root class no root ever comes: the request runs with the context.
TEST_F(VelmoraStatsTest, ARequestOnAnInstanceWithoutRootClassRunsWithTheContext) {
    rootClass = nullptr;
    auto velmora = make();
    velmora->showStatsAt("right", "bottom", 2);
    settle();
    ASSERT_TRUE(velmora->showStats());
    EXPECT_EQ(topmost(*velmora)->x(), 220);
    EXPECT_EQ(topmost(*velmora)->y(), 430);
    EXPECT_FALSE(velmora->hasEventListener("rootCreated"));
    // It ran once: a new context after a loss leaves the display where it was moved.
    velmora->showStatsAt("left", "top", 1);
    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_EQ(topmost(*velmora)->x(), 0);
}

TEST_F(VelmoraStatsTest, HiddenTheDisplayMovesAndComesBackOnTop) {
    auto velmora = make();
    settle();
    velmora->setShowStats(true);
    const auto stats = topmost(*velmora);
    ASSERT_TRUE(stats);
    velmora->setShowStats(false);
    EXPECT_FALSE(velmora->showStats());
    EXPECT_EQ(stats->parent(), nullptr);
    velmora->showStatsAt("right", "top", 2);
    EXPECT_FALSE(velmora->showStats());
    EXPECT_EQ(stats->x(), 220);

    auto later = std::make_shared<velmora::display::Quad>(10, 10);
    velmora->stage()->addChild(later);
    velmora->setShowStats(true);
    EXPECT_EQ(topmost(*velmora), stats);  // the same display, above what came since
    EXPECT_EQ(stats->x(), 220);
    EXPECT_EQ(stats->scaleY(), 2);
    velmora->setShowStats(true);  // no change
    EXPECT_EQ(velmora->stage()->numChildren(), 3);
}

// Made by a listener of "context3DCreate", before the root exists.
TEST_F(VelmoraStatsTest, ADisplayMadeBeforeTheRootStaysAboveIt) {
    auto velmora = make();
    velmora->addEventListener("context3DCreate",
                              velmora::native::Function::of([&] { velmora->setShowStats(true); }));
    settle();
    ASSERT_EQ(velmora->stage()->numChildren(), 2);
    EXPECT_EQ(velmora->stage()->getChildAt(0), velmora->root());
    EXPECT_TRUE(topmost(*velmora));
}

TEST_F(VelmoraStatsTest, TouchesPassThroughTheDisplay) {
    auto velmora = make();
    settle();
    auto root = std::static_pointer_cast<velmora::display::Sprite>(velmora->root());
    auto below = std::make_shared<velmora::display::Quad>(320, 480);
    root->addChild(below);
    velmora->showStatsAt("left", "top", 2);
    for (const auto& point :
         {velmora::native::geom::Point(1, 1), velmora::native::geom::Point(99, 49)}) {
        EXPECT_EQ(velmora->stage()->hitTest(point, true), below.get());
    }
}

// Glyph boxes from the mini font's description: its place in the atlas, its
// size and its offset below the line's top.
struct Glyph {
    char code;
    int atlasX, atlasY, width, height, yOffset;
};
constexpr Glyph GLYPHS[] = {
    {'F', 78, 31, 4, 5, 2},  {'P', 113, 31, 4, 5, 2}, {'S', 1, 32, 4, 5, 2},
    {':', 28, 27, 1, 3, 4},  {'0', 65, 33, 3, 5, 2},  {'.', 97, 51, 1, 1, 6},
    {'M', 102, 25, 5, 5, 2}, {'E', 57, 26, 4, 5, 2},  {'1', 69, 33, 3, 5, 2},
    {'D', 52, 26, 4, 5, 2},  {'R', 123, 31, 4, 5, 2}, {'W', 120, 25, 5, 5, 2},
};

// The display at the bottom right of a 64 x 48 stage, (14, 23), over a stage
// colour and a green 4 x 4 quad at the top left: its black box, and in it, from x 2, the glyphs of
// its three lines of 8 rows at the pen positions of their advances (F, P, S, E, R, D 5; M, W 6;
// digits 4; colon and point 2; space 3): white where the atlas has ink.
TEST_F(VelmoraStatsTest, AFrameShowsTheGlyphsAtTheirPlacesAndHandsOverTheDrawCount) {
    nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
    velmora::native::system::System::setTotalMemory(10485760);
    auto velmora = make();
    settle();
    velmora->stage()->setColor(0x336699);
    auto root = std::static_pointer_cast<velmora::display::Sprite>(velmora->root());
    // Would share the box's batch, were the display not to draw what came before it.
    auto before = std::make_shared<velmora::display::Quad>(4, 4, 0x00FF00);
    before->setBlendMode("none");
    root->addChild(before);
    velmora->showStatsAt("right", "bottom");
    velmora->render();
    EXPECT_EQ(topmost(*velmora)->drawCount(), 3);  // the quad, the box, the text

    struct Placed {
        char code;
        int penX, line;
    };
    const Placed text[] = {
        {'F', 0, 0},  {'P', 5, 0},  {'S', 10, 0}, {':', 15, 0}, {'0', 20, 0},
        {'.', 24, 0}, {'0', 26, 0}, {'M', 0, 1},  {'E', 6, 1},  {'M', 11, 1},
        {':', 17, 1}, {'1', 22, 1}, {'0', 26, 1}, {'.', 30, 1}, {'0', 32, 1},
        {'D', 0, 2},  {'R', 5, 2},  {'W', 10, 2}, {':', 16, 2}, {'0', 21, 2},
    };
    const int left = 14, top = 23;
    std::vector<std::uint32_t> expected(64 * 48, 0x336699);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            expected[y * 64 + x] = 0x00FF00;
    for (int y = top; y < top + 25; ++y)
        for (int x = left; x < left + 50; ++x)
            expected[y * 64 + x] = 0x000000;
    const auto atlas = velmora::text::MiniBitmapFont::getBitmapData();
    for (const Placed& placed : text) {
        SCOPED_TRACE(::testing::Message() << "glyph " << placed.code);
        const Glyph* glyph = nullptr;
        for (const Glyph& g : GLYPHS)
            if (g.code == placed.code) glyph = &g;
        ASSERT_NE(glyph, nullptr);
        for (int row = 0; row < glyph->height; ++row) {
            for (int column = 0; column < glyph->width; ++column) {
                const std::uint32_t ink =
                    atlas->getPixel32(glyph->atlasX + column, glyph->atlasY + row) >> 24;
                const int x = left + 2 + placed.penX + column;
                const int y = top + placed.line * 8 + glyph->yOffset + row;
                expected[y * 64 + x] = ink << 16 | ink << 8 | ink;
            }
        }
    }

    auto bitmap = std::make_shared<velmora::native::display::BitmapData>(64, 48, false, 0);
    velmora->context()->drawToBitmapData(bitmap);
    int wrong = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const auto result =
                coretest::near(bitmap->getPixel32(x, y) & 0xFFFFFF, expected[y * 64 + x]);
            if (!result && ++wrong <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << result.message();
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
