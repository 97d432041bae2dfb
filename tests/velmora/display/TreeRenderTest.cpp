// The display tree drawing itself: containers with filters, skipped
// children, sprite clip rectangles, frames of the main class and the stage
// drawn into a bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "support/RectangleExpectations.h"
#include "velmora/core/RenderPathTestSupport.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/geom/Rect2D.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/text/FixedMetricsTextEngine.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextField.h"
#include "velmora/textures/RenderTexture.h"

namespace {

using displaytest::quadAt;
using velmora::core::RenderSupport;
using velmora::display::DisplayObject;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::native::geom::Rectangle;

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

// A quad that, while armed, raises after adding itself to the batch; as a
// careless subclass, it may first push a matrix, a clip and a mask of its own.
// The raise may come from a step of its own (a render texture's draw).
class RaisingQuad : public Quad {
public:
    RaisingQuad(double size, std::uint32_t color) : Quad(size, size, color) {}
    void render(RenderSupport& support, double parentAlpha) override {
        Quad::render(support, parentAlpha);
        if (!armed) return;
        if (leavesPushed) {
            support.pushMatrix();
            support.pushClipRect(velmora::geom::Rect2D{0, 0, 4, 4});
            support.pushMask(*stencil);
        }
        if (fail) fail();
        throw velmora::native::Error("drawing failed");
    }
    bool armed = true;
    bool leavesPushed = false;
    std::function<void()> fail;
    std::shared_ptr<Quad> stencil = quadAt(0, 0, 2, 2, 0xFFFFFF);
};

// Draws the object, then, while armed, raises.
class RaisingFilter : public velmora::filters::FragmentFilter {
public:
    void render(DisplayObject& object, RenderSupport& support, double parentAlpha) override {
        object.render(support, parentAlpha);
        if (armed) throw velmora::native::Error("filter failed");
    }
    bool armed = true;
};

TEST_F(TreeRenderTest, ARaisingChildLeavesEveryStackAsItWasAndTheNextFrameIsRight) {
    start(32, 16);
    enum class Through { itself, textureDraw, textureBlock };
    struct Case {
        const char* name;
        bool filtered;      // the raise comes from the child's filter
        bool leavesPushed;  // the child pushes a matrix, clip and mask before it raises
        bool plain;         // the child sits in the root, neither clipped nor masked
        bool maskRaises;    // the mask's drawing raises as it is pushed (and popped)
        // A green "add" quad before the child, whose quads (the child adds too)
        // are still pending when it raises; after the failed frame it makes
        // way for a blue "add" quad elsewhere.
        bool replaced = false;
        Through through = Through::itself;
    };
    const Case cases[] = {
        {"raising leaf", false, false, false, false},
        {"raising filter", true, false, false, false},
        {"raising leaf that leaves entries pushed", false, true, false, false},
        // Nothing on the way out draws the failed frame's pending quads.
        {"raising leaf, neither clipped nor masked", false, false, true, false},
        {"raising mask", false, false, false, true},
        // Nothing of the failed frame is left for the next one to draw.
        {"pending add batch, raising leaf", false, false, true, false, true},
        {"pending add batch, raising filter", true, false, true, false, true},
        {"pending add batch, raising mask", false, false, false, true, true},
        {"pending add batch, raising render texture draw", false, false, true, false, true,
         Through::textureDraw},
        {"pending add batch, raising render texture block", false, false, true, false, true,
         Through::textureBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A red quad at half alpha on (0, 0, 8, 8), drawn before the failure;
        // then a sprite at x 8 clipped to (8, 0, 16, 16) on the stage, holding
        // a container masked to (12, 0, 8, 8) around the failing child, a
        // green quad at half alpha on (8, 0, 16, 16) (or that quad alone).
        auto root = std::make_shared<Sprite>();
        root->addChild(quadAt(0, 0, 8, 8, 0xFF0000));
        root->getChildAt(0)->setAlpha(0.5);
        auto removed = quadAt(24, 0, 8, 8, 0x00FF00);
        auto added = quadAt(24, 8, 8, 8, 0x0000FF);
        removed->setBlendMode("add");
        added->setBlendMode("add");
        if (c.replaced) root->addChild(removed);
        auto clipped = std::make_shared<Sprite>();
        clipped->setX(8);
        clipped->setClipRect(std::make_shared<Rectangle>(0, 0, 16, 16));
        auto masked = std::make_shared<Sprite>();
        auto mask = std::make_shared<RaisingQuad>(8, 0xFFFFFF);
        mask->setX(4);
        mask->armed = c.maskRaises;
        masked->setMask(mask);
        auto child = std::make_shared<RaisingQuad>(16, 0x00FF00);
        child->setAlpha(0.5);
        if (c.replaced) child->setBlendMode("add");
        child->leavesPushed = c.leavesPushed;
        child->armed = !c.maskRaises;
        auto texture = std::make_shared<velmora::textures::RenderTexture>(8, 8, false, 1);
        auto inner = std::make_shared<RaisingQuad>(4, 0xFFFFFF);
        if (c.through == Through::textureDraw) {
            child->fail = [&] { texture->draw(inner); };
        } else if (c.through == Through::textureBlock) {
            child->fail = [&] {
                texture->drawBundled(velmora::native::Function::of([&] {
                    texture->draw(quadAt(0, 0, 4, 4, 0xFFFFFF));
                    throw velmora::native::Error("block failed");
                }));
            };
        }
        auto filter = std::make_shared<RaisingFilter>();
        if (c.filtered) {
            child->armed = false;
            child->setFilter(filter);
        } else {
            filter->armed = false;
        }
        if (c.plain) {
            child->setX(8);
            root->addChild(child);
        } else {
            masked->addChild(child);
            clipped->addChild(masked);
            root->addChild(clipped);
        }

        // Frames as the main class draws them, through one support.
        RenderSupport support;
        const auto frame = [&] {
            support.nextFrame();
            support.setStencilReferenceValue(0);
            support.setRenderTarget(nullptr);
            support.setProjectionMatrix(0, 0, mWidth, mHeight);
            RenderSupport::clear(0x000000, 1.0);
            // Something of the caller's own on every stack but the 3D one
            // and the masks, which the frame must leave as it found it.
            support.pushMatrix();
            support.pushClipRect(velmora::geom::Rect2D{0, 0, 32, 16});
            root->render(support, 1.0);
        };
        const auto finish = [&] {
            support.popClipRect();
            support.popMatrix();
            support.finishQuadBatch();
            return support.drawCount();
        };
        EXPECT_THROW(frame(), velmora::native::Error);
        EXPECT_EQ(support.matrixDepth(), 1);
        EXPECT_EQ(support.matrix3DDepth(), 0);
        EXPECT_EQ(support.clipRectDepth(), 1);
        EXPECT_EQ(support.maskDepth(), 0);
        EXPECT_EQ(support.stencilReferenceValue(), 0u);
        EXPECT_EQ(support.blendMode(), "normal");
        EXPECT_EQ(velmora::geom::Matrix2D::of(support.modelViewMatrix()),
                  velmora::geom::Matrix2D{});

        // The next frame draws each quad once: half red, and half green in
        // the clip and mask only (or all of it), and the blue quad that
        // replaced the green one, which is gone.
        child->armed = false;
        filter->armed = false;
        mask->armed = false;
        if (c.replaced) {
            root->removeChild(removed);
            root->addChildAt(added, 1);
        }
        frame();
        const std::int32_t draws = finish();
        const auto pixels = readBack();
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                // Half alpha over black: 0x80 or 0x7F per channel.
                std::uint32_t expected = 0;
                if (x < 8 && y < 8) expected = 0x800000;
                if (c.plain ? x >= 8 && x < 24 : x >= 12 && x < 20 && y < 8) {
                    expected = 0x008000;
                }
                if (c.replaced && x >= 24 && y >= 8) expected = 0x0000FF;
                ASSERT_TRUE(coretest::near(rgb(*pixels, x, y), expected)) << x << ", " << y;
            }
        }
        // As many draws as a frame after a clean one.
        frame();
        EXPECT_EQ(draws, finish());
        support.dispose();
        texture->dispose();
    }
}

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
        "drawing", velmora::native::Function::of([&calls, container] {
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

// A label whose formatText hook runs a step once.
class HookedLabel : public velmora::text::TextField {
public:
    explicit HookedLabel(const char* font) : TextField(40, 10, "a", font) {}
    std::function<void()> onFormat;

protected:
    void formatText(velmora::native::text::TextField&,
                    velmora::native::text::TextFormat&) override {
        if (const auto step = std::exchange(onFormat, nullptr)) step();
    }
};

TEST_F(TreeRenderTest, ALabelThatLeavesItsPanelDuringItsRedrawIsHeldWhileMeasured) {
    // The label, held only by its panel and not drawn yet, redraws as the
    // panel is measured; its own "added" listener (a part of it joins it) or
    // its formatText hook takes it out of the panel.
    start(32, 8);
    velmora::native::text::TextEngine::use(
        std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    struct Case {
        const char* label;
        // The hook runs for a font of the host only.
        const char* font;
        bool byHook;
    };
    for (const Case c : {Case{"added listener", velmora::text::BitmapFont::MINI, false},
                         Case{"formatText hook", "Verdana", true}}) {
        SCOPED_TRACE(c.label);
        auto panel = std::make_shared<Sprite>();
        auto label = std::make_shared<HookedLabel>(c.font);
        panel->addChild(label);
        HookedLabel* raw = label.get();
        if (c.byHook) {
            label->onFormat = [raw] { raw->removeFromParent(); };
        } else {
            label->addEventListener("added", velmora::native::Function::of([raw] {
                                        if (raw->parent()) raw->removeFromParent();
                                    }));
        }
        const std::weak_ptr<HookedLabel> watched = label;
        label.reset();
        // Measured in the panel, which it left: not connected.
        EXPECT_THROW(panel->getBounds(panel.get()), velmora::native::ArgumentError);
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(panel->numChildren(), 0);
    }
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

TEST_F(TreeRenderTest, AMaskMarksTheStencilOnlyWhateverTheBlendModeInForce) {
    // A mask is drawn at alpha 0 under the masked object's blend mode, and
    // its children under their own: "none" writes that transparent black,
    // "mask" multiplies the colour by an alpha of 0. Either blackened the
    // mask's whole area. Only the masked quad (x 0 to 4) may draw.
    start(16, 8);
    constexpr std::uint32_t BACKGROUND = 0x204060;
    for (const char* mode : {"normal", "add", "none", "mask"}) {
        for (const bool inSprite : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (inSprite ? ", on a child of the mask" : ""));
            auto root = std::make_shared<Sprite>();
            auto masked = quadAt(0, 0, 4, 8, 0x00FF00);
            std::shared_ptr<DisplayObject> mask = quadAt(0, 0, 16, 8, 0xFFFFFF);
            if (inSprite) {
                mask->setBlendMode(mode);
                auto holder = std::make_shared<Sprite>();
                holder->addChild(mask);
                mask = holder;
            } else {
                masked->setBlendMode(mode);
            }
            masked->setMask(mask);
            root->addChild(masked);
            draw(*root, BACKGROUND);
            const auto pixels = readBack();
            for (int y = 0; y < 8; y += 7) {
                for (int x = 4; x < 16; ++x) {
                    EXPECT_TRUE(coretest::near(rgb(*pixels, x, y), BACKGROUND)) << x << ", " << y;
                }
            }
        }
    }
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
    EXPECT_EQ(outer->hitTest(velmora::native::geom::Point(10, 10)),
              nullptr);  // outside (0, 0, 10, 10)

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
    auto larger = std::make_shared<velmora::native::display::BitmapData>(20, 8, false, 0xFF00FF00);
    EXPECT_EQ(stage.drawToBitmapData(larger, false), larger);
    EXPECT_EQ(larger->getPixel32(18, 0), 0xFF00FF00u);
    EXPECT_EQ(larger->getPixel32(0, 0), 0xFF336699u);
}

TEST_F(TreeRenderTest, ATreeFarDeeperThanAThreadStackIsMeasuredHitTestedAndDrawn) {
    // A chain of sprites, every 10,000th one unit to the right, with a red
    // 4 × 4 quad at (1, 2) at the bottom. Each walk nests once per level:
    // 20,000 levels pass the sanitized build's stack, 50,000 the plain one's.
    start(20, 8);
    for (const int depth : {20000, 50000}) {
        SCOPED_TRACE(depth);
        int made = 0;
        Sprite* bottom = nullptr;
        auto root = displaytest::deepChain(
            depth,
            [&made] {
                auto next = std::make_shared<Sprite>();
                if (++made % 10000 == 0) next->setX(1);
                return next;
            },
            bottom);
        const auto quad = quadAt(1, 2, 4, 4, 0xFF0000);
        int heard = 0;
        quad->addEventListener("ping", velmora::native::Function::of([&heard] { ++heard; }));
        bottom->addChild(quad);
        const double left = 1 + depth / 10000;

        EXPECT_EQ(root->boundsIn(nullptr), (velmora::geom::Rect2D{left, 2, 4, 4}));
        EXPECT_EQ(root->hitTestAt({left + 1, 3}, false), quad.get());
        EXPECT_EQ(root->hitTestAt({left - 1, 3}, false), nullptr);
        root->broadcastEventWith("ping");
        EXPECT_EQ(heard, 1);
        for (const bool flattened : {false, true}) {
            SCOPED_TRACE(flattened ? "flattened" : "as a tree");
            if (flattened) root->flatten();
            draw(*root);
            const auto pixels = readBack();
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= left && x < left + 4;
                EXPECT_EQ(rgb(*pixels, x, 3), inside ? 0xFF0000u : 0u) << x;
            }
            EXPECT_EQ(rgb(*pixels, static_cast<int>(left), 6), 0u);
        }
    }
}

TEST_F(TreeRenderTest, AChainOfMasksFarDeeperThanAThreadStackIsHitTested) {
    // Each quad masked by the next: a hit test follows the whole chain, one
    // nested test per mask, as does disposing it. Linked front to back, each
    // new mask has none yet, so building stays linear.
    start(20, 8);
    const auto first = quadAt(0, 0, 10, 10, 0xFF0000);
    auto last = first;
    for (int i = 0; i < 50000; ++i) {
        const auto next = quadAt(0, 0, 10, 10, 0xFF0000);
        last->setMask(next);
        last = next;
    }
    EXPECT_EQ(first->hitTestAt({5, 5}, false), first.get());
    // The last mask leaves the point out, so every one before it does.
    last->setX(20);
    EXPECT_EQ(first->hitTestAt({5, 5}, false), nullptr);
    // Disposing and releasing follow the chain as well.
    first->dispose();
    EXPECT_EQ(first->mask(), nullptr);
}

TEST_F(TreeRenderTest, AChainOfMasksFarDeeperThanAThreadStackIsReleasedWithoutDisposal) {
    // dispose() unlinks every mask first; without it each object lets its
    // mask go one level deeper, and 200,000 levels of that need far more than
    // an 8 MiB stack.
    auto first = quadAt(0, 0, 10, 10, 0xFF0000);
    auto last = first;
    for (int i = 0; i < 200000; ++i) {
        const auto next = quadAt(0, 0, 10, 10, 0xFF0000);
        last->setMask(next);
        last = next;
    }
    const std::weak_ptr<DisplayObject> lastMask = last;
    last.reset();
    first.reset();
    EXPECT_TRUE(lastMask.expired());
}

}  // namespace
