// The display tree drawing itself: containers with filters, skipped
// children, sprite clip rectangles, frames of the main class and the stage
// drawn into a bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "native/Function.h"
#include "native/display/BitmapData.h"
#include "native/geom/Rectangle.h"
#include "support/RectangleExpectations.h"
#include "velmora/core/RenderPathTestSupport.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/filters/FragmentFilter.h"

namespace {

using displaytest::quadAt;
using native::geom::Rectangle;
using velmora::core::RenderSupport;
using velmora::display::DisplayObject;
using velmora::display::Quad;
using velmora::display::Sprite;

// Draws the object shifted 8 units right, in its place; counts its calls.
class ShiftFilter : public velmora::filters::FragmentFilter {
public:
    void render(DisplayObject& object, RenderSupport& support, double parentAlpha) override {
        ++renders;
        support.translateMatrix(8, 0);
        object.render(support, parentAlpha);
    }
    void dispose() override { ++disposals; }
    int renders = 0;
    int disposals = 0;
};

class TreeRenderTest : public coretest::RenderPath {};

// A quad that dispatches "drawing" when its render begins, then batches
// itself: its own code still runs after the listeners.
class AnnouncingQuad : public Quad {
public:
    using Quad::Quad;
    void render(RenderSupport& support, double parentAlpha) override {
        dispatchEventWith("drawing");
        Quad::render(support, parentAlpha);
    }
};

TEST_F(TreeRenderTest, AListenerMayRemoveAddAndDisposeChildrenOfTheContainerDrawingThem) {
    start(16, 4);
    auto root = std::make_shared<Sprite>();
    // Four 4 x 4 quads side by side; the second announces its drawing.
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    for (int i = 0; i < 4; ++i) {
        std::shared_ptr<Quad> quad = i == 1 ? std::make_shared<AnnouncingQuad>(4, 4, colours[i])
                                            : std::make_shared<Quad>(4, 4, colours[i]);
        quad->setX(4.0 * i);
        root->addChild(quad);
    }
    // The listener takes out the child before, the one being drawn and the
    // one after it, disposing each, and adds a white quad over the first
    // place; nothing but the tree holds the removed ones.
    int calls = 0;
    Sprite* container = root.get();
    root->getChildAt(1)->addEventListener(
        "drawing", native::Function::of([&calls, container] {
            if (calls++ > 0) return;
            for (int i = 0; i < 3; ++i)
                container->removeChildAt(0, true);
            container->addChild(std::make_shared<Quad>(4, 4, 0xFFFFFF));
        }));
    draw(*root);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(root->numChildren(), 2);
    // Drawn: the first quad before the change and the announcing one, which
    // finished its own render; the loop then ends at the list's new length.
    auto pixels = readBack();
    const std::uint32_t first[] = {0xFF0000, 0x00FF00, 0, 0};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(rgb(*pixels, x, 1), first[x / 4]) << "first frame, x " << x;
    // The next frame draws what the list holds now: the yellow and the white quad.
    draw(*root);
    pixels = readBack();
    const std::uint32_t second[] = {0xFFFFFF, 0, 0, 0xFFFF00};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(rgb(*pixels, x, 1), second[x / 4]) << "second frame, x " << x;
}

TEST_F(TreeRenderTest, ChildrenWithoutAVisibleAreaAreSkippedAndFiltersDrawTheirObjects) {
    start(32, 8);
    auto root = std::make_shared<Sprite>();
    struct Child {
        const char* name;
        void (*hide)(DisplayObject&);
    };
    const Child hidden[] = {
        {"alpha 0", [](DisplayObject& o) { o.setAlpha(0); }},
        {"invisible", [](DisplayObject& o) { o.setVisible(false); }},
        {"scale 0", [](DisplayObject& o) { o.setScaleY(0); }},
    };
    for (std::size_t i = 0; i < std::size(hidden); ++i) {
        auto quad = quadAt(static_cast<double>(i) * 2, 0, 2, 2, 0x00FF00);
        hidden[i].hide(*quad);
        quad->setFilter(std::make_shared<ShiftFilter>());
        root->addChild(quad);
    }
    auto filtered = quadAt(0, 4, 4, 4, 0xFF0000);
    auto filter = std::make_shared<ShiftFilter>();
    filtered->setFilter(filter);
    root->addChild(filtered);
    EXPECT_EQ(draw(*root), 1);
    const auto pixels = readBack();
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(rgb(*pixels, x, 0), 0u) << x;  // nothing hidden shows
        EXPECT_EQ(rgb(*pixels, x, 5), x >= 8 && x < 12 ? 0xFF0000u : 0u) << x;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::static_pointer_cast<ShiftFilter>(root->getChildAt(i)->filter())->renders, 0);
    }
    EXPECT_EQ(filter->renders, 1);
    // Disposing the object disposes its filter.
    filtered->dispose();
    EXPECT_EQ(filter->disposals, 1);
}

TEST_F(TreeRenderTest, ClipRectsOfNestedAndScaledSprites) {
    start(64, 48);
    // Outer: at (8, 8), scale 2, clip (0, 0, 10, 10): the box (8, 8, 20, 20).
    // Inner: at (5, 5) in it, clip (0, 0, 10, 10): (18, 18, 20, 20), cut to (18, 18, 10, 10).
    auto outer = std::make_shared<Sprite>();
    outer->setX(8);
    outer->setY(8);
    outer->setScaleX(2);
    outer->setScaleY(2);
    outer->setClipRect(std::make_shared<Rectangle>(0, 0, 10, 10));
    auto inner = std::make_shared<Sprite>();
    inner->setX(5);
    inner->setY(5);
    inner->setClipRect(std::make_shared<Rectangle>(0, 0, 10, 10));
    outer->addChild(quadAt(-10, -10, 40, 40, 0x0000FF));
    inner->addChild(quadAt(-10, -10, 40, 40, 0xFF0000));
    outer->addChild(inner);
    auto& stage = *velmora->stage();
    stage.setColor(0x000000);
    stage.addChild(outer);

    testsupport::expectRectNear(*inner->getClipRect(&stage), Rectangle(18, 18, 20, 20));
    testsupport::expectRectNear(*outer->getClipRect(&stage), Rectangle(8, 8, 20, 20));
    testsupport::expectRectNear(*outer->getBounds(&stage), Rectangle(8, 8, 20, 20));
    EXPECT_EQ(outer->hitTest(native::geom::Point(10, 10)), nullptr);  // outside (0, 0, 10, 10)

    velmora->render();
    const auto pixels = readBack();
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint32_t expected = 0;
            if (x >= 8 && x < 28 && y >= 8 && y < 28) expected = 0x0000FF;
            if (x >= 18 && x < 28 && y >= 18 && y < 28) expected = 0xFF0000;
            ASSERT_EQ(rgb(*pixels, x, y), expected) << x << ", " << y;
        }
    }

    // Rotated by 45° about its origin: the box around the turned square.
    outer->setScaleX(1);
    outer->setScaleY(1);
    outer->setRotation(std::numbers::pi / 4);
    const auto turned = outer->getClipRect(&stage);
    const double half = 10 * std::sqrt(0.5);
    testsupport::expectRectNear(*turned, Rectangle(8 - half, 8, 2 * half, 2 * half), 1e-9);
}

TEST_F(TreeRenderTest, ClipRectIsCopiedAndAnEmptyOneHidesEverything) {
    start(16, 16);
    auto sprite = std::make_shared<Sprite>();
    EXPECT_EQ(sprite->getClipRect(nullptr), nullptr);
    auto given = std::make_shared<Rectangle>(0, 0, 0, 8);
    sprite->setClipRect(given);
    given->width = 8;  // the sprite keeps its own copy
    EXPECT_EQ(sprite->clipRect()->width, 0);
    sprite->addChild(quadAt(0, 0, 16, 16, 0xFF0000));
    velmora->stage()->setColor(0x000000);
    velmora->stage()->addChild(sprite);
    velmora->render();
    EXPECT_EQ(rgb(*readBack(), 0, 0), 0u);  // not even the pixel at the origin
    sprite->clipRect()->width = 4;          // the sprite's own object: clipping follows
    velmora->render();
    const auto pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 3, 3), 0xFF0000u);
    EXPECT_EQ(rgb(*pixels, 4, 3), 0u);
    sprite->setClipRect(nullptr);
    EXPECT_EQ(sprite->clipRect(), nullptr);
}

TEST_F(TreeRenderTest, TheStageDrawsIntoABitmap) {
    start(16, 8);
    auto& stage = *velmora->stage();
    stage.setColor(0x336699);
    auto quad = quadAt(4, 2, 4, 4, 0xFF0000);
    quad->setAlpha(0.5);
    stage.addChild(quad);
    struct Case {
        bool transparent;
        std::uint32_t background;  // ARGB as the bitmap keeps it
        std::uint32_t quad;
    };
    // Transparent: red at half alpha over transparent black reads back as
    // straight red at alpha 0x80; opaque: over the stage colour.
    for (const Case c : {Case{true, 0x00000000, 0x80FF0000}, Case{false, 0xFF336699, 0xFF99334C}}) {
        const auto bitmap = stage.drawToBitmapData(nullptr, c.transparent);
        ASSERT_EQ(bitmap->width(), 16);
        ASSERT_EQ(bitmap->height(), 8);
        EXPECT_EQ(bitmap->getPixel32(0, 0), c.background);
        const std::uint32_t pixel = bitmap->getPixel32(5, 3);
        EXPECT_TRUE(coretest::near(pixel, c.quad)) << std::hex << pixel;
        EXPECT_EQ(pixel >> 24, c.quad >> 24);
    }
    // A bitmap of one's own keeps what lies beyond the back buffer.
    auto larger = std::make_shared<native::display::BitmapData>(20, 8, false, 0xFF00FF00);
    EXPECT_EQ(stage.drawToBitmapData(larger, false), larger);
    EXPECT_EQ(larger->getPixel32(18, 0), 0xFF00FF00u);
    EXPECT_EQ(larger->getPixel32(0, 0), 0xFF336699u);
}

}  // namespace
