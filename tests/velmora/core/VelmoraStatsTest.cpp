// The main class's statistics overlay: its place and scale on the stage,
// requests made before the context, hiding and showing, its rank above the
// root, touches passing through it, and the draw count it is handed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "native/display/Stage.h"
#include "native/geom/Point.h"
#include "velmora/core/StatsDisplay.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"

namespace {

using velmora::core::StatsDisplay;
using velmora::core::Velmora;

class VelmoraStatsTest : public coretest::HeadlessStage {
protected:
    void SetUp() override {
        HeadlessStage::SetUp();
        nativeStage = std::make_shared<native::display::Stage>(320, 480);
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
                              native::Function::of([&] { velmora->setShowStats(true); }));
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
    for (const auto& point : {native::geom::Point(1, 1), native::geom::Point(99, 49)}) {
        EXPECT_EQ(velmora->stage()->hitTest(point, true), below.get());
    }
}

}  // namespace
