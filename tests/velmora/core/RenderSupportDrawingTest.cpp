// The render support drawing quads: batches and draw calls, blend modes in
// pixels, clipping, stencil masks, the shared programs and a lost context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/RaisedError.h"
#include "support/RectangleExpectations.h"
#include "velmora/core/RenderPathTestSupport.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/RectangleUtil.h"

// A program's own kind of image, as the error names it.
namespace drawing_test {
class Badge : public velmora::display::Image {
public:
    using Image::Image;
};
}  // namespace drawing_test

namespace {

using coretest::near;
using displaytest::quadAt;
using testsupport::raisedBy;
using velmora::core::RenderSupport;
using velmora::display::BlendMode;
using velmora::display::DisplayObject;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::QuadBatch;
using velmora::display::Sprite;
using velmora::native::geom::Rectangle;

// Shows the batch list.
class InspectedSupport : public RenderSupport {
public:
    using RenderSupport::clipRectStackSize;
    using RenderSupport::currentQuadBatchID;
    using RenderSupport::handedScissorRectangle;
    using RenderSupport::quadBatches;
};

class RenderSupportDrawingTest : public coretest::RenderPath {};

TEST_F(RenderSupportDrawingTest, QuadsAreDrawnInBatchesOfAtMost16383) {
    start(256, 128);
    // N quads of one pixel each, row by row, each in a colour of its own.
    const auto colorOf = [](int i) { return (static_cast<std::uint32_t>(i) * 2654435761u) >> 8; };
    for (const int n : {1, 16, 17, 16383, 16384, 32767}) {
        SCOPED_TRACE(n);
        auto sprite = std::make_shared<Sprite>();
        for (int i = 0; i < n; ++i)
            sprite->addChild(quadAt(i % 256, i / 256, 1, 1, colorOf(i)));
        const int expected = (n + 16382) / 16383;
        EXPECT_EQ(draw(*sprite, 0x000000), expected);
        EXPECT_EQ(contextDraws, static_cast<std::uint64_t>(expected));
        const auto pixels = readBack();
        for (int i = 0; i < 256 * 128; ++i) {
            const std::uint32_t expected = i < n ? colorOf(i) : 0;
            if (rgb(*pixels, i % 256, i / 256) != expected) {
                ADD_FAILURE() << "pixel " << i;
                break;
            }
        }
    }
}

TEST_F(RenderSupportDrawingTest, OnlyABlendModeChangeSplitsColouredQuads) {
    start(16, 16);
    struct Case {
        const char* name;
        std::vector<const char*> modes;
        bool varyTint;
        std::int32_t draws;
    };
    const Case cases[] = {
        {"equal state", {"normal", "normal", "normal"}, false, 1},
        {"tint and alpha differ", {"normal", "normal", "normal"}, true, 1},
        {"auto keeps the mode in force", {"normal", "auto", "normal"}, true, 1},
        {"a mode in between", {"normal", "add", "normal"}, false, 3},
        {"two runs", {"add", "add", "screen"}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sprite = std::make_shared<Sprite>();
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            auto quad =
                quadAt(static_cast<double>(i), 0, 1, 1, c.varyTint && i == 1 ? 0xFF0000 : 0xFFFFFF);
            if (c.varyTint && i == 2) quad->setAlpha(0.5);
            quad->setBlendMode(c.modes[i]);
            sprite->addChild(quad);
        }
        EXPECT_EQ(draw(*sprite), c.draws);
        EXPECT_EQ(contextDraws, static_cast<std::uint64_t>(c.draws));
    }
}

TEST_F(RenderSupportDrawingTest, BlendModesAgainstHandComputedPixels) {
    start(8, 8);
    // Background (128, 64, 32) opaque; the quad 0x40C0FF at alpha 0.6, so a
    // premultiplied source is (38.4, 115.2, 153, 153) and a straight one
    // (64, 192, 255, 153); result = source × source factor + background ×
    // destination factor.
    struct Case {
        const char* mode;
        bool premultiplied;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"none", true, 0x267399},       // (38.4, 115.2, 153)
        {"normal", true, 0x5A8DA6},     // s + 0.4 d = (89.6, 140.8, 165.8)
        {"add", true, 0xA6B3B9},        // s + d = (166.4, 179.2, 185)
        {"multiply", true, 0x463720},   // s d / 255 + 0.4 d = (70.5, 54.5, 32)
        {"screen", true, 0x9396A6},     // s + d (1 − s / 255) = (147.1, 150.3, 165.8)
        {"erase", true, 0x331A0D},      // 0.4 d = (51.2, 25.6, 12.8)
        {"mask", true, 0x4D2613},       // 0.6 d = (76.8, 38.4, 19.2)
        {"below", true, 0x804020},      // (1 − 1) s + 1 d
        {"none", false, 0x40C0FF},      // s
        {"normal", false, 0x5A8DA6},    // 0.6 s + 0.4 d
        {"add", false, 0xA6B3B9},       // 0.6 s + 1 d (destination alpha 1)
        {"multiply", false, 0x534A2D},  // s d / 255 + 0.4 d = (83.3, 73.8, 44.8)
        {"screen", false, 0xA6B3B9},    // 0.6 s + d
        {"erase", false, 0x331A0D},    {"mask", false, 0x4D2613}, {"below", false, 0x804020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.premultiplied ? " premultiplied" : " straight"));
        auto sprite = std::make_shared<Sprite>();
        auto quad = quadAt(0, 0, 8, 8, 0x40C0FF, c.premultiplied);
        quad->setAlpha(0.6);
        quad->setBlendMode(c.mode);
        sprite->addChild(quad);
        draw(*sprite, 0x804020);
        EXPECT_TRUE(near(rgb(*readBack(), 3, 3), c.expected));
    }
}

TEST_F(RenderSupportDrawingTest, RegisteredModesDrawAndAutoInherits) {
    start(8, 8);
    // Background × source colour.
    BlendMode::register_("darkenBy", "zero", "sourceColor");
    // The mode is set on the outer sprite; the inner sprite and the quad keep "auto".
    auto root = std::make_shared<Sprite>();
    auto outer = std::make_shared<Sprite>();
    outer->setBlendMode("darkenBy");
    auto inner = std::make_shared<Sprite>();
    auto quad = quadAt(0, 0, 8, 8, 0x40C0FF);
    quad->setAlpha(0.6);
    inner->addChild(quad);
    outer->addChild(inner);
    root->addChild(outer);
    draw(*root, 0x804020);
    // (128 × 38.4, 64 × 115.2, 32 × 153) / 255.
    EXPECT_TRUE(near(rgb(*readBack(), 4, 4), 0x131D13));
}

TEST_F(RenderSupportDrawingTest, ScissorFollowsTheProjectionIntoBackBufferPixels) {
    // A stage of 400 × 300 on an 800 × 600 back buffer: two pixels per unit.
    start(800, 600);
    struct Case {
        Rectangle clip;
        int left, top, right, bottom;  // the pixels drawn, right and bottom outside
    };
    const Case cases[] = {
        {Rectangle(0, 0, 100, 100), 0, 0, 200, 200},
        {Rectangle(300, 200, 200, 200), 600, 400, 800, 600},  // beyond the stage: cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        InspectedSupport support;
        support.setProjectionMatrix(0, 0, 400, 300);
        RenderSupport::clear(0x000000, 1.0);
        support.pushClipRect(c.clip);
        testsupport::expectRectNear(InspectedSupport::handedScissorRectangle(),
                                    Rectangle(c.left, c.top, c.right - c.left, c.bottom - c.top));
        Quad quad(400, 300, 0xFFFFFF);
        quad.render(support, 1.0);
        support.popClipRect();
        support.finishQuadBatch();
        const auto pixels = readBack();
        for (const auto& [x, y] :
             {std::pair{c.left, c.top}, std::pair{c.right - 1, c.bottom - 1},
              std::pair{c.left - 1, c.top}, std::pair{c.left, c.top - 1},
              std::pair{c.right, c.bottom - 1}, std::pair{c.right - 1, c.bottom}}) {
            if (x < 0 || y < 0 || x >= 800 || y >= 600) continue;
            const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
            EXPECT_EQ(rgb(*pixels, x, y), inside ? 0xFFFFFFu : 0u) << x << ", " << y;
        }
        support.dispose();
    }
}

TEST_F(RenderSupportDrawingTest, ClipsIntersectAndAnEmptyOrSubPixelClipShowsWhatItCovers) {
    start(64, 48);
    struct Case {
        const char* name;
        std::vector<Rectangle> clips;
        bool intersect;
        Rectangle entry;               // the innermost entry
        int left, top, right, bottom;  // pixels drawn (none when left == right)
    };
    const Case cases[] = {
        {"nested",
         {Rectangle(10, 10, 50, 50), Rectangle(40, 40, 50, 50)},
         true,
         Rectangle(40, 40, 20, 20),
         40,
         40,
         60,
         48},
        {"not intersected",
         {Rectangle(10, 10, 50, 50), Rectangle(40, 40, 50, 50)},
         false,
         Rectangle(40, 40, 50, 50),
         40,
         40,
         64,
         48},
        // Empty: nothing at all, not even the pixel at the origin.
        {"empty",
         {Rectangle(0, 0, 10, 10), Rectangle(20, 20, 5, 5)},
         true,
         Rectangle(0, 0, 0, 0),
         0,
         0,
         0,
         0},
        {"outside the buffer",
         {Rectangle(100, 100, 5, 5)},
         true,
         Rectangle(100, 100, 5, 5),
         0,
         0,
         0,
         0},
        // Sub-pixel: the pixel whose centre (10.5, 10.5) lies inside.
        {"sub-pixel over a centre",
         {Rectangle(10.2, 10.2, 0.6, 0.6)},
         true,
         Rectangle(10.2, 10.2, 0.6, 0.6),
         10,
         10,
         11,
         11},
        {"sub-pixel between centres",
         {Rectangle(10.6, 10, 0.3, 5)},
         true,
         Rectangle(10.6, 10, 0.3, 5),
         0,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InspectedSupport support;
        support.setProjectionMatrix(0, 0, 64, 48);
        RenderSupport::clear(0x000000, 1.0);
        const RenderSupport::Rect2D* entry = nullptr;
        for (const Rectangle& clip : c.clips)
            entry = &support.pushClipRect(clip, c.intersect);
        // On a 64 × 48 stage drawn 1:1 the scissor is the entry cut to the
        // buffer, or empty.
        const auto expected =
            velmora::utils::RectangleUtil::intersect(*entry, velmora::geom::Rect2D{0, 0, 64, 48});
        const bool shows = expected.width > 0 && expected.height > 0;
        testsupport::expectRectNear(
            InspectedSupport::handedScissorRectangle(),
            shows ? Rectangle(expected.x, expected.y, expected.width, expected.height)
                  : Rectangle(0, 0, 0, 0));
        EXPECT_DOUBLE_EQ(entry->x, c.entry.x);
        EXPECT_DOUBLE_EQ(entry->y, c.entry.y);
        EXPECT_DOUBLE_EQ(entry->width, c.entry.width);
        EXPECT_DOUBLE_EQ(entry->height, c.entry.height);
        Quad quad(64, 48, 0xFFFFFF);
        quad.render(support, 1.0);
        for (std::size_t i = 0; i < c.clips.size(); ++i)
            support.popClipRect();
        support.finishQuadBatch();
        EXPECT_EQ(support.clipRectStackSize(), 0);
        const auto pixels = readBack();
        int drawn = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                if (rgb(*pixels, x, y) == (inside ? 0xFFFFFFu : 0u)) ++drawn;
            }
        }
        EXPECT_EQ(drawn, 64 * 48);
        support.dispose();
    }
}

TEST_F(RenderSupportDrawingTest, PoppingEmptyStacks) {
    start(8, 8);
    InspectedSupport support;
    // An empty clip stack: nothing happens.
    support.popClipRect();
    EXPECT_EQ(support.clipRectStackSize(), 0);
    // An unbalanced mask pop is refused before the reference value changes.
    EXPECT_THROW(support.popMask(), velmora::native::IllegalOperationError);
    EXPECT_EQ(support.stencilReferenceValue(), 0u);
    Quad a(4, 4), b(4, 4);
    support.pushMask(a);
    support.pushMask(b);
    EXPECT_EQ(support.stencilReferenceValue(), 2u);
    support.popMask();
    support.popMask();
    EXPECT_EQ(support.stencilReferenceValue(), 0u);
    EXPECT_THROW(support.popMask(), velmora::native::IllegalOperationError);
    support.dispose();
}

// A mask whose drawing resets the support (a frame begun from inside it) and
// then raises: its push is undone without bringing back the masks that the
// reset forgot, so the enclosing pop finds no mask rather than a null one.
TEST_F(RenderSupportDrawingTest, AFailedMaskPushNeverGrowsTheMaskStack) {
    start(8, 8);
    InspectedSupport support;
    class ResettingMask : public Quad {
    public:
        ResettingMask() : Quad(4, 4) {}
        void render(RenderSupport& support, double alpha) override {
            Quad::render(support, alpha);
            support.nextFrame();
            throw velmora::native::ArgumentError("mask failed");
        }
    };
    Quad outer(4, 4);
    ResettingMask inner;
    support.pushMask(outer);
    EXPECT_THROW(support.pushMask(inner), velmora::native::ArgumentError);
    EXPECT_EQ(support.maskDepth(), 0);
    EXPECT_THROW(support.popMask(), velmora::native::IllegalOperationError);
    support.dispose();
}

TEST_F(RenderSupportDrawingTest, MasksLimitDrawingThroughTheStencilAndStayInvisible) {
    start(64, 48);
    // The masked sprite sits at (10, 4); a red 40 × 40 quad fills it.
    struct Case {
        const char* name;
        bool nested;
        bool maskOnStage;
        int left, top, right, bottom;  // red pixels
    };
    const Case cases[] = {
        // The mask (5, 5, 10, 10) off the stage: relative to the masked sprite.
        {"one mask off the stage", false, false, 15, 9, 25, 19},
        // The same mask on the stage: at its own place.
        {"one mask on the stage", false, true, 10, 5, 15, 15},
        // An inner sprite masked by (0, 0, 8, 30) inside: the intersection.
        {"nested masks", true, false, 15, 9, 18, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& stage = *velmora->stage();
        stage.removeChildren();
        stage.setColor(0x000000);
        auto sprite = std::make_shared<Sprite>();
        sprite->setX(10);
        sprite->setY(4);
        auto mask = quadAt(5, 5, 10, 10, 0x0000FF);
        if (c.maskOnStage) stage.addChild(mask);
        sprite->setMask(mask);
        auto content = quadAt(0, 0, 40, 40, 0xFF0000);
        if (c.nested) {
            auto inner = std::make_shared<Sprite>();
            inner->setMask(quadAt(0, 0, 8, 30, 0x00FF00));
            inner->addChild(content);
            sprite->addChild(inner);
        } else {
            sprite->addChild(content);
        }
        stage.addChild(sprite);
        velmora->render();
        const auto pixels = readBack();
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                // The masks' own colours never show.
                ASSERT_EQ(rgb(*pixels, x, y), inside ? 0xFF0000u : 0u) << x << ", " << y;
            }
        }
    }
}

TEST_F(RenderSupportDrawingTest, ProgramsAreSharedByNameAndRebuiltAfterALostContext) {
    start(16, 16);
    auto& stage = *velmora->stage();
    stage.setColor(0x102030);
    stage.addChild(quadAt(2, 2, 6, 6, 0xFF8000));
    auto faded = quadAt(6, 6, 6, 6, 0x00FF00);
    faded->setAlpha(0.5);
    stage.addChild(faded);
    velmora->render();
    const auto before = readBack();
    const auto program = velmora->getProgram(QuadBatch::QUAD_PROGRAM_NAME);
    ASSERT_TRUE(program);
    // The same texts registered by hand link to the same program.
    const auto expected = velmora->registerProgramFromSource(
        "expected", "m44 op, va0, vc1 \nmul v0, va1, vc0 \n", "mov oc, v0       \n");
    EXPECT_EQ(expected->linked(), program->linked());

    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_FALSE(velmora->hasProgram(QuadBatch::QUAD_PROGRAM_NAME));
    velmora->render();
    const auto after = readBack();
    const auto again = velmora->getProgram(QuadBatch::QUAD_PROGRAM_NAME);
    ASSERT_TRUE(again);
    EXPECT_NE(again, program);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(after->getPixel32(x, y), before->getPixel32(x, y));
    }
    EXPECT_TRUE(near(rgb(*after, 3, 3), 0xFF8000));
    // Green at half alpha over the background.
    EXPECT_TRUE(near(rgb(*after, 10, 10), 0x089018));
}

TEST_F(RenderSupportDrawingTest, BatchListGrowsPerFlushAndIsTrimmedPerFrame) {
    start(8, 8);
    InspectedSupport support;
    Quad quad(1, 1);
    const auto flushes = [&](int n) {
        for (int i = 0; i < n; ++i) {
            quad.render(support, 1.0);
            support.finishQuadBatch();
        }
    };
    // An empty flush does nothing; the first real one appends a batch.
    support.finishQuadBatch();
    EXPECT_EQ(support.quadBatches().size(), 1u);
    EXPECT_EQ(support.drawCount(), 0);
    flushes(1);
    EXPECT_EQ(support.quadBatches().size(), 2u);
    EXPECT_EQ(support.currentQuadBatchID(), 1);
    EXPECT_EQ(support.drawCount(), 1);

    struct Case {
        int used;  // current batch at the frame's end
        std::size_t before, after;
    };
    // 16 batches with 8 used stay; with 7 used they shrink to 7; 15 with 1 stay.
    for (const Case c : {Case{7, 16, 16}, Case{6, 16, 7}}) {
        support.nextFrame();
        flushes(15);  // 16 batches
        support.nextFrame();
        flushes(c.used);
        EXPECT_EQ(support.quadBatches().size(), c.before);
        support.nextFrame();
        EXPECT_EQ(support.quadBatches().size(), c.after);
        EXPECT_EQ(support.drawCount(), 0);
    }
    support.dispose();
    support.dispose();
}

TEST_F(RenderSupportDrawingTest, TheDrawCountWrapsAroundAt2To32HoweverItGrows) {
    start(8, 8);
    RenderSupport support;
    support.setRenderTarget(nullptr);
    support.setProjectionMatrix(0, 0, 8, 8);
    Quad quad(4, 4);
    // Passes counted up to the largest int; the next batch's draw wraps it.
    support.raiseDrawCount(0x7FFFFFFFu);
    EXPECT_EQ(support.drawCount(), std::numeric_limits<std::int32_t>::max());
    quad.render(support, 1.0);
    support.finishQuadBatch();
    EXPECT_EQ(support.drawCount(), std::numeric_limits<std::int32_t>::min());
    support.raiseDrawCount(0x80000000u);
    EXPECT_EQ(support.drawCount(), 0);
    support.dispose();
}

// The support's batches keep their quads in the GPU's layout alone; asked
// through the batch's own API they still answer for the quads as placed, and
// a change made there reaches the draw.
TEST_F(RenderSupportDrawingTest, TheSupportsBatchAnswersForItsQuadsAndTakesChanges) {
    start(8, 8);
    InspectedSupport support;
    support.setRenderTarget(nullptr);
    support.setProjectionMatrix(0, 0, 8, 8);
    RenderSupport::clear(0x000000, 1.0);
    // Quad 0 red at (0, 0); quad 1 green at half alpha (written in both
    // forms); quad 2 blue, placed 4 to the right by the model-view.
    Quad red(4, 4, 0xFF0000), green(4, 4, 0x00FF00), blue(4, 4, 0x0000FF);
    green.setY(4);
    green.setAlpha(0.5);
    for (Quad* quad : {&red, &green}) {
        support.pushMatrix();
        support.transformMatrix(*quad);
        quad->render(support, 1.0);
        support.popMatrix();
    }
    support.translateMatrix(4, 0);
    blue.render(support, 1.0);

    QuadBatch& batch = *support.quadBatches()[0];
    ASSERT_EQ(batch.numQuads(), 3);
    testsupport::expectRectNear(*batch.getQuadBounds(2), Rectangle(4, 0, 4, 4));
    EXPECT_EQ(batch.getQuadColor(2), 0x0000FFu);
    EXPECT_EQ(batch.getVertexAlpha(1, 3), 0.5);
    EXPECT_EQ(batch.getQuadAlpha(0), 1.0);

    batch.setQuadColor(0, 0xFFFF00);
    support.finishQuadBatch();
    const auto pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 1, 1), 0xFFFF00u);
    EXPECT_TRUE(near(rgb(*pixels, 1, 5), 0x008000));  // half of green over black
    EXPECT_EQ(rgb(*pixels, 5, 1), 0x0000FFu);
    support.dispose();
}

TEST_F(RenderSupportDrawingTest, BatchesAreForceTintedExceptOnTheBaselineProfiles) {
    const std::pair<const char*, bool> cases[] = {
        {"baselineConstrained", false}, {"baseline", false}, {"baselineExtended", true},
        {"standardConstrained", true},  {"standard", true},  {"standardExtended", true},
    };
    for (const auto& [profile, forced] : cases) {
        SCOPED_TRACE(profile);
        start(8, 8, profile);
        InspectedSupport support;
        EXPECT_EQ(support.quadBatches().front()->forceTinted(), forced);
        support.dispose();
        velmora->dispose();
    }
}

TEST_F(RenderSupportDrawingTest, StateCallsWithoutAContextAreNullReferences) {
    start(8, 8);
    velmora->dispose();  // no current instance, no context
    EXPECT_THROW(RenderSupport::clear(0, 1), velmora::native::TypeError);
    EXPECT_THROW(RenderSupport::setBlendFactors(true, "normal"), velmora::native::TypeError);
    EXPECT_THROW(RenderSupport::setDefaultBlendFactors(false), velmora::native::TypeError);
}

TEST_F(RenderSupportDrawingTest, SamplerOptionsOfTheQuadPrograms) {
    const std::tuple<const char*, bool, bool, const char*, const char*> cases[] = {
        {"bgra", false, false, "bilinear", "<2d,clamp,linear,mipnone>"},
        {"compressedAlpha", true, true, "trilinear", "<2d,repeat,dxt5,linear,miplinear>"},
        {"compressed", true, false, "none", "<2d,clamp,dxt1,nearest,mipnearest>"},
        {"bgra", true, false, "bilinear", "<2d,clamp,linear,mipnearest>"},
        {"bgra", false, false, "trilinear", "<2d,clamp,linear,mipnone>"},
        {"bgra", true, false, "other", "<2d,clamp,linear,miplinear>"},
    };
    for (const auto& [format, mip, repeat, smoothing, expected] : cases) {
        EXPECT_EQ(RenderSupport::getTextureLookupFlags(format, mip, repeat, smoothing), expected);
    }
}

// A texture disposed while an object still shows it fails in the GPU
// context, far from that object, and so on every later frame: the error
// names the object (its class and, where set, its name) whichever way it is
// drawn, and a texture that is not disposed draws as before.
TEST_F(RenderSupportDrawingTest, ADisposedTextureNamesTheObjectThatShowsIt) {
    start(16, 16);
    using Texture = velmora::textures::Texture;
    using Make = std::function<std::shared_ptr<DisplayObject>(const std::shared_ptr<Texture>&)>;
    const auto image = [](const std::shared_ptr<Texture>& texture, const char* name) {
        auto made = std::make_shared<Image>(texture);
        if (name) made->setName(name);
        return made;
    };
    const auto batchOf = [&](const std::shared_ptr<Texture>& texture, bool batchable) {
        auto batch = std::make_shared<QuadBatch>();
        batch->addImage(*image(texture, nullptr));
        batch->setBatchable(batchable);
        batch->setName("tiles");
        return batch;
    };
    struct Case {
        const char* what;
        Make make;
        const char* shownBy;
    };
    const Case cases[] = {
        {"a named image", [&](const auto& texture) { return image(texture, "hero"); },
         "velmora.display::Image \"hero\""},
        {"an image of the program's class, without a name",
         [](const auto& texture) { return std::make_shared<drawing_test::Badge>(texture); },
         "drawing_test::Badge"},
        {"an image of a region of the texture",
         [&](const auto& texture) {
             return image(Texture::fromTexture(texture, std::make_shared<Rectangle>(0, 0, 2, 2)),
                          "corner");
         },
         "velmora.display::Image \"corner\""},
        {"an image after a quad, in a batch of its own",
         [&](const auto& texture) {
             auto sprite = std::make_shared<Sprite>();
             sprite->addChild(quadAt(0, 0, 2, 2, 0x00FF00));
             sprite->addChild(image(texture, "second"));
             return sprite;
         },
         "velmora.display::Image \"second\""},
        {"a batch merged into the frame's batch",
         [&](const auto& texture) { return batchOf(texture, true); },
         "velmora.display::QuadBatch \"tiles\""},
        {"a batch drawn on its own", [&](const auto& texture) { return batchOf(texture, false); },
         "velmora.display::QuadBatch \"tiles\""},
        {"a flattened sprite",
         [&](const auto& texture) {
             auto sprite = std::make_shared<Sprite>();
             sprite->addChild(image(texture, nullptr));
             sprite->setName("level");
             sprite->flatten();
             return sprite;
         },
         "velmora.display::Sprite \"level\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto texture = Texture::fromColor(4, 4, 0xFFFF0000);
        const auto object = c.make(texture);
        velmora->stage()->addChild(object);
        EXPECT_EQ(raisedBy([&] { velmora->render(); }), "");
        texture->dispose();
        const std::string expected =
            std::string("IllegalOperationError: The texture has been disposed. It is shown by ") +
            c.shownBy +
            ": remove that object, or give it another texture, before disposing the texture";
        EXPECT_EQ(raisedBy([&] { velmora->render(); }), expected);
        EXPECT_EQ(raisedBy([&] { velmora->render(); }), expected);
        velmora->stage()->removeChildren(0, -1, true);
    }
}

}  // namespace
