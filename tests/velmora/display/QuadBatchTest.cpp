/*
 * Checks how a quad batch stores, grows, merges, uploads and draws its quads, and how it refuses
 * input that does not fit. Most tests add quads and read them back through the per-quad getters,
 * while the drawing tests look at pixels, draw counts or registered programs. The fixture starts
 * an instance on a 16 × 16 stage before each test, because a batch cannot be made without one.
 * Refusals are followed by a look at the count, capacity or colours, as a failed call must leave
 * the batch as it was.
 */
#include "velmora/display/QuadBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "velmora/core/RenderPathTestSupport.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Error.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/VertexData.h"

namespace {

using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::QuadBatch;
using velmora::native::display3D::textures::TextureBase;
using velmora::textures::Texture;

// A texture over a given GPU texture, with settable flags.
class TestTexture : public Texture {
public:
    // The defaults describe a plain texture that is clamped and has no mipmaps, so a test names
    // just the property it wants to differ.
    explicit TestTexture(std::shared_ptr<TextureBase> base, bool repeat = false,
                         bool mipMapping = false, std::string format = "bgra")
        : mBase(std::move(base)),
          mRepeat(repeat),
          mMipMapping(mipMapping),
          mFormat(std::move(format)) {}
    // Two of these objects may share one base, which lets the state rules be tested for equal GPU
    // textures behind different texture objects.
    const std::shared_ptr<TextureBase>& base() const override { return mBase; }
    bool repeat() const override { return mRepeat; }
    bool mipMapping() const override { return mMipMapping; }
    const std::string& format() const override { return mFormat; }

private:
    std::shared_ptr<TextureBase> mBase;
    bool mRepeat;
    bool mMipMapping;
    std::string mFormat;
};

class QuadBatchTest : public coretest::RenderPath {
protected:
    // The base set-up has to run first; starting the instance here gives each test a current
    // instance and a context.
    void SetUp() override {
        RenderPath::SetUp();
        start(16, 16);
    }
    // Makes a new GPU texture on each call, so two calls give bases that do not compare equal. It
    // needs the context that SetUp provides.
    std::shared_ptr<TextureBase> gpuTexture() {
        return velmora->context()->createTexture(4, 4, "bgra", false);
    }
};

// The upload takes floats written as the quads were added; a change made
// afterwards through the batch, or an add with an alpha, reaches the GPU too.
TEST_F(QuadBatchTest, ChangesAfterTheAddsReachTheUploadedVertices) {
    auto batch = std::make_shared<QuadBatch>();
    Quad red(4, 4, 0xFF0000);
    batch->addQuad(red);
    Quad green(4, 4, 0x00FF00);
    // The quads lie side by side, so pixel (1, 1) belongs to the first and pixel (5, 1) to the
    // second.
    green.setX(4);
    batch->addQuad(green, 0.5);
    draw(*batch);
    auto pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 1, 1), 0xFF0000u);
    // Half of full green over black, premultiplied: 127 or 128.
    EXPECT_TRUE(coretest::near(rgb(*pixels, 5, 1), 0x008000u));

    // The vertices have already been uploaded by the first draw. The change must cause another
    // upload, and must leave the half-transparent neighbour alone.
    batch->setQuadColor(0, 0x0000FF);
    draw(*batch);
    pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 1, 1), 0x0000FFu);
    EXPECT_TRUE(coretest::near(rgb(*pixels, 5, 1), 0x008000u));

    // Reused: the stale floats are not taken for new quads.
    batch->reset();
    Quad blue(4, 4, 0x0000FF);
    blue.setX(8);
    // The order is now the reverse of before: blue takes the first slot at x = 8 and red the
    // second at x = 0. Had the old floats been kept, red would show at (1, 1) by luck, but green
    // would remain at (5, 1) and (9, 1) would be black.
    batch->addQuad(blue);
    batch->addQuad(red);
    draw(*batch);
    pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 1, 1), 0xFF0000u);
    EXPECT_EQ(rgb(*pixels, 5, 1), 0u);
    EXPECT_EQ(rgb(*pixels, 9, 1), 0x0000FFu);
    batch->dispose();
}

// addImage copies the image as one quad with its texture and smoothing: its
// own matrix unless one is given, its alpha times the parent alpha.
TEST_F(QuadBatchTest, AddImageCopiesTheImageWithItsOwnMatrixUnlessOneIsGiven) {
    // The texture is held here because the image is given another one later, and the batch must
    // still refer to this one.
    const auto texture = Texture::fromColor(4, 4, 0xFFFFFFFF, false, 1);
    auto image = std::make_shared<Image>(texture);
    image->setSmoothing("none");
    image->setX(4);
    image->setAlpha(0.5);
    auto batch = std::make_shared<QuadBatch>();
    batch->addImage(*image);
    // Scales by 2 and moves by 8. It replaces the image's own matrix and is not combined with it,
    // so the quad starts at x = 8, with a side of 8.
    const velmora::native::geom::Matrix moved(2, 0, 0, 2, 8, 0);
    batch->addImage(*image, 0.5, &moved, "add");

    // Changing the image afterwards leaves the batch as it was.
    image->setX(100);
    image->setColor(0xFF0000);
    image->setTexture(Texture::fromColor(8, 8, 0xFF00FF00, false, 1));

    // Stops the test here on a wrong count, since the loop below reads both quads.
    ASSERT_EQ(batch->numQuads(), 2);
    EXPECT_EQ(batch->texture(), texture);
    EXPECT_EQ(batch->smoothing(), "none");
    EXPECT_EQ(batch->blendMode(), "auto");  // the first image's own
    struct Case {
        const char* name;
        double x, y, width, height, alpha;
    };
    // The second alpha is the image's 0.5 times the given 0.5, which makes 0.25.
    const Case cases[] = {{"own matrix", 4, 0, 4, 4, 0.5}, {"given matrix", 8, 0, 8, 8, 0.25}};
    for (int q = 0; q < 2; ++q) {
        SCOPED_TRACE(cases[q].name);
        const auto bounds = batch->getQuadBounds(q);
        EXPECT_DOUBLE_EQ(bounds->x, cases[q].x);
        EXPECT_DOUBLE_EQ(bounds->y, cases[q].y);
        EXPECT_DOUBLE_EQ(bounds->width, cases[q].width);
        EXPECT_DOUBLE_EQ(bounds->height, cases[q].height);
        EXPECT_DOUBLE_EQ(batch->getQuadAlpha(q), cases[q].alpha);
        EXPECT_EQ(batch->getQuadColor(q), 0xFFFFFFu);
    }
    batch->dispose();
}

TEST_F(QuadBatchTest, CapacityDoublesFrom16AndStopsAt16383) {
    QuadBatch batch;
    Quad quad(2, 2);
    batch.addQuad(quad);
    EXPECT_EQ(batch.capacity(), 16);
    std::vector<std::int32_t> capacities;
    // Starts at 1 because one quad is in already, so the loop ends with the batch exactly full.
    for (int i = 1; i < QuadBatch::MAX_NUM_QUADS; ++i) {
        batch.addQuad(quad);
        // Notes a capacity when it differs from the last one noted, which reduces thousands of
        // adds to the list of growth steps.
        if (capacities.empty() || capacities.back() != batch.capacity()) {
            capacities.push_back(batch.capacity());
        }
    }
    // Growth doubles until 8192; the next doubling would give 16384, one above the limit, and is
    // cut to 16383.
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{16, 32, 64, 128, 256, 512, 1024, 2048, 4096,
                                                     8192, 16383}));
    EXPECT_EQ(batch.numQuads(), 16383);
    try {
        batch.addQuad(quad);
        FAIL() << "the 16384th quad was taken";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.message(), "Exceeded maximum number of quads!");
    }
    // The refused add must not have raised the count.
    EXPECT_EQ(batch.numQuads(), 16383);
}

TEST_F(QuadBatchTest, CapacitySetter) {
    // The first two numbers prepare the batch, the third is the capacity then set, and the last
    // two are the expected results.
    struct Case {
        std::int32_t quads, capacity, value;
        std::int32_t expectedQuads, expectedCapacity;
    };
    // Growing keeps the quads, shrinking to 5 drops the last five of ten, and 20000 is cut to the
    // limit. The final row sets 0 on a batch whose capacity is still 0, which is accepted as no
    // change.
    const Case cases[] = {
        {16, 16, 100, 16, 100}, {10, 16, 5, 5, 5}, {0, 16, 20000, 0, 16383},
        {3, 16, 16, 3, 16},     {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        QuadBatch batch;
        // A capacity of 0 in the table means that the batch stays as constructed, since setting 0
        // is the very call under test.
        if (c.capacity) batch.setCapacity(c.capacity);
        Quad quad(2, 2, 0xFF0000);
        for (int i = 0; i < c.quads; ++i)
            batch.addQuad(quad);
        batch.setCapacity(c.value);
        EXPECT_EQ(batch.numQuads(), c.expectedQuads);
        EXPECT_EQ(batch.capacity(), c.expectedCapacity);
        if (c.expectedQuads) {
            // The last remaining quad is the one nearest the cut, so it shows whether the data
            // survived the resize.
            EXPECT_EQ(batch.getQuadColor(c.expectedQuads - 1), 0xFF0000u);
        }
    }
    QuadBatch batch;
    // With a capacity of 4 in place, 0 is a real change and raises, unlike in the table's last
    // row.
    batch.setCapacity(4);
    for (const std::int32_t bad : {0, -1}) {
        try {
            batch.setCapacity(bad);
            FAIL() << bad;
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.message(), "Capacity must be > 0");
        }
        EXPECT_EQ(batch.capacity(), 4);
    }
}

TEST_F(QuadBatchTest, AddingABatchBeyondTheLimitChangesNothing) {
    QuadBatch big;
    // Reserving the full capacity first avoids growth in the loop, and lets the test see that a
    // refused merge leaves the capacity alone.
    big.setCapacity(QuadBatch::MAX_NUM_QUADS);
    Quad quad(2, 2, 0x00FF00);
    for (int i = 0; i < 16000; ++i)
        big.addQuad(quad);
    QuadBatch other;
    for (int i = 0; i < 384; ++i)
        other.addQuad(quad);  // 16384 together
    try {
        // 16000 + 384 is 16384, one quad too many. The merge is refused as a whole; the 383 quads
        // that would fit are not taken.
        big.addQuadBatch(other);
        FAIL() << "the merge was taken";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.message(), "Exceeded maximum number of quads!");
    }
    EXPECT_EQ(big.numQuads(), 16000);
    EXPECT_EQ(big.capacity(), QuadBatch::MAX_NUM_QUADS);
    // Shrinking the capacity drops one quad, so the same merge now fills the batch exactly: 16000
    // + 383 = 16383.
    other.setCapacity(383);
    big.addQuadBatch(other);
    EXPECT_EQ(big.numQuads(), 16383);
}

// A quad whose vertex store holds fewer than four vertices is refused with
// nothing changed, on the plain path and on the render support's own.
TEST_F(QuadBatchTest, AQuadOfFewerThanFourVerticesIsRefused) {
    // Looks like an ordinary quad except for the store it hands to batching, which holds two
    // vertices where four are read.
    class ShortQuad : public Quad {
    public:
        ShortQuad() : Quad(2, 2) {}
        const velmora::utils::VertexData& batchVertexData() const override { return mShort; }

    private:
        velmora::utils::VertexData mShort{2};
    };
    ShortQuad shortQuad;
    Quad quad(2, 2);
    QuadBatch plain;
    // The refusal is tried on an empty batch and again with one quad inside, since the first add
    // also sets up the batch's state and storage.
    EXPECT_THROW(plain.addQuad(shortQuad), velmora::native::RangeError);
    EXPECT_EQ(plain.numQuads(), 0);
    plain.addQuad(quad);
    EXPECT_THROW(plain.addQuad(shortQuad), velmora::native::RangeError);
    EXPECT_EQ(plain.numQuads(), 1);

    // Rendering a quad through the support collects it in the support's current batch. The good
    // quad goes first, so that the error comes while a batch is under way.
    velmora::core::RenderSupport support;
    quad.render(support, 1.0);
    EXPECT_THROW(shortQuad.render(support, 1.0), velmora::native::RangeError);
    // Draws what has been collected. The count of 1 shows that the refused quad neither ended the
    // batch nor added a draw.
    support.finishQuadBatch();
    EXPECT_EQ(support.drawCount(), 1);  // the one quad, in one batch
    support.dispose();
}

TEST_F(QuadBatchTest, StateChangeRules) {
    const auto base1 = gpuTexture();
    const auto base2 = gpuTexture();
    const auto a = std::make_shared<TestTexture>(base1);
    // A different texture object over the same GPU texture: it should batch with the first,
    // because the base is compared and not the object.
    const auto sameBase = std::make_shared<TestTexture>(base1);
    const auto otherBase = std::make_shared<TestTexture>(base2);
    const auto repeating = std::make_shared<TestTexture>(base1, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case fills a batch with one quad and then asks whether a candidate with the given
    // properties would need a new batch.
    struct Case {
        const char* name;
        bool forceTinted;
        std::shared_ptr<Texture> batchTexture;  // the first quad's
        bool batchTinted;
        // The candidate:
        bool tinted;
        double parentAlpha;
        // A plain pointer is enough, as the shared pointers above outlive the table.
        const Texture* texture;
        const char* smoothing;  // null: none
        const char* blendMode;
        std::int32_t numQuads;
        bool change;
    };
    // Without a texture, tint and alpha do not matter, and the blend mode and the quad limit
    // decide: 1 + 16383 passes the limit by one. With a texture, base, repeat, smoothing, blend
    // mode and tint must all agree, and an alpha other than 1 counts as a tint unless tinting is
    // forced.
    const Case cases[] = {
        {"coloured, equal", false, nullptr, false, true, 0.5, nullptr, nullptr, "normal", 1, false},
        {"coloured, other mode", false, nullptr, false, false, 1, nullptr, nullptr, "add", 1, true},
        {"coloured, beyond the limit", false, nullptr, false, false, 1, nullptr, nullptr, "normal",
         16383, true},
        {"texture after colour", false, nullptr, false, false, 1, a.get(), "bilinear", "normal", 1,
         true},
        {"colour after texture", false, a, false, false, 1, nullptr, nullptr, "normal", 1, true},
        {"same base", false, a, false, false, 1, sameBase.get(), "bilinear", "normal", 1, false},
        {"other base", false, a, false, false, 1, otherBase.get(), "bilinear", "normal", 1, true},
        {"repeat differs", false, a, false, false, 1, repeating.get(), "bilinear", "normal", 1,
         true},
        {"smoothing differs", false, a, false, false, 1, a.get(), "none", "normal", 1, true},
        {"tinted joins untinted", false, a, false, true, 1, a.get(), "bilinear", "normal", 1, true},
        {"faded joins untinted", false, a, false, false, 0.5, a.get(), "bilinear", "normal", 1,
         true},
        {"NaN alpha is not 1", false, a, false, false, nan, a.get(), "bilinear", "normal", 1, true},
        {"forced tint takes both", true, a, false, false, 1, a.get(), "bilinear", "normal", 1,
         false},
        {"tinted joins tinted", false, a, true, true, 1, a.get(), "bilinear", "normal", 1, false},
        {"textured, other mode", false, a, false, false, 1, a.get(), "bilinear", "add", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadBatch batch;
        batch.setForceTinted(c.forceTinted);
        // White leaves the batch untinted and red makes it tinted, so the colour sets the state
        // that candidates are compared with.
        Quad first(2, 2, c.batchTinted ? 0xFF0000 : 0xFFFFFF);
        batch.addQuad(first, 1.0, c.batchTexture,
                      c.batchTexture ? velmora::native::NullableString("bilinear") : std::nullopt,
                      nullptr, "normal");
        // Turns a null in the table into an empty optional, the form used for a quad without a
        // texture.
        const velmora::native::NullableString smoothing =
            c.smoothing ? velmora::native::NullableString(c.smoothing) : std::nullopt;
        EXPECT_EQ(batch.isStateChange(c.tinted, c.parentAlpha, c.texture, smoothing, c.blendMode,
                                      c.numQuads),
                  c.change);
    }
    // An empty batch takes anything.
    QuadBatch empty;
    // Even 20000 quads, above the limit, report no change here: an empty batch has no state that
    // could differ.
    EXPECT_FALSE(empty.isStateChange(true, 0.5, a.get(), "none", "add", 20000));
}

TEST_F(QuadBatchTest, ProgramNamesAndTheTintedProgramUnderForcedTint) {
    struct Case {
        bool tinted, mipMap, repeat;
        const char* format;
        const char* smoothing;
        const char* name;
    };
    // The packed format gets the same name as plain bgra with the same flags, while the compressed
    // formats have names of their own.
    const Case cases[] = {
        {true, true, false, "bgra", "bilinear", "QB_i.3"},
        {false, true, false, "bgra", "bilinear", "QB_i.2"},
        {false, false, false, "bgra", "none", "QB_i.8"},
        {true, false, true, "compressed", "trilinear", "QB_i.35"},
        {true, true, false, "compressedAlpha", "none", "QB_i.4b"},
        {false, false, false, "bgraPacked4444", "bilinear", "QB_i.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept as a reference, so its address can be compared with that of a second call. Equal
        // addresses mean that the name is stored once and reused, and not built anew for each
        // draw.
        const std::string& name =
            QuadBatch::getImageProgramName(c.tinted, c.mipMap, c.repeat, c.format, c.smoothing);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(
            &QuadBatch::getImageProgramName(c.tinted, c.mipMap, c.repeat, c.format, c.smoothing),
            &name);
    }

    // Drawing registers the programs under those names: a forced tint makes
    // an untinted textured batch draw with the tinted program.
    const auto texture = std::make_shared<TestTexture>(gpuTexture());
    // The same white, opaque quad is drawn both ways; alone it would be untinted, so the forced
    // flag is the sole reason for the tinted program.
    for (const bool forced : {false, true}) {
        QuadBatch batch;
        batch.setForceTinted(forced);
        Quad quad(4, 4);
        batch.addQuad(quad, 1.0, texture, "bilinear", nullptr, "normal");
        EXPECT_EQ(batch.tinted(), forced);
        velmora::core::RenderSupport support;
        // Draws the batch by itself with the support's matrix, and registers the program it needs
        // on the way. The lookup below therefore has to come after it.
        batch.renderCustom(support.mvpMatrix3D());
        const auto program = velmora->getProgram(forced ? "QB_i.1" : "QB_i.0");
        ASSERT_TRUE(program);
        // The texts by hand link to the same program.
        const auto expected =
            forced ? velmora->registerProgramFromSource(
                         "tinted", "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n",
                         "tex ft1,  v1, fs0 <2d,clamp,linear,mipnone> \n"
                         "mul  oc, ft1,  v0       \n")
                   : velmora->registerProgramFromSource(
                         "untinted", "m44 op, va0, vc1 \nmov v1, va2      \n",
                         "tex  oc,  v1, fs0 <2d,clamp,linear,mipnone> \n");
        // The names differ, but the linked program is the same object, which proves that the
        // batch's shader text matches the one written here.
        EXPECT_EQ(expected->linked(), program->linked());
        support.dispose();
    }
}

TEST_F(QuadBatchTest, DisposeStopsListeningOnTheLayerItRegisteredOn) {
    // Two instances on two layers; the batch is made while the first is current.
    auto layerA = layer();
    auto batch = std::make_shared<QuadBatch>();
    auto second = velmora::core::Velmora::create(rootClass, nativeStage, nullptr,
                                                 nativeStage->stage3Ds()[1], "auto", "baseline");
    settle();
    // The rest of the test has meaning only if the current instance is no longer the one that the
    // batch was made under.
    ASSERT_EQ(velmora::core::Velmora::current(), second);
    // With the instance's own listener gone, the one still found on layer A is the batch's.
    velmora->dispose();  // the first instance's own listener leaves layer A
    EXPECT_TRUE(layerA->hasEventListener("context3DCreate"));
    // The batch must remove its listener from the layer it registered on, and not from the layer
    // of the current instance, or the listener would stay behind on layer A.
    batch->dispose();
    EXPECT_FALSE(layerA->hasEventListener("context3DCreate"));
    // Disposing a batch twice is allowed and must not raise.
    batch->dispose();
    second->dispose();
}

// A batch made before any instance exists (in the main class's factory, say)
// raises the host's null-reference error, which says why and where to make it.
TEST_F(QuadBatchTest, ABatchMadeWithoutAnInstanceSaysWhereToMakeIt) {
    // Disposes the instance made in SetUp, so that none is current when the batch is constructed.
    velmora->dispose();
    try {
        QuadBatch batch;
        ADD_FAILURE() << "made without an instance";
    } catch (const velmora::native::TypeError& e) {
        // 1009 is the host's number for a null object reference. The longer message adds the cause
        // and the remedy to the standard text.
        EXPECT_EQ(e.errorID(), 1009);
        EXPECT_EQ(e.message(),
                  "Error #1009: Cannot access a property or method of a null object reference. "
                  "A quad batch needs a Velmora instance, and there is none yet (or the current "
                  "one was disposed): make quad batches, and the display objects that hold them, "
                  "in the root class's factory or later");
    }
}

TEST_F(QuadBatchTest, ABatchDroppedWhileANewContextIsAnnouncedIsSkipped) {
    // Held by this pointer alone, so that resetting it inside the listener destroys the batch
    // while the event is still being dispatched.
    auto batch = std::make_shared<QuadBatch>();
    Quad quad(2, 2);
    batch->addQuad(quad, 1.0, nullptr, std::nullopt, nullptr, "normal");
    // A listener that runs before the batch's drops the last reference.
    layer()->addEventListener("context3DCreate",
                              velmora::native::Function::of([&] { batch.reset(); }), false, 50);
    // The loss leads to a new context and its event. The listener with priority 50 runs first and
    // frees the batch, so the batch's own listener must be passed over and not run on a destroyed
    // object.
    layer()->simulateDeviceLoss();
    settle();
    // Shows that the listener did run; the valid context below shows that the recovery was
    // completed afterwards.
    EXPECT_EQ(batch, nullptr);
    EXPECT_TRUE(velmora->contextValid());
}

TEST_F(QuadBatchTest, ABatchRendersMergedOrOnItsOwnAndClonesItsLiveQuads) {
    auto batch = std::make_shared<QuadBatch>();
    Quad quad(4, 4, 0xFF0000);
    for (int i = 0; i < 3; ++i) {
        // Places the quads at 0, 4 and 8, so together they are 12 wide.
        quad.setX(4.0 * i);
        batch->addQuad(quad);
    }
    batch->setBlendMode("add");
    batch->setAlpha(0.5);
    const auto copy = batch->clone();
    EXPECT_EQ(copy->numQuads(), 3);
    // The clone is sized for the three quads in use and does not take over the larger capacity
    // that the original grew to.
    EXPECT_EQ(copy->capacity(), 3);
    EXPECT_EQ(copy->blendMode(), "add");
    EXPECT_EQ(copy->alpha(), 0.5);
    // A clone does not join other batches until it is told to.
    EXPECT_FALSE(copy->batchable());
    const auto bounds = copy->getBounds(copy.get());
    EXPECT_EQ(bounds->width, 12);

    struct Case {
        bool batchable;
        std::int32_t draws;  // with a quad drawn before it
    };
    // A batch that is not batchable ends the current one and draws separately, giving two draws. A
    // batchable one is merged with the quad before it, giving one.
    for (const Case c : {Case{false, 2}, Case{true, 1}}) {
        // The mode was "add" for the clone. It must now equal that of the quad drawn before,
        // because a different blend mode would start a new batch in both cases.
        batch->setBlendMode("normal");
        batch->setBatchable(c.batchable);
        auto sprite = std::make_shared<velmora::display::Sprite>();
        // An untextured quad, so the batch's alpha of 0.5 does not prevent the merge.
        sprite->addChild(std::make_shared<Quad>(2, 2));
        sprite->addChild(batch);
        EXPECT_EQ(draw(*sprite, 0x000000), c.draws);
        EXPECT_EQ(contextDraws, static_cast<std::uint64_t>(c.draws));
        // Pixel (9, 1) lies in the third quad: red at half alpha over black is about 0x80,
        // whichever way the batch was drawn.
        EXPECT_TRUE(coretest::near(rgb(*readBack(), 9, 1), 0x800000));
        // Releases the batch, which the next round adds to a new sprite.
        sprite->removeChildren();
    }
}

TEST_F(QuadBatchTest, MergingBatchesStartsANewBatchBeforeTheLimit) {
    // Two batchable batches of 10000 quads: the second merge would pass the limit.
    auto sprite = std::make_shared<velmora::display::Sprite>();
    for (int b = 0; b < 2; ++b) {
        auto batch = std::make_shared<QuadBatch>();
        batch->setBatchable(true);
        Quad quad(1, 1);
        // 10000 quads fit in one batch, but 20000 exceed the limit of 16383, so the second batch
        // has to start a new draw instead of raising an error.
        for (int i = 0; i < 10000; ++i)
            batch->addQuad(quad);
        sprite->addChild(batch);
    }
    EXPECT_EQ(draw(*sprite), 2);
    // The context's own counter has to agree with the number that draw returns.
    EXPECT_EQ(contextDraws, 2u);
}

}  // namespace

// Every per-quad accessor checks its ids, summed in 64 bits, before it touches
// the data: extreme ids raise the data's RangeError, with nothing changed.
TEST_F(QuadBatchTest, PerQuadAccessorsRefuseIdsOutsideTheData) {
    QuadBatch batch;
    Quad quad(2, 2, 0x00FF00);
    batch.addQuad(quad);
    batch.addQuad(quad);
    // Cuts the capacity from 16 to 2. Otherwise quad 2 would still lie within the reserved data,
    // and the id just past the end would not be refused.
    batch.setCapacity(2);  // quads 0 and 1, vertices 0 to 7
    const velmora::native::geom::Matrix matrix(2, 0, 0, 2, 5, 5);
    using Access = std::function<void(std::int32_t)>;
    // Each access takes the quad id alone; the other arguments are fixed and valid, so an error
    // can come only from the id.
    struct Case {
        const char* name;
        Access access;
    };
    const Case cases[] = {
        {"getVertexColor", [&](std::int32_t id) { (void)batch.getVertexColor(id, 3); }},
        {"setVertexColor", [&](std::int32_t id) { batch.setVertexColor(id, 3, 0xFF0000); }},
        {"getVertexAlpha", [&](std::int32_t id) { (void)batch.getVertexAlpha(id, 3); }},
        {"setVertexAlpha", [&](std::int32_t id) { batch.setVertexAlpha(id, 3, 0.5); }},
        {"getQuadColor", [&](std::int32_t id) { (void)batch.getQuadColor(id); }},
        {"setQuadColor", [&](std::int32_t id) { batch.setQuadColor(id, 0xFF0000); }},
        {"getQuadAlpha", [&](std::int32_t id) { (void)batch.getQuadAlpha(id); }},
        {"setQuadAlpha", [&](std::int32_t id) { batch.setQuadAlpha(id, 0.5); }},
        {"transformQuad", [&](std::int32_t id) { batch.transformQuad(id, matrix); }},
        {"getQuadBounds", [&](std::int32_t id) { (void)batch.getQuadBounds(id); }},
    };
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    for (const Case& c : cases) {
        // The extremes are picked for what happens at × 4: in 32 bits MIN × 4 would wrap to 0 and
        // hit quad 0, and (MAX / 4 + 1) × 4 is 2^31, just too large. MIN / 4 gives exactly the
        // lowest 32-bit number and is refused as a plain negative.
        for (const std::int32_t id : {MIN, MAX, -1, batch.numQuads(), MIN / 4, MAX / 4 + 1}) {
            SCOPED_TRACE(std::string(c.name) + " of quad " + std::to_string(id));
            EXPECT_THROW(c.access(id), velmora::native::RangeError);
        }
        // The last quad is in range.
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(c.access(1));
    }
    // The messages name the vertices as the data does.
    try {
        // Vertex 3 of this quad is -2147483648 × 4 + 3 = -8589934589. The number appears in full
        // because the sum is made in 64 bits.
        batch.setVertexAlpha(MIN, 3, 0.5);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::RangeError& e) {
        EXPECT_EQ(e.message(), "Vertex -8589934589 lies outside the 8 vertices of the data");
    }
    try {
        // Quad 2 would cover vertices 8 to 11, and the data ends at 7. An access to a whole quad
        // names the range, where a single vertex is named alone.
        batch.getQuadColor(2);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::RangeError& e) {
        EXPECT_EQ(e.message(), "Vertices 8 to 11 lie outside the 8 vertices of the data");
    }
    // Quad 0 saw none of it.
    EXPECT_EQ(batch.getQuadColor(0), 0x00FF00u);
    EXPECT_DOUBLE_EQ(batch.getQuadAlpha(0), 1.0);
    EXPECT_EQ(batch.getQuadBounds(0)->width, 2);
}

// setQuad's id is a double: int(id × 4) must lie in the data as it is, never
// wrapped into 32 bits onto a quad that the caller did not name.
TEST_F(QuadBatchTest, SetQuadRefusesIdsWhoseVerticesLieOutsideTheData) {
    QuadBatch batch;
    Quad green(2, 2, 0x00FF00);
    batch.addQuad(green);
    batch.addQuad(green);
    // Leaves no spare room behind quad 1, so that an id of 2 or 1.25 really runs past the end of
    // the data.
    batch.setCapacity(2);  // quads 0 and 1, vertices 0 to 7
    Quad red(4, 4, 0xFF0000);
    // A power of two is exact as a double. Times 4 it gives 2^32, which would wrap to vertex 0 in
    // 32 bits.
    const double twoPow30 = std::ldexp(1.0, 30);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double id;
    };
    // The id is multiplied by 4 before it is truncated: -0.5 gives vertex -2, and 1.25 gives
    // vertices 5 to 8, of which the last is outside. NaN and the infinities have no vertex at all.
    const Case refused[] = {
        {"2^30", twoPow30},
        {"2^31", 2 * twoPow30},
        {"-2^30", -twoPow30},
        {"2^32", 4 * twoPow30},
        {"2^30 + 0.25", twoPow30 + 0.25},
        {"1e300", 1e300},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"Infinity", inf},
        {"-Infinity", -inf},
        {"-0.5 (vertex -2)", -0.5},
        {"the number of quads", 2},
        {"1.25 (vertices 5 to 8)", 1.25},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Both quads are made green again before each id, so a red quad afterwards can be blamed
        // on the case being traced.
        batch.setQuadColor(0, 0x00FF00);
        batch.setQuadColor(1, 0x00FF00);
        EXPECT_THROW(batch.setQuad(c.id, red), velmora::native::RangeError);
        EXPECT_EQ(batch.getQuadColor(0), 0x00FF00u);
        EXPECT_EQ(batch.getQuadColor(1), 0x00FF00u);
    }
    try {
        // 2^31 × 4 is 8589934592; the message shows the product unwrapped.
        batch.setQuad(2 * twoPow30, red);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::RangeError& e) {
        EXPECT_EQ(e.message(),
                  "Vertices 8589934592 to 8589934595 lie outside the 8 vertices of the data");
    }
    // Ids within the data still write, truncated towards zero.
    for (const double id : {-0.1, 0.75, 1.0}) {
        SCOPED_TRACE(id);
        EXPECT_NO_THROW(batch.setQuad(id, red));
    }
    // Vertex 0 is outside the range that the two later ids write, so its red can come from the
    // first id alone.
    EXPECT_EQ(batch.getVertexColor(0, 0), 0xFF0000u);  // -0.1 wrote quad 0
    EXPECT_EQ(batch.getQuadColor(1), 0xFF0000u);
}

// setQuad takes a quad's vertices as batching does (batchVertexData), so a
// subclass that overrides it sees one behaviour from both.
TEST_F(QuadBatchTest, SetQuadTakesTheVerticesThatBatchingTakes) {
    // Three colours tell three sources apart: red comes from batchVertexData, green from the
    // overridden copy, and blue from the base quad's own vertices.
    class OwnVerticesQuad : public Quad {
    public:
        OwnVerticesQuad() : Quad(4, 4, 0x0000FF), mOwn(4) {
            for (std::int32_t i = 0; i < 4; ++i) {
                // Lays out a square of side 10 in the usual corner order, unlike the base quad's
                // side of 4, so the size also tells which vertices were used.
                mOwn.setPosition(i, 10.0 * (i % 2), 10.0 * (i / 2));
                mOwn.setColor(i, 0xFF0000);
            }
        }
        const velmora::utils::VertexData& batchVertexData() const override { return mOwn; }
        // Paints its copy green after the normal work, so any path that goes through this method
        // is exposed by the colour.
        void copyVertexDataTransformedTo(velmora::utils::VertexData& target, std::int32_t id,
                                         const Matrix* matrix) const override {
            Quad::copyVertexDataTransformedTo(target, id, matrix);
            for (std::int32_t i = 0; i < 4; ++i)
                target.setColor(id + i, 0x00FF00);
        }

    private:
        velmora::utils::VertexData mOwn;
    };
    OwnVerticesQuad own;
    // An offset that both paths have to apply through the quad's matrix, as the stored vertices
    // start at 0.
    own.setX(3);
    Quad plain(1, 1, 0xFFFFFF);
    QuadBatch batch;
    batch.addQuad(own);
    // Fills the second slot, so that setQuad has an existing quad to overwrite.
    batch.addQuad(plain);
    batch.setQuad(1, own);
    for (std::int32_t q : {0, 1}) {
        SCOPED_TRACE("quad " + std::to_string(q));
        // Both quads must be red, start at 3 and be 10 wide: the first came from addQuad and the
        // second from setQuad, and neither may differ.
        EXPECT_EQ(batch.getQuadColor(q), 0xFF0000u);
        EXPECT_EQ(batch.getQuadBounds(q)->x, 3);
        EXPECT_EQ(batch.getQuadBounds(q)->width, 10);
    }
}
