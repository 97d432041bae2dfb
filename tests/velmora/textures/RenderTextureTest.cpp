#include "velmora/textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "velmora/core/ContextData.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/system/Capabilities.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/UncaughtErrors.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/TextureTestSupport.h"
#include "velmora/utils/MissingContextError.h"

namespace {

using displaytest::quadAt;
using texturetest::Rgba;
using texturetest::within;
using velmora::core::RenderSupport;
using velmora::display::Quad;
using velmora::textures::RenderTexture;

const Rgba RED{255, 0, 0, 255};
const Rgba GREEN{0, 255, 0, 255};
const Rgba BLUE{0, 0, 255, 255};
const Rgba NONE{0, 0, 0, 0};

// Draws the object in place of a filter pass: a blue quad of its size.
class BlueFilter : public velmora::filters::FragmentFilter {
public:
    void render(velmora::display::DisplayObject&, RenderSupport& support, double alpha) override {
        Quad blue(4, 4, 0x0000FF);
        support.batchQuad(blue, alpha);
    }
};

// Takes a step once it has queued its quad.
class SteppingQuad : public Quad {
public:
    using Quad::Quad;
    void render(RenderSupport& support, double alpha) override {
        Quad::render(support, alpha);
        if (step) step();
    }
    std::function<void()> step;
};

// Reads the support's scissor as handed to the context.
struct ScissorProbe : RenderSupport {
    static velmora::native::geom::Rectangle handed() { return handedScissorRectangle(); }
};

class RenderTextureTest : public texturetest::TexturePixels {};

TEST_F(RenderTextureTest, LegalSizesFollowTheProbe) {
    struct Case {
        const char* profile;
        bool rectangleTextures;
        double nativeWidth, nativeHeight;  // of the GPU texture
        bool probe;
    };
    const Case cases[] = {
        {"baselineConstrained", true, 256, 128, false},
        {"baseline", true, 200, 100, true},
        {"standard", false, 256, 128, false},
    };
    for (const Case& c : cases) {
        velmora::native::system::HostFeatures::current().rectangleTextures = c.rectangleTextures;
        start(16, 16, c.profile);
        const auto before = velmora->context()->counters().targetChanges;
        auto texture = std::make_shared<RenderTexture>(100, 50, true, 2);
        EXPECT_EQ(texture->width(), 100) << c.profile;
        EXPECT_EQ(texture->height(), 50);
        EXPECT_EQ(texture->root()->nativeWidth(), c.nativeWidth) << c.profile;
        EXPECT_EQ(texture->root()->nativeHeight(), c.nativeHeight);
        EXPECT_EQ(texture->region()->toString(), "(x=0, y=0, w=100, h=50)");
        ASSERT_TRUE(velmora->contextData()->supportsNonPotDimensions.has_value());
        EXPECT_EQ(*velmora->contextData()->supportsNonPotDimensions, c.probe);
        // Only the probe itself renders into a texture of its own (and back).
        const bool probed = c.probe;
        EXPECT_EQ(velmora->context()->counters().targetChanges - before, probed ? 2u : 0u);
        // The answer is reused: a second render texture probes nothing.
        const auto again = velmora->context()->counters().targetChanges;
        auto second = std::make_shared<RenderTexture>(10, 10, false, 1);
        EXPECT_EQ(velmora->context()->counters().targetChanges, again);
        texture->dispose();
        second->dispose();
        velmora->dispose();
    }
}

// The probe leaves drawing where it found it: in the middle of a pass into a
// target, the pass goes on into that target.
TEST_F(RenderTextureTest, TheProbeRestoresTheTargetItFound) {
    start(8, 8);
    const auto target = velmora::textures::Texture::empty(8, 8, true, false);
    RenderSupport support;
    support.setProjectionMatrix(0, 0, 8, 8);
    support.setRenderTarget(target);
    RenderSupport::clear(0, 0.0);
    auto probing = std::make_shared<RenderTexture>(4, 4, false, 1);  // probes now
    quadAt(0, 0, 8, 8, 0xFF0000)->render(support, 1.0);
    support.finishQuadBatch();
    support.setRenderTarget(nullptr);
    drawTexture(target);
    EXPECT_EQ(at(4, 4), RED);
    probing->dispose();
    support.dispose();
}

// Two passes: a red quad on the left, then a green one on the right.
TEST_F(RenderTextureTest, PassesKeepOrStartOverByKind) {
    struct Case {
        bool persistent, optimize, relaxed;
        bool doubleBuffered;
        Rgba left;
    };
    const Case cases[] = {
        {true, false, true, true, RED},
        {true, true, true, false, RED},
        {true, true, false, true, RED},  // the host needs cleared targets
        {false, true, true, false, NONE},
    };
    for (const Case& c : cases) {
        // The relaxed requirement comes with the host's version 15 and later.
        velmora::native::ClassState::resetAll();
        velmora::native::utils::EventLoop::useManualClock();
        velmora::native::system::Capabilities::setVersion(c.relaxed ? "LNX 15,0,0,0"
                                                                    : "LNX 11,0,0,0");
        start(8, 4);
        RenderTexture::setOptimizePersistentBuffers(c.optimize);
        auto texture = std::make_shared<RenderTexture>(8, 4, c.persistent, 1);
        EXPECT_EQ(texture->isDoubleBuffered(), c.doubleBuffered);
        texture->draw(quadAt(0, 0, 4, 4, 0xFF0000));
        texture->draw(quadAt(4, 0, 4, 4, 0x00FF00));
        drawTexture(texture);
        EXPECT_EQ(at(1, 1), c.left) << c.persistent << c.optimize << c.relaxed;
        EXPECT_EQ(at(5, 1), GREEN);

        // A clear in red, then a draw: the drawing lies over the red.
        texture->clear(0xFF0000, 1.0);
        texture->draw(quadAt(4, 0, 4, 4, 0x00FF00));
        drawTexture(texture);
        EXPECT_EQ(at(1, 1), c.persistent ? RED : NONE);
        EXPECT_EQ(at(5, 1), GREEN);
        texture->dispose();
        velmora->dispose();
    }
}

TEST_F(RenderTextureTest, ClearHoldsPremultipliedColour) {
    start(4, 4);
    auto texture = std::make_shared<RenderTexture>(4, 4, false, 1);
    struct Case {
        std::uint32_t rgb;
        double alpha;
        Rgba expected;
    };
    const Case cases[] = {
        {0xFF8040, 0.5, {127, 64, 32, 128}},
        {0xFF8040, 1.0, {255, 128, 64, 255}},
        {0xFF0000, 0.0, {0, 0, 0, 0}},  // transparent, not additive red
    };
    for (const Case& c : cases) {
        texture->clear(c.rgb, c.alpha);
        drawTexture(texture);
        EXPECT_TRUE(within(at(1, 1), c.expected, 1)) << c.rgb << " " << c.alpha;
    }
    // Drawn over black with the normal blend mode: colour + 0 × (1 − alpha).
    texture->clear(0xFF8040, 0.5);
    auto sprite = place(texture);
    draw(*sprite, 0x000000);
    EXPECT_TRUE(coretest::near(rgb(*readBack(), 1, 1), 0x7F4020));
    texture->dispose();
}

TEST_F(RenderTextureTest, DrawPlacesTheObjectAndItsState) {
    start(8, 8);
    auto texture = std::make_shared<RenderTexture>(8, 8, false, 1);
    // Without a matrix at its own place; with the identity at the origin.
    const auto moved = quadAt(4, 4, 4, 4, 0xFF0000);
    texture->draw(moved);
    drawTexture(texture);
    EXPECT_EQ(at(5, 5), RED);
    EXPECT_EQ(at(1, 1), NONE);
    const velmora::native::geom::Matrix identity;
    texture->draw(moved, &identity);
    drawTexture(texture);
    EXPECT_EQ(at(1, 1), RED);
    EXPECT_EQ(at(5, 5), NONE);

    // "auto" draws as "normal", whatever mode the support was left in.
    texture->drawBundled(velmora::native::Function::of([&] {
        texture->draw(quadAt(0, 0, 8, 8, 0xFF0000));
        texture->support().setBlendMode("add");
        texture->draw(quadAt(0, 0, 8, 8, 0x00FF00));
    }));
    drawTexture(texture);
    EXPECT_EQ(at(3, 3), GREEN);

    // A mask limits it through the stencil; a filter draws in its place.
    auto masked = quadAt(0, 0, 8, 8, 0x00FF00);
    masked->setMask(quadAt(0, 0, 2, 2, 0xFFFFFF));
    texture->draw(masked);
    drawTexture(texture);
    EXPECT_EQ(at(1, 1), GREEN);
    EXPECT_EQ(at(5, 5), NONE);
    auto filtered = quadAt(0, 0, 8, 8, 0x00FF00);
    filtered->setFilter(std::make_shared<BlueFilter>());
    texture->draw(filtered);
    drawTexture(texture);
    EXPECT_EQ(at(1, 1), BLUE);
    EXPECT_EQ(at(5, 5), NONE);
    texture->dispose();
}

// Rows of the texture keep their order: what was drawn at the top shows at
// the top of an image of it.
TEST_F(RenderTextureTest, AnImageShowsItTheRightWayUp) {
    start(8, 8);
    auto texture = std::make_shared<RenderTexture>(8, 8, false, 1);
    texture->draw(quadAt(0, 0, 8, 2, 0xFF0000));
    auto sprite = place(texture);
    drawRaw(*sprite);
    EXPECT_EQ(at(3, 0), RED);
    EXPECT_EQ(at(3, 7), NONE);
    texture->dispose();
}

TEST_F(RenderTextureTest, BundledDrawsJoinOnePassAndTheBaseAlternates) {
    start(8, 4);
    auto texture = std::make_shared<RenderTexture>(8, 4, true, 1);
    ASSERT_TRUE(texture->isDoubleBuffered());
    auto image = std::make_shared<velmora::display::Image>(texture);
    const auto first = texture->base();
    texture->draw(quadAt(0, 0, 4, 4, 0xFF0000));
    const auto second = texture->base();
    EXPECT_NE(second, first);

    const auto draws = velmora->context()->counters().drawCalls;
    texture->drawBundled(velmora::native::Function::of([&] {
        const auto during = texture->base();
        texture->draw(quadAt(4, 0, 4, 4, 0x00FF00));
        texture->draw(nullptr);
        EXPECT_EQ(texture->base(), during) << "a draw inside the block swapped";
    }));
    EXPECT_EQ(texture->base(), first);
    // The copy of the previous content and both quads' one batch.
    EXPECT_EQ(velmora->context()->counters().drawCalls - draws, 2u);

    auto sprite = std::make_shared<velmora::display::Sprite>();
    image->setSmoothing("none");
    sprite->addChild(image);
    drawRaw(*sprite);
    EXPECT_EQ(at(1, 1), RED);
    EXPECT_EQ(at(5, 1), GREEN);
    texture->dispose();

    velmora->dispose();
    EXPECT_NO_THROW(texture->draw(nullptr));
}

TEST_F(RenderTextureTest, ABundleInsideABundleJoinsTheOuterPass) {
    // Three quads side by side: the outer block draws the first and the
    // last, a block of the same texture nested in it the middle one.
    for (const bool persistent : {false, true}) {
        start(12, 4);
        auto texture = std::make_shared<RenderTexture>(12, 4, persistent, 1);
        const auto draws = velmora->context()->counters().drawCalls;
        texture->drawBundled(velmora::native::Function::of([&] {
            texture->draw(quadAt(0, 0, 4, 4, 0xFF0000));
            texture->drawBundled(velmora::native::Function::of(
                [&] { texture->draw(quadAt(4, 0, 4, 4, 0x00FF00)); }));
            texture->draw(quadAt(8, 0, 4, 4, 0x0000FF));
        }));
        // One pass, one batch of the three quads (a first pass copies no
        // previous content).
        EXPECT_EQ(velmora->context()->counters().drawCalls - draws, 1u) << persistent;
        drawTexture(texture);
        EXPECT_EQ(at(1, 1), RED) << persistent;
        EXPECT_EQ(at(5, 1), GREEN) << persistent;
        EXPECT_EQ(at(9, 1), BLUE) << persistent;
        texture->dispose();
        velmora->dispose();
    }
}

TEST_F(RenderTextureTest, AMaskedDrawingThatRaisesLeavesTheNextPassDrawable) {
    start(8, 8);
    auto texture = std::make_shared<RenderTexture>(8, 8, false, 1);
    // A red quad that raises once it is batched, masked to its left half:
    // its mask's pop must still bring the stencil reference value down.
    class RaisingQuad : public Quad {
    public:
        using Quad::Quad;
        void render(RenderSupport& support, double alpha) override {
            Quad::render(support, alpha);
            throw velmora::native::Error("drawing failed");
        }
    };
    auto failing = std::make_shared<RaisingQuad>(8, 8, 0xFF0000);
    failing->setMask(quadAt(0, 0, 4, 8, 0xFFFFFF));
    EXPECT_THROW(texture->draw(failing), velmora::native::Error);

    // The next pass, unmasked, draws all of its quad.
    texture->draw(quadAt(0, 0, 8, 8, 0x0000FF));
    drawTexture(texture);
    EXPECT_EQ(at(0, 0), BLUE);
    EXPECT_EQ(at(7, 7), BLUE);
    texture->dispose();
}

// A mask that raises at chosen renders (1: its push, 2: its pop), before or
// after adding itself to the batch.
class RaisingMask : public Quad {
public:
    RaisingMask(double width, double height, std::vector<int> raiseAt, bool batchFirst)
        : Quad(width, height, 0xFFFFFF), mRaiseAt(std::move(raiseAt)), mBatchFirst(batchFirst) {}
    void render(RenderSupport& support, double alpha) override {
        const bool raise =
            std::find(mRaiseAt.begin(), mRaiseAt.end(), ++mRenders) != mRaiseAt.end();
        if (raise && !mBatchFirst) throw velmora::native::Error("mask failed");
        Quad::render(support, alpha);
        if (raise) throw velmora::native::Error("mask failed");
    }

private:
    std::vector<int> mRaiseAt;
    bool mBatchFirst;
    int mRenders = 0;
};

TEST_F(RenderTextureTest, AMaskWhoseDrawingRaisesLeavesTheStencilOfASingleBufferAsItWas) {
    start(8, 8);
    // One GPU texture, never cleared between passes: its stencil buffer
    // carries whatever a pass leaves in it.
    RenderTexture::setOptimizePersistentBuffers(true);
    struct Case {
        const char* name;
        std::vector<int> raiseAt;
        bool batchFirst;
        bool nested;  // inside an outer mask over the left six columns
    };
    const Case cases[] = {
        {"push raises after batching", {1}, true, false},
        {"pop raises before batching", {2}, false, false},
        {"push and pop raise after batching", {1, 2}, true, false},
        {"push raises before batching", {1}, false, false},
        {"nested: push and pop raise after batching", {1, 2}, true, true},
        {"nested: pop raises before batching", {2}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = std::make_shared<RenderTexture>(8, 8, true, 1);
        ASSERT_FALSE(texture->isDoubleBuffered());
        // A red quad masked to the left half by the raising mask.
        auto content = quadAt(0, 0, 8, 8, 0xFF0000);
        content->setMask(std::make_shared<RaisingMask>(4, 8, c.raiseAt, c.batchFirst));
        std::shared_ptr<velmora::display::DisplayObject> drawn = content;
        if (c.nested) {
            auto outer = std::make_shared<velmora::display::Sprite>();
            outer->setMask(quadAt(0, 0, 6, 8, 0xFFFFFF));
            outer->addChild(content);
            drawn = outer;
        }
        EXPECT_THROW(texture->draw(drawn), velmora::native::Error);

        // An unmasked blue quad over everything: every pixel takes it.
        texture->draw(quadAt(0, 0, 8, 8, 0x0000FF));
        drawTexture(texture);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(at(x, y), BLUE) << x << ", " << y;
        }
        // Masks work as before: green in the left half only.
        texture->clear();
        auto masked = quadAt(0, 0, 8, 8, 0x00FF00);
        masked->setMask(quadAt(0, 0, 4, 8, 0xFFFFFF));
        texture->draw(masked);
        drawTexture(texture);
        EXPECT_EQ(at(0, 0), GREEN);
        EXPECT_EQ(at(3, 7), GREEN);
        EXPECT_EQ(at(4, 0), NONE);
        EXPECT_EQ(texture->support().stencilReferenceValue(), 0u);
        texture->dispose();
    }
}

TEST_F(RenderTextureTest, APassWhoseQuadsCannotBeDrawnLeavesNothingForTheNext) {
    start(8, 8);
    auto texture = std::make_shared<RenderTexture>(8, 8, false, 1);
    // A blend mode nobody registered: its batch raises when it is drawn.
    auto unknown = quadAt(0, 0, 8, 8, 0xFF0000);
    unknown->setBlendMode("unregistered");
    EXPECT_THROW(texture->draw(unknown), velmora::native::ArgumentError);
    // The next pass draws, and only its own quad.
    texture->draw(quadAt(0, 0, 8, 8, 0x0000FF));
    drawTexture(texture);
    EXPECT_EQ(at(4, 4), BLUE);
    texture->dispose();
}

TEST_F(RenderTextureTest, AFailedPassKeepsNothingThatKeepsTheTextureAlive) {
    start(8, 8);
    // An image of the texture drawn into the texture itself: the context
    // refuses the batch that samples its own target. The refused batch held
    // the texture; left in the texture's support it would keep the texture
    // alive for good once its owners let go.
    struct Case {
        const char* name;
        bool persistent;
        bool userRaises;  // from a bundle whose block raises after queuing the image
    };
    const Case cases[] = {
        {"drawn into itself, double-buffered", true, false},
        {"drawn into itself, non-persistent", false, false},
        {"raising block, double-buffered", true, true},
        {"raising block, non-persistent", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = std::make_shared<RenderTexture>(8, 8, c.persistent, 1);
        const std::weak_ptr<RenderTexture> watch = texture;
        // Nor may the context keep a GPU texture bound by the refused draw.
        const auto gpuBefore = std::weak_ptr(texture->base());
        auto image = std::make_shared<velmora::display::Image>(texture);
        if (c.userRaises) {
            EXPECT_THROW(texture->drawBundled(velmora::native::Function::of([&] {
                texture->draw(image);
                throw velmora::native::Error("drawing failed");
            })),
                         velmora::native::Error);
        } else {
            EXPECT_THROW(texture->draw(image), velmora::native::Error);
        }
        const auto gpuAfter = std::weak_ptr(texture->base());
        image.reset();
        texture.reset();
        EXPECT_TRUE(watch.expired());
        EXPECT_TRUE(gpuBefore.expired());
        EXPECT_TRUE(gpuAfter.expired());
    }
}

TEST_F(RenderTextureTest, ATextureLetGoOfInsideItsOwnPassEndsThePassCleanly) {
    start(8, 8);
    struct Case {
        const char* name;
        bool persistent;
        bool disposed;  // disposed before it is let go of
        bool bundled;   // from its block, else from the drawn object's render
    };
    const Case cases[] = {
        {"double-buffered, block", true, false, true},
        {"double-buffered, block, disposed first", true, true, true},
        {"non-persistent, block", false, false, true},
        {"double-buffered, drawn object", true, false, false},
        {"non-persistent, drawn object, disposed first", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = std::make_shared<RenderTexture>(8, 8, c.persistent, 1);
        const std::weak_ptr<RenderTexture> watch = texture;
        RenderTexture* const raw = texture.get();
        const auto letGo = [&] {
            if (c.disposed) texture->dispose();
            texture.reset();
        };
        auto object = std::make_shared<SteppingQuad>(8, 8, 0xFF0000);
        if (c.bundled) {
            EXPECT_NO_THROW(raw->drawBundled(velmora::native::Function::of([&] {
                raw->draw(object);
                letGo();
            })));
        } else {
            object->step = letGo;
            EXPECT_NO_THROW(raw->draw(object));
        }
        EXPECT_TRUE(watch.expired());

        // Drawing went back to the back buffer.
        auto shown = quadAt(0, 0, 8, 8, 0x00FF00);
        draw(*shown);
        EXPECT_EQ(rgb(*readBack(), 4, 4), 0x00FF00u);
    }
}

TEST_F(RenderTextureTest, ARaisingBlockRestoresTargetAndClip) {
    start(8, 8);
    auto texture = std::make_shared<RenderTexture>(8, 8, false, 1);
    RenderSupport frame;
    frame.setProjectionMatrix(0, 0, 8, 8);
    frame.setRenderTarget(nullptr);
    frame.pushClipRect(velmora::geom::Rect2D{2, 2, 4, 4});
    const auto scissor = ScissorProbe::handed();

    EXPECT_THROW(texture->drawBundled(velmora::native::Function::of([&] {
        texture->draw(quadAt(0, 0, 8, 8, 0xFF0000));
        throw velmora::native::Error("broken block");
    })),
                 velmora::native::Error);
    EXPECT_EQ(frame.renderTarget(), nullptr);
    EXPECT_EQ(ScissorProbe::handed().toString(), scissor.toString());

    // The frame goes on into the back buffer, clipped as before.
    RenderSupport::clear(0, 1.0);
    quadAt(0, 0, 8, 8, 0x00FF00)->render(frame, 1.0);
    frame.finishQuadBatch();
    EXPECT_EQ(coretest::HeadlessStage::pixel(*velmora->context(), 3, 3), 0xFF00FF00u);
    EXPECT_EQ(coretest::HeadlessStage::pixel(*velmora->context(), 0, 0), 0xFF000000u);
    frame.popClipRect();
    frame.dispose();

    // The next draw starts a pass of its own.
    texture->draw(quadAt(0, 0, 8, 8, 0x0000FF));
    drawTexture(texture);
    EXPECT_EQ(at(0, 0), BLUE);
    texture->dispose();
}

TEST_F(RenderTextureTest, NoContextAndALostContext) {
    start(8, 8);
    auto texture = std::make_shared<RenderTexture>(8, 8, true, 1);
    texture->draw(quadAt(0, 0, 8, 8, 0xFF0000));
    velmora->context()->dispose();
    // A lost context: passes and clears do nothing.
    EXPECT_NO_THROW(texture->draw(quadAt(0, 0, 8, 8, 0x00FF00)));
    EXPECT_NO_THROW(texture->clear(0xFF, 1));
    velmora->dispose();
    EXPECT_THROW(texture->draw(quadAt(0, 0, 8, 8, 0x00FF00)), velmora::utils::MissingContextError);
    EXPECT_THROW(RenderTexture(4, 4), velmora::utils::MissingContextError);
    texture->dispose();
    texture->dispose();
}

// The usual restore of a render texture: a listener of the instance's
// "context3DCreate" draws its content anew. That listener runs before the
// layer tells the quad batches of the new context; the draws must reach it.
TEST_F(RenderTextureTest, AContextCreateListenerRedrawsAfterALostContext) {
    start(8, 8);
    auto texture = std::make_shared<RenderTexture>(8, 8, true, 1);
    const auto red = quadAt(0, 0, 8, 8, 0xFF0000);
    texture->draw(red);
    velmora->addEventListener("context3DCreate",
                              velmora::native::Function::of([&] { texture->draw(red); }));
    const auto errors = velmora::native::utils::UncaughtErrors::count();
    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_EQ(velmora::native::utils::UncaughtErrors::count(), errors);
    drawTexture(texture);
    EXPECT_EQ(at(0, 0), RED);
    texture->dispose();
}

// A pass drawn outside a frame reaches its context through current(), as a
// frame does: code of another instance that its drawing runs (an advance)
// gives the instance back, so the rest of the pass lands in the texture; no
// frame begins inside it.
TEST_F(RenderTextureTest, AnotherInstancesCodeInsideAPassGivesTheInstanceBack) {
    start(8, 8);
    const auto other = velmora::core::Velmora::create(
        nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
    velmora::native::utils::EventLoop::advance(1);  // its context
    ASSERT_TRUE(other->contextValid());
    velmora->makeCurrent();
    auto texture = std::make_shared<RenderTexture>(8, 8, false, 1);
    auto first = std::make_shared<SteppingQuad>(4, 4, 0xFF0000);
    first->step = [&] { other->advanceTime(0.1); };
    auto scene = std::make_shared<velmora::display::Sprite>();
    scene->addChild(first);
    scene->addChild(quadAt(4, 4, 4, 4, 0x00FF00));
    texture->draw(scene);
    EXPECT_EQ(velmora::core::Velmora::current(), velmora);
    drawTexture(texture);
    EXPECT_EQ(at(1, 1), RED);
    EXPECT_EQ(at(5, 5), GREEN);

    first->step = [&] { other->render(); };
    EXPECT_THROW(texture->draw(scene), velmora::native::IllegalOperationError);
    EXPECT_EQ(velmora::core::Velmora::current(), velmora);
    texture->dispose();
    other->dispose();
}

}  // namespace
