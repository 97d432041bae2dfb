/*
 * Exercises sprite flattening by drawing small trees and reading the pixels back. A call to
 * flatten() is a request: the next draw compiles the subtree into quad batches, and later draws
 * reuse them until flatten() or unflatten() is called again. The tests compare that picture with
 * the plain tree's, count draw calls against batches, and look at what happens when the compile
 * meets masks, filters, clip rectangles, objects it refuses, or code that changes the sprite
 * meanwhile. Each test calls start() with the target's size before it draws; OutputFilter supplies
 * a filter result with a known colour and traceable lifetime.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "velmora/core/RenderSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/display/TestLeaf.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/native/Error.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"

namespace {

using velmora::core::RenderSupport;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::QuadBatch;
using velmora::display::Sprite;
using velmora::textures::Texture;

constexpr double PI = 3.14159265358979323846;

// The colour is 0xRRGGBB without opacity, which goes in through alpha and so can combine with the
// alpha of a parent.
std::shared_ptr<Quad> quad(double x, double y, double w, double h, std::uint32_t color,
                           double alpha = 1) {
    auto q = std::make_shared<Quad>(w, h, color);
    q->setX(x);
    q->setY(y);
    q->setAlpha(alpha);
    return q;
}

std::shared_ptr<Image> image(const std::shared_ptr<Texture>& texture, double x, double y) {
    auto i = std::make_shared<Image>(texture);
    i->setX(x);
    i->setY(y);
    // Unsmoothed texels keep neighbouring colours from mixing, so pixel comparisons can be exact.
    // All images here share the setting, so it cannot be what splits a batch.
    i->setSmoothing("none");
    return i;
}

// Reads the clip stack's depth.
struct ClipProbe : RenderSupport {
    // Zero after a render means that each clip rectangle pushed during it was popped again, also
    // when the render ended with an exception.
    std::int32_t depth() const { return clipRectStackSize(); }
};

// A filter whose output is a red quad of 8 × 8 in a batch of its own: a
// fresh one each time, or its cache that it keeps.
class OutputFilter : public velmora::filters::FragmentFilter {
public:
    explicit OutputFilter(bool keepsCache) : mKeepsCache(keepsCache) {}
    std::shared_ptr<QuadBatch> compile(velmora::display::DisplayObject&) override {
        // With a cache, the second and later calls hand out the same batch and add nothing to
        // made, so made counts the batches built, not the calls.
        if (mKeepsCache && cache) return cache;
        auto batch = std::make_shared<QuadBatch>();
        Quad red(8, 8, 0xFF0000);
        batch->addQuad(red);
        made.push_back(batch);
        // This strong reference is what keeps the batch alive after the caller lets go; without it
        // the returned pointer is the last owner.
        if (mKeepsCache) cache = batch;
        return batch;
    }
    std::shared_ptr<QuadBatch> cache;
    // Weak references, so that recording a batch does not prolong its life and expired() tells
    // whether the compile released it.
    std::vector<std::weak_ptr<QuadBatch>> made;

private:
    bool mKeepsCache;
};

// Adds a tolerant bitmap comparison to the drawing and read-back helpers that come from the base
// fixture.
class SpriteFlattenTest : public texturetest::TexturePixels {
protected:
    // Every pixel of both bitmaps within tolerance per channel.
    static ::testing::AssertionResult same(const velmora::native::display::BitmapData& a,
                                           const velmora::native::display::BitmapData& b,
                                           int tolerance) {
        // The size is taken from a alone, so b must be at least as large. Both bitmaps come from
        // the same target here.
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const std::uint32_t p = a.getPixel32(x, y);
                const std::uint32_t q = b.getPixel32(x, y);
                // The shifts pick red, green and blue; the alpha byte is not compared.
                for (int shift : {16, 8, 0}) {
                    // Converted to int before subtracting, since an unsigned difference would
                    // wrap. 0x80 against 0x81 gives -1, which passes with tolerance 1 and fails
                    // with 0.
                    const int d = static_cast<int>((p >> shift) & 0xFF) -
                                  static_cast<int>((q >> shift) & 0xFF);
                    if (d > tolerance || -d > tolerance) {
                        // Stops at the first differing pixel, row by row, and reports its decimal
                        // position with both colours in hexadecimal.
                        return ::testing::AssertionFailure()
                               << std::hex << "at " << std::dec << x << "," << y << ": 0x"
                               << std::hex << p << " vs 0x" << q;
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(SpriteFlattenTest, DrawsAsTheTreeDoesWithFewerOrEqualDrawCalls) {
    start(64, 32);
    const auto one = Texture::fromBitmapData(pattern(16, 16), false);
    const auto two = Texture::fromBitmapData(pattern(12, 12), false);
    struct Case {
        const char* name;
        // Builds a new tree on each call, because a case needs one tree to draw plainly and an
        // equal one to flatten.
        std::function<std::shared_ptr<Sprite>()> tree;
        bool optimize;
        int tolerance;
        // Chooses between a strict drop in draw calls and merely no increase, as some trees gain
        // nothing from being flattened.
        bool fewer;
    };
    const Case cases[] = {
        {"nested alpha",
         [&] {
             auto root = std::make_shared<Sprite>();
             auto inner = std::make_shared<Sprite>();
             // The alphas multiply down the tree: the quad ends at 0.5 × 0.5 = 0.25 and the image
             // at 0.5, while the blue quad outside this sprite stays opaque.
             inner->setAlpha(0.5);
             inner->addChild(quad(0, 0, 16, 16, 0x80FF40, 0.5));
             inner->addChild(image(one, 20, 0));
             root->addChild(inner);
             root->addChild(quad(40, 0, 8, 8, 0x2040FF));
             return root;
         },
         false, 0, false},
        {"add and multiply",
         [&] {
             auto root = std::make_shared<Sprite>();
             root->setBlendMode("add");
             root->addChild(quad(0, 0, 16, 16, 0x404040));  // "auto": add
             // Overlaps the first quad from 8 to 16 on both axes, so a compile that swapped the
             // two or lost a blend mode would change the picture.
             auto multiplied = quad(8, 8, 16, 16, 0x80FF80);
             multiplied->setBlendMode("multiply");
             root->addChild(multiplied);
             root->addChild(image(one, 30, 0));
             return root;
         },
         false, 0, false},
        {"one texture",
         [&] {
             auto root = std::make_shared<Sprite>();
             // Placed at x 0, 18 and 36, the images share a texture and so need no state change
             // between them.
             for (int i = 0; i < 3; ++i)
                 root->addChild(image(one, 18 * i, 4));
             return root;
         },
         false, 0, false},
        {"several textures, order ignored",
         [&] {
             // The textures alternate one, two, one, which makes three batches in drawing order.
             // Optimizing joins the first and third, leaving two. The images span x 0..16, 20..32
             // and 40..56, so drawing them in another order cannot change the result.
             auto root = std::make_shared<Sprite>();
             root->addChild(image(one, 0, 0));
             root->addChild(image(two, 20, 0));
             root->addChild(image(one, 40, 0));
             return root;
         },
         true, 0, true},
        {"rotated",
         [&] {
             auto root = std::make_shared<Sprite>();
             auto turned = std::make_shared<Sprite>();
             turned->setX(24);
             turned->setY(4);
             // A turn of 30° puts the 16 × 16 image at x 16..37.86 and y 4..25.86, inside the 64 ×
             // 32 target. Its edges fall between pixels, and this case allows a difference of 1
             // per channel.
             turned->setRotation(PI / 6);
             turned->addChild(image(one, 0, 0));
             turned->addChild(quad(4, 12, 10, 6, 0xFF8000, 0.75));
             root->addChild(turned);
             return root;
         },
         false, 1, false},
    };
    // Each tree is drawn as a child, which its parent gives its blend mode.
    const auto inHolder = [](const std::shared_ptr<Sprite>& tree) {
        auto holder = std::make_shared<Sprite>();
        holder->addChild(tree);
        return holder;
    };
    for (const Case& c : cases) {
        const auto plain = inHolder(c.tree());
        // Mid-grey background, so that added light can brighten it and multiplied colour can
        // darken it without either vanishing at the end of the range.
        const std::int32_t plainDraws = draw(*plain, 0x808080);
        // Read before the flattened tree is drawn, since that draw replaces the target's content.
        const auto expected = readBack();
        const auto flat = c.tree();
        const auto flatHolder = inHolder(flat);
        flat->flatten(c.optimize);
        const std::int32_t flatDraws = draw(*flatHolder, 0x808080);
        EXPECT_TRUE(same(*readBack(), *expected, c.tolerance)) << c.name;
        // Read after the draw, because the batches come into being there. Each batch must cost
        // exactly one draw call.
        EXPECT_EQ(flatDraws, static_cast<std::int32_t>(flat->flattenedContents()->size()));
        if (c.fewer) {
            EXPECT_LT(flatDraws, plainDraws) << c.name;
        } else {
            EXPECT_LE(flatDraws, plainDraws) << c.name;
        }
        // Drawn again, still one call per batch and the same picture.
        EXPECT_EQ(draw(*flatHolder, 0x808080), flatDraws);
        EXPECT_TRUE(same(*readBack(), *expected, c.tolerance)) << c.name << " again";
    }
}

TEST_F(SpriteFlattenTest, ChangesShowOnlyAfterTheNextFlatten) {
    start(16, 16);
    auto root = std::make_shared<Sprite>();
    auto moving = quad(0, 0, 4, 4, 0xFF0000);
    root->addChild(moving);
    root->flatten();
    EXPECT_TRUE(root->isFlattened());
    draw(*root);
    // Kept to show that the second flatten refills this batch and does not make another.
    const auto first = (*root->flattenedContents())[0];

    // Moves the quad from x 0..4 to 8..12. The hit test walks the live tree and finds it at (9,
    // 1), while the batch still draws it at (1, 1).
    moving->setX(8);
    EXPECT_EQ(root->hitTest(velmora::native::geom::Point(9, 1)), moving.get());  // hit at once
    draw(*root);
    EXPECT_EQ(rgb(*readBack(), 1, 1), 0xFF0000u);
    EXPECT_EQ(rgb(*readBack(), 9, 1), 0x000000u);

    // A repeated flatten on a flattened sprite is not ignored: it asks for a new compile at the
    // next draw.
    root->flatten();
    draw(*root);
    EXPECT_EQ(rgb(*readBack(), 1, 1), 0x000000u);
    EXPECT_EQ(rgb(*readBack(), 9, 1), 0xFF0000u);
    EXPECT_EQ((*root->flattenedContents())[0], first) << "the batch is reused";

    root->unflatten();
    EXPECT_FALSE(root->isFlattened());
    EXPECT_EQ(root->flattenedContents(), nullptr);
    // Once unflattened, the sprite draws its live children again, so the move to x 4..8 shows
    // without another call.
    moving->setX(4);
    draw(*root);
    EXPECT_EQ(rgb(*readBack(), 5, 1), 0xFF0000u);
}

TEST_F(SpriteFlattenTest, MasksAndClipRectanglesBelowAreLoggedAndIgnored) {
    start(16, 16);
    auto root = std::make_shared<Sprite>();
    auto masked = quad(0, 0, 8, 8, 0xFF0000);
    // If honoured, the 2 × 2 mask would hide pixel (6, 6) and the 1 × 1 clip rectangle below would
    // cut away (12, 12). Both are expected to be painted.
    masked->setMask(quad(0, 0, 2, 2, 0xFFFFFF));
    auto clipped = std::make_shared<Sprite>();
    clipped->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(0, 0, 1, 1));
    clipped->addChild(quad(8, 8, 8, 8, 0x00FF00));
    root->addChild(masked);
    root->addChild(clipped);
    root->flatten();
    // Clears earlier entries, so the exact comparison below sees just what the draw logs while it
    // compiles: one message per kind, in the order of the children.
    quiet.clear();
    draw(*root);
    EXPECT_EQ(quiet.entries(),
              (std::vector<std::string>{
                  "[Velmora] Masks are ignored on children of a flattened sprite.",
                  "[Velmora] ClipRects are ignored on children of a flattened sprite."}));
    EXPECT_EQ(rgb(*readBack(), 6, 6), 0xFF0000u);
    EXPECT_EQ(rgb(*readBack(), 12, 12), 0x00FF00u);
}

TEST_F(SpriteFlattenTest, OptimizeMergesEqualStatesWithinTheLimit) {
    start(16, 16);
    const auto one = Texture::fromColor(4, 4, 0xFFFF0000);
    const auto two = Texture::fromColor(4, 4, 0xFF00FF00);
    auto root = std::make_shared<Sprite>();
    root->addChild(image(one, 0, 0));  // A
    root->addChild(image(two, 4, 0));  // B
    root->addChild(image(one, 8, 0));  // C
    std::vector<std::shared_ptr<QuadBatch>> batches;
    // Each change of texture starts a new batch, so A, B and C arrive in three although A and C
    // have equal state.
    QuadBatch::compile(*root, batches);
    ASSERT_EQ(batches.size(), 3u);
    const auto a = batches[0];
    const auto b = batches[1];
    // C's quad is appended to A's batch and C's own leaves the list; the surviving batches keep
    // their identity and order.
    QuadBatch::optimize(batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], a);
    EXPECT_EQ(a->numQuads(), 2);  // A, then C's quad
    EXPECT_EQ(batches[1], b);

    // Two batches of one state that together pass the limit stay apart.
    auto big = [] {
        auto batch = std::make_shared<QuadBatch>();
        Quad q(1, 1, 0xFFFFFF);
        // Each batch is within the limit by itself, but the two add up to 20000 quads, so the
        // optimizer has to look at the sum before it merges.
        for (int i = 0; i < 10000; ++i)
            batch->addQuad(q);
        return batch;
    };
    std::vector<std::shared_ptr<QuadBatch>> large{big(), big()};
    EXPECT_NO_THROW(QuadBatch::optimize(large));
    ASSERT_EQ(large.size(), 2u);
    EXPECT_EQ(large[0]->numQuads(), 10000);

    // An empty subtree leaves one empty batch; the surplus is disposed.
    auto empty = std::make_shared<Sprite>();
    // Passes in the two full batches on purpose: the compile reuses the vector's first entry after
    // emptying it and drops the rest.
    QuadBatch::compile(*empty, large);
    ASSERT_EQ(large.size(), 1u);
    EXPECT_EQ(large[0]->numQuads(), 0);
}

TEST_F(SpriteFlattenTest, AnObjectThatCannotBeFlattenedRaisesUntilItIsGone) {
    start(16, 16);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<velmora::display::DisplayObject>()> make;
        std::string error;  // empty: "Unsupported display object: " and the class name
        std::string errorName;
    };
    const Case cases[] = {
        {"unknown leaf", [] { return std::make_shared<displaytest::TestLeaf>(4, 4); }, "", "Error"},
        {"3D sprite, turned",
         [] {
             auto card = std::make_shared<velmora::display::Sprite3D>();
             card->addChild(quad(0, 0, 4, 4, 0x00FF00));
             // The turned card and the unturned one in the next case are refused alike, so the
             // type decides and not its current rotation. The next case also hides the card in a
             // plain sprite, which shows that nested children are checked.
             card->setRotationY(PI / 4);
             return card;
         },
         "Sprite3D objects cannot be flattened", "IllegalOperationError"},
        {"3D sprite, flat, one level down",
         [] {
             auto holder = std::make_shared<Sprite>();
             auto card = std::make_shared<velmora::display::Sprite3D>();
             card->addChild(quad(0, 0, 4, 4, 0x00FF00));
             holder->addChild(card);
             return holder;
         },
         "Sprite3D objects cannot be flattened", "IllegalOperationError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outer = std::make_shared<Sprite>();
        // Two nested clip rectangles, 16 and 12 wide, are in force when the compile throws, so the
        // unwinding has to pop both.
        outer->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(0, 0, 16, 16));
        auto root = std::make_shared<Sprite>();
        root->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(0, 0, 12, 12));
        const auto bad = c.make();
        // A valid child comes first, so the compile fails with work already done.
        root->addChild(quad(0, 0, 8, 8, 0xFF0000));
        root->addChild(bad);
        outer->addChild(root);
        root->flatten();
        const std::string expected =
            c.error.empty() ? "Unsupported display object: " + bad->qualifiedClassName() : c.error;

        // Uses its own render support instead of draw(), so that the clip stack can be inspected
        // after the exception.
        ClipProbe support;
        support.setRenderTarget(nullptr);
        support.setProjectionMatrix(0, 0, 16, 16);
        // The second frame shows that a failed compile leaves the request pending: the same error
        // comes again, and the sprite still counts as flattened.
        for (int frame = 0; frame < 2; ++frame) {
            try {
                outer->render(support, 1.0);
                ADD_FAILURE() << "no error";
            } catch (const velmora::native::Error& e) {
                EXPECT_EQ(std::string(e.what()), expected);
                EXPECT_EQ(e.name(), c.errorName);
            }
            EXPECT_EQ(support.depth(), 0) << "frame " << frame;
            EXPECT_TRUE(root->isFlattened());
            support.nextFrame();
        }
        support.dispose();

        // Without the offending child the pending request succeeds at the next draw, with no new
        // call to flatten(). The one quad left gives one draw call.
        root->removeChild(bad);
        EXPECT_EQ(draw(*outer), 1);
        EXPECT_EQ(rgb(*readBack(), 4, 4), 0xFF0000u);
        EXPECT_EQ(rgb(*readBack(), 14, 14), 0x000000u);
    }
}

TEST_F(SpriteFlattenTest, FilterOutputsAreCopiedAndReleasedUnlessCached) {
    start(16, 16);
    for (bool keepsCache : {false, true}) {
        auto filter = std::make_shared<OutputFilter>(keepsCache);
        auto root = std::make_shared<Sprite>();
        auto filtered = quad(0, 0, 4, 4, 0x00FF00);
        filtered->setFilter(filter);
        // In this mode the filter's 8 × 8 red output lies under the 4 × 4 green quad, so (2, 2) is
        // green and (6, 6) red.
        filter->setMode("below");
        root->addChild(filtered);
        root->flatten();
        draw(*root);
        // The output first, then the object over it.
        EXPECT_EQ(rgb(*readBack(), 2, 2), 0x00FF00u);
        EXPECT_EQ(rgb(*readBack(), 6, 6), 0xFF0000u);
        ASSERT_EQ(filter->made.size(), 1u);
        if (keepsCache) {
            ASSERT_TRUE(filter->cache);
            // A compile that emptied the filter's batch or took over its quads would leave 0 here
            // and spoil the filter's next use.
            EXPECT_EQ(filter->cache->numQuads(), 1) << "the cache stays the filter's";
        } else {
            // The compile copied the quads into the sprite's own batch and dropped the last
            // reference to the filter's.
            EXPECT_TRUE(filter->made[0].expired());
        }
        root->dispose();
    }
}

TEST_F(SpriteFlattenTest, ClipRectanglesScaledRotatedAndInRenderTextures) {
    start(32, 32);
    struct Case {
        double scale, rotation;
        std::vector<std::pair<int, int>> inside, outside;
    };
    // Clip (0, 0, 10, 10) of a sprite at (16, 4): scaled 2 it covers
    // (16..36, 4..24); turned 45° its box is x 16 − 7.07 … 16 + 7.07, y 4 … 18.14.
    const Case cases[] = {
        {2, 0, {{17, 5}, {31, 23}}, {{15, 5}, {17, 25}}},
        {1, PI / 4, {{10, 5}, {22, 5}, {16, 17}}, {{8, 5}, {24, 5}, {16, 19}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto sprite = std::make_shared<Sprite>();
        sprite->setX(16);
        sprite->setY(4);
        sprite->setScaleX(c.scale);
        sprite->setScaleY(c.scale);
        // The clip follows the turned rectangle's bounding box, not its outline: at y 5 the turned
        // square covers about x 15..17, yet (10, 5) and (22, 5) are expected to be painted.
        sprite->setRotation(c.rotation);
        sprite->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(0, 0, 10, 10));
        // Large enough to cover the whole target in both cases, even turned by 45°, so the clip
        // rectangle alone decides which pixels stay black.
        auto big = quad(-40, -40, 80, 80, 0xFF0000);
        sprite->addChild(big);
        auto stage = std::make_shared<Sprite>();
        stage->addChild(sprite);
        // The second pass repeats the checks flattened. The flattened sprite's own clip rectangle
        // still applies, unlike those of its children.
        for (bool flat : {false, true}) {
            if (flat) sprite->flatten();
            draw(*stage);
            const auto bitmap = readBack();
            for (auto [x, y] : c.inside)
                EXPECT_EQ(rgb(*bitmap, x, y), 0xFF0000u) << x << "," << y;
            for (auto [x, y] : c.outside)
                EXPECT_EQ(rgb(*bitmap, x, y), 0u) << x << "," << y;
        }
        // Hit tests outside the clip rectangle miss.
        EXPECT_EQ(sprite->hitTest(velmora::native::geom::Point(5, 5)), big.get());
        EXPECT_EQ(sprite->hitTest(velmora::native::geom::Point(11, 5)), nullptr);
    }

    // A clipped sprite drawn into a render texture.
    auto texture = std::make_shared<velmora::textures::RenderTexture>(16, 16, false, 1);
    auto clipped = std::make_shared<Sprite>();
    // The clip covers 2..6 on both axes, so (3, 3) is opaque green while (1, 1) and (7, 7) stay
    // untouched.
    clipped->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(2, 2, 4, 4));
    clipped->addChild(quad(0, 0, 16, 16, 0x00FF00));
    texture->draw(clipped);
    drawTexture(texture);
    EXPECT_EQ(at(3, 3), (texturetest::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(1, 1), (texturetest::Rgba{}));
    EXPECT_EQ(at(7, 7), (texturetest::Rgba{}));
    texture->dispose();
}

}  // namespace

// The compile runs the filters of filtered children, and their code may reach
// the sprite being compiled: each case ends cleanly (under the sanitizers: no
// use of freed memory) and leaves the sprite as the call asked.
TEST_F(SpriteFlattenTest, AFilteredChildMayReachTheSpriteDuringItsCompile) {
    // OutputFilter's fresh red quad, after an action the first time.
    class ActingFilter : public OutputFilter {
    public:
        explicit ActingFilter(std::function<void()> action)
            : OutputFilter(false), mAction(std::move(action)) {}
        std::shared_ptr<QuadBatch> compile(velmora::display::DisplayObject& object) override {
            // Emptying the member before the call makes the action run once, and the function
            // being run lives in the local variable, not in the filter.
            if (const auto action = std::exchange(mAction, nullptr)) action();
            return OutputFilter::compile(object);
        }

    private:
        std::function<void()> mAction;
    };
    struct Case {
        const char* name;
        std::function<void(Sprite&)> action;
        bool flattenedAfter;        // isFlattened after the frame
        bool batchesAfter;          // whether it holds batches after the frame
        std::size_t compilesAfter;  // the filter's compiles, after a second frame when flattened
    };
    const Case cases[] = {
        {"unflatten", [](Sprite& s) { s.unflatten(); }, false, false, 1},
        {"flatten again", [](Sprite& s) { s.flatten(); }, true, true, 2},
        {"unflatten and flatten",
         [](Sprite& s) {
             // The unflatten voids the compile under way and the flatten asks for a new one, so
             // after the frame the sprite is flattened without batches. A flatten alone keeps the
             // finished batches and still compiles again in the second frame.
             s.unflatten();
             s.flatten();
         },
         true, false, 2},
        {"dispose", [](Sprite& s) { s.dispose(); }, false, false, 1},
        {"remove and dispose", [](Sprite& s) { s.removeFromParent(true); }, false, false, 1},
        {"remove a later child", [](Sprite& s) { s.removeChildAt(2); }, true, true, 1},
    };
    start(16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_shared<Sprite>();
        auto root = std::make_shared<Sprite>();
        holder->addChild(root);
        auto filtered = quad(0, 0, 4, 4, 0x00FF00);
        // A raw pointer, because a shared one held by the filter would make the sprite own itself
        // through its filtered child and outlive its last outside owner.
        Sprite* sprite = root.get();
        auto filter = std::make_shared<ActingFilter>([&c, sprite] { c.action(*sprite); });
        filtered->setFilter(filter);
        // Comes first, so the action runs with two children still to compile, one of which a case
        // removes.
        root->addChild(filtered);
        root->addChild(quad(8, 8, 4, 4, 0x0000FF));
        root->addChild(quad(14, 14, 2, 2, 0xFFFFFF));
        root->flatten();
        const std::weak_ptr<Sprite> watch = root;
        root.reset();  // the holder's reference is the last one
        ASSERT_NO_THROW(draw(*holder));
        // Null if the action let go of the last reference; there is then no state left to check.
        const auto alive = watch.lock();
        if (alive) {
            EXPECT_EQ(alive->isFlattened(), c.flattenedAfter);
            EXPECT_EQ(alive->flattenedContents() != nullptr, c.batchesAfter);
        }
        if (c.flattenedAfter) {
            // A request made during the compile was not taken by it.
            ASSERT_NO_THROW(draw(*holder));
            EXPECT_EQ(rgb(*readBack(), 9, 9), 0x0000FFu);
        }
        EXPECT_EQ(filter->made.size(), c.compilesAfter);
        holder->dispose();
    }
}
