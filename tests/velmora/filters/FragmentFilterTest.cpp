#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayTestSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/textures/TextureBase.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/system/Capabilities.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/UncaughtErrors.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"
#include "velmora/utils/MissingContextError.h"

namespace {

using displaytest::quadAt;
using velmora::core::RenderSupport;
using velmora::core::Velmora;
using velmora::display::DisplayObject;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::QuadBatch;
using velmora::display::Sprite;
using velmora::filters::FragmentFilter;
using velmora::native::display3D::Context3D;
using velmora::textures::Texture;

constexpr const char* INVERT =
    "tex ft0, v0, fs0 <2d, clamp, linear, mipnone>\n"
    "sub ft0.xyz, ft0.www, ft0.xyz\n"
    "mov oc, ft0\n";
// Three texels along fc0 (one texel's step), each a third.
constexpr const char* BOX3 =
    "tex ft0, v0, fs0 <2d, clamp, nearest, mipnone>\n"
    "sub ft1, v0, fc0\n"
    "tex ft1, ft1, fs0 <2d, clamp, nearest, mipnone>\n"
    "add ft2, v0, fc0\n"
    "tex ft2, ft2, fs0 <2d, clamp, nearest, mipnone>\n"
    "add ft0, ft0, ft1\n"
    "add ft0, ft0, ft2\n"
    "mul oc, ft0, fc1\n";

// A filter of one fragment program (nullopt: the standard one) for every
// pass; passes may set constants, and one may raise.
class TestFilter : public FragmentFilter {
public:
    explicit TestFilter(velmora::native::NullableString fragment = std::nullopt,
                        std::int32_t numPasses = 1, double resolution = 1.0)
        : FragmentFilter(numPasses, resolution), mFragment(std::move(fragment)) {}

    using FragmentFilter::getPassTexture;
    using FragmentFilter::marginX;
    using FragmentFilter::numPasses;
    using FragmentFilter::setMarginX;
    using FragmentFilter::setMarginY;
    using FragmentFilter::setNumPasses;

    std::function<void(std::int32_t, Context3D&, Texture&)> constants;
    std::int32_t throwAt = -1;
    // The pass whose draw fails: activate sets no program.
    std::int32_t failDrawAt = -1;
    // Run after the programs are made again on a new context.
    std::function<void()> afterNewPrograms;
    int programsMade = 0;
    int activations = 0;
    int deactivations = 0;

protected:
    void createPrograms() override {
        mProgram = assembleProgram(mFragment);
        if (programsMade > 0 && afterNewPrograms) afterNewPrograms();
        ++programsMade;
    }
    void activate(std::int32_t pass, Context3D& context, Texture& texture) override {
        ++activations;
        if (pass == throwAt) throw velmora::native::Error("pass failed");
        if (pass == failDrawAt) {
            context.setProgram(nullptr);
            return;
        }
        context.setProgram(mProgram);
        if (constants) constants(pass, context, texture);
    }
    void deactivate(std::int32_t, Context3D&, Texture&) override { ++deactivations; }

private:
    velmora::native::NullableString mFragment;
    std::shared_ptr<Program3D> mProgram;
};

// The base's steps, not overridden; and activate alone not overridden.
class BareFilter : public FragmentFilter {};
class ProgramsOnly : public FragmentFilter {
protected:
    void createPrograms() override {}
};

std::shared_ptr<TestFilter> identity(std::int32_t passes = 1) {
    return FragmentFilter::create<TestFilter>(std::nullopt, passes);
}
std::shared_ptr<TestFilter> inversion() {
    return FragmentFilter::create<TestFilter>(INVERT);
}
// Horizontal, then vertical.
std::shared_ptr<TestFilter> boxBlur() {
    auto filter = FragmentFilter::create<TestFilter>(BOX3, 2);
    auto values = std::make_shared<std::vector<double>>(8, 1.0 / 3);
    filter->constants = [values](std::int32_t pass, Context3D& context, Texture& texture) {
        (*values)[0] = pass == 0 ? 1 / texture.nativeWidth() : 0;
        (*values)[1] = pass == 0 ? 0 : 1 / texture.nativeHeight();
        (*values)[2] = (*values)[3] = 0;
        context.setProgramConstantsFromVector("fragment", 0, *values, 2);
    };
    return filter;
}

std::shared_ptr<Sprite> holding(const std::shared_ptr<DisplayObject>& object) {
    auto holder = std::make_shared<Sprite>();
    holder->addChild(object);
    return holder;
}

// --- CPU reference ---------------------------------------------------------------------------

// Premultiplied channels, 0..255.
struct Px {
    double r = 0, g = 0, b = 0, a = 0;
};

struct Grid {
    int width = 0, height = 0;
    std::vector<Px> pixels;
    Grid(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}
    Px& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Clamped to the edge, as the passes sample.
    Px clamped(int x, int y) const {
        x = std::min(std::max(x, 0), width - 1);
        y = std::min(std::max(y, 0), height - 1);
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

using CpuPass = std::function<Px(const Grid&, int x, int y, int pass)>;

Px cpuIdentity(const Grid& in, int x, int y, int) {
    return in.clamped(x, y);
}
Px cpuInversion(const Grid& in, int x, int y, int) {
    const Px p = in.clamped(x, y);
    return {p.a - p.r, p.a - p.g, p.a - p.b, p.a};
}
Px cpuBox(const Grid& in, int x, int y, int pass) {
    const int dx = pass == 0 ? 1 : 0;
    const int dy = pass == 0 ? 0 : 1;
    const Px a = in.clamped(x - dx, y - dy), b = in.clamped(x, y), c = in.clamped(x + dx, y + dy);
    return {(a.r + b.r + c.r) / 3, (a.g + b.g + c.g) / 3, (a.b + b.b + c.b) / 3,
            (a.a + b.a + c.a) / 3};
}

// The object's pixels (a layer of the stage's size) through the passes in a
// texture at (x, y, w, h) of the stage, each pass stored as 8-bit values, and
// the result laid over black at the texture's place moved by the offset.
Grid cpuFilter(Grid object, int x, int y, int w, int h, int passes, const CpuPass& pass,
               int offsetX = 0, int offsetY = 0) {
    Grid texture(w, h);
    for (int ty = 0; ty < h; ++ty) {
        for (int tx = 0; tx < w; ++tx) {
            const int sx = x + tx, sy = y + ty;
            if (sx >= 0 && sy >= 0 && sx < object.width && sy < object.height)
                texture.at(tx, ty) = object.at(sx, sy);
        }
    }
    for (int i = 0; i < passes; ++i) {
        Grid next(w, h);
        for (int ty = 0; ty < h; ++ty) {
            for (int tx = 0; tx < w; ++tx) {
                const Px p = pass(texture, tx, ty, i);
                next.at(tx, ty) = {std::round(p.r), std::round(p.g), std::round(p.b),
                                   std::round(p.a)};
            }
        }
        texture = next;
    }
    Grid result(object.width, object.height);
    for (int sy = 0; sy < object.height; ++sy) {
        for (int sx = 0; sx < object.width; ++sx) {
            const int tx = sx - x - offsetX, ty = sy - y - offsetY;
            if (tx >= 0 && ty >= 0 && tx < w && ty < h) result.at(sx, sy) = texture.at(tx, ty);
        }
    }
    return result;
}

class FragmentFilterTest : public texturetest::TexturePixels {
protected:
    // The pattern's pixels at (left, top) on a layer of the stage's size.
    Grid patternLayer(int left, int top, int size) const {
        Grid layer(mWidth, mHeight);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint32_t c = patternColor(x, y);
                layer.at(left + x, top + y) = {static_cast<double>((c >> 16) & 0xFF),
                                               static_cast<double>((c >> 8) & 0xFF),
                                               static_cast<double>(c & 0xFF), 255};
            }
        }
        return layer;
    }
    // Every pixel of the back buffer (over black) against the reference's colours.
    ::testing::AssertionResult matches(const Grid& expected, int tolerance) {
        const auto drawn = readBack();
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                const std::uint32_t p = rgb(*drawn, x, y);
                const Px e = expected.pixels[static_cast<std::size_t>(y * mWidth + x)];
                const double channels[3][2] = {{static_cast<double>((p >> 16) & 0xFF), e.r},
                                               {static_cast<double>((p >> 8) & 0xFF), e.g},
                                               {static_cast<double>(p & 0xFF), e.b}};
                for (const auto& c : channels) {
                    if (std::fabs(c[0] - std::round(c[1])) > tolerance) {
                        return ::testing::AssertionFailure()
                               << "at " << x << "," << y << ": 0x" << std::hex << p
                               << " vs expected (" << std::dec << e.r << ", " << e.g << ", " << e.b
                               << ")";
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The support's stacks, read through its protected members; and the
    // projection and target changes made while the current target's GPU
    // texture was disposed.
    struct Probe : RenderSupport {
        std::int32_t clips() const { return clipRectStackSize(); }
        std::int32_t matrices() const { return matrixStackSize(); }
        std::int32_t matrices3D() const { return matrixStack3DSize(); }
        void setProjectionMatrix(const velmora::native::geom::Matrix& matrix) override {
            noteDisposedTarget();
            RenderSupport::setProjectionMatrix(matrix);
        }
        using RenderSupport::setProjectionMatrix;
        void setRenderTarget(const std::shared_ptr<Texture>& target,
                             std::int32_t antiAliasing = 0) override {
            noteDisposedTarget();
            RenderSupport::setRenderTarget(target, antiAliasing);
        }
        void noteDisposedTarget() {
            const auto target = renderTarget();
            if (target && target->base()->isDisposed()) ++callsOnADisposedTarget;
        }
        int callsOnADisposedTarget = 0;
    };
};

TEST_F(FragmentFilterTest, EachTestFilterMatchesItsCpuReference) {
    start(64, 48);
    const auto texture = Texture::fromBitmapData(pattern(16, 16), false);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TestFilter>()> make;
        CpuPass pass;
        int margin;
    };
    const Case cases[] = {
        {"identity", [] { return identity(); }, cpuIdentity, 0},
        {"identity, three passes", [] { return identity(3); }, cpuIdentity, 0},
        {"inversion", inversion, cpuInversion, 0},
        // Without a margin the blur cannot reach left of and above the object.
        {"box blur", boxBlur, cpuBox, 0},
        {"box blur, margins 2", boxBlur, cpuBox, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_shared<Image>(texture);
        image->setX(8);
        image->setY(8);
        image->setSmoothing("none");
        const auto filter = c.make();
        filter->setMarginX(c.margin);
        filter->setMarginY(c.margin);
        image->setFilter(filter);
        auto root = holding(image);
        // The object once into pass texture 0, then one draw per pass.
        EXPECT_EQ(draw(*root), 1 + filter->numPasses());
        EXPECT_EQ(contextDraws, static_cast<std::uint64_t>(1 + filter->numPasses()));
        // Bounds (8 - m, 8 - m, 16 + 2m, 16 + 2m): a 64 × 64 texture at their corner.
        const Grid expected = cpuFilter(patternLayer(8, 8, 16), 8 - c.margin, 8 - c.margin, 64, 64,
                                        filter->numPasses(), c.pass);
        EXPECT_TRUE(matches(expected, 1));
        root->dispose();
    }
}

TEST_F(FragmentFilterTest, ModesAndOffsetsPlaceTheOutputAndCountTheDraws) {
    start(48, 40);
    struct Probe {
        int x, y;
        std::uint32_t rgb;
    };
    struct Case {
        const char* mode;
        double offsetX, offsetY;
        std::int32_t draws;
        std::vector<Probe> probes;
    };
    // A red 16 × 16 object at (8, 8); its inversion is cyan.
    constexpr std::uint32_t RED = 0xFF0000, CYAN = 0x00FFFF, NONE = 0x000000;
    const Case cases[] = {
        {"replace", 0, 0, 2, {{4, 12, NONE}, {12, 12, CYAN}, {20, 12, CYAN}, {28, 12, NONE}}},
        // The object first, the output moved 8 right over it.
        {"above", 8, 0, 3, {{12, 12, RED}, {20, 12, CYAN}, {28, 12, CYAN}, {36, 12, NONE}}},
        // The output first, the object over it.
        {"below", 8, 0, 3, {{12, 12, RED}, {20, 12, RED}, {28, 12, CYAN}, {36, 12, NONE}}},
        // An unknown mode replaces; the output moved 8 down.
        {"sideways", 0, 8, 2, {{12, 12, NONE}, {12, 20, CYAN}, {12, 28, CYAN}, {12, 36, NONE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto object = quadAt(8, 8, 16, 16, RED);
        const auto filter = inversion();
        filter->setMode(c.mode);
        filter->setOffsetX(c.offsetX);
        filter->setOffsetY(c.offsetY);
        object->setFilter(filter);
        auto root = holding(object);
        EXPECT_EQ(draw(*root), c.draws);
        EXPECT_EQ(contextDraws, static_cast<std::uint64_t>(c.draws));
        const auto pixels = readBack();
        for (const Probe& p : c.probes)
            EXPECT_EQ(rgb(*pixels, p.x, p.y), p.rgb) << p.x << "," << p.y;
        root->dispose();
    }
}

TEST_F(FragmentFilterTest, ACacheDrawsOneQuadOfTheOutputAsItWasUntilCleared) {
    start(48, 40);
    auto object = quadAt(8, 8, 16, 16, 0xFF0000);
    const auto filter = inversion();
    object->setFilter(filter);
    auto root = holding(object);

    filter->cache();
    EXPECT_TRUE(filter->isCached());
    // The fill (object and pass) and the cached quad.
    EXPECT_EQ(draw(*root), 3);
    EXPECT_EQ(contextDraws, 3u);
    EXPECT_EQ(rgb(*readBack(), 12, 12), 0x00FFFFu);
    EXPECT_EQ(filter->getPassTexture(0), nullptr) << "released after the fill";
    auto kept = filter->compile(*object);
    EXPECT_EQ(filter->compile(*object), kept) << "the cache itself";
    EXPECT_EQ(kept->numQuads(), 1);

    // The content changes and the object moves: the kept output moves with it.
    object->setColor(0x00FF00);
    object->setX(16);
    filter->setOffsetY(4);
    EXPECT_EQ(draw(*root), 1);
    EXPECT_EQ(contextDraws, 1u);
    auto pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 12, 12), 0x000000u);
    EXPECT_EQ(rgb(*pixels, 20, 10), 0x00FFFFu) << "cyan: the content as it was";
    EXPECT_EQ(rgb(*pixels, 20, 9), 0x00FFFFu) << "the offset does not move a filled cache";

    // A new fill takes the offset in.
    filter->cache();
    EXPECT_EQ(draw(*root), 3);
    pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 20, 10), 0x000000u);
    EXPECT_EQ(rgb(*pixels, 20, 13), 0xFF00FFu);

    // Its texture goes with its last holder.
    kept = filter->compile(*object);
    const std::weak_ptr<Texture> cacheTexture = kept->texture();
    filter->clearCache();
    EXPECT_FALSE(filter->isCached());
    EXPECT_FALSE(kept->texture()->base()->isDisposed()) << "still held";
    EXPECT_FALSE(cacheTexture.expired());
    kept.reset();
    EXPECT_TRUE(cacheTexture.expired());
    EXPECT_EQ(draw(*root), 2);
    EXPECT_EQ(rgb(*readBack(), 20, 13), 0xFF00FFu);
    const auto compiled = filter->compile(*object);
    EXPECT_NE(filter->compile(*object), compiled) << "a new batch for each caller";
    root->dispose();
}

TEST_F(FragmentFilterTest, EmptyBoundsDrawNothingAndReleaseThePassTextures) {
    start(32, 32);
    auto object = std::make_shared<Sprite>();
    const auto filter = identity(2);
    object->setFilter(filter);
    auto root = holding(object);
    object->addChild(quadAt(0, 0, 8, 8, 0xFF0000));
    EXPECT_EQ(draw(*root), 3);
    ASSERT_NE(filter->getPassTexture(0), nullptr);

    object->removeChildAt(0)->dispose();
    EXPECT_EQ(draw(*root), 0);
    EXPECT_EQ(contextDraws, 0u);
    EXPECT_EQ(filter->getPassTexture(0), nullptr);
    filter->cache();
    EXPECT_EQ(draw(*root), 0);
    EXPECT_TRUE(filter->isCached());
    EXPECT_EQ(filter->compile(*object)->numQuads(), 0);
    root->dispose();
}

TEST_F(FragmentFilterTest, PassTexturesFollowBoundsMarginsAndResolutionAndStayWhileWarm) {
    start(64, 48);
    struct Case {
        const char* name;
        double x, width;  // of a quad 5 high at y 20
        double margin, resolution, offsetX;
        std::int32_t passes;
        bool onStage;
        double nativeWidth, nativeHeight;  // of the pass textures
    };
    const Case cases[] = {
        {"at least 64 pixels", 10, 30, 0, 1, 0, 1, false, 64, 64},
        {"margins widen", 10, 30, 40, 1, 0, 1, false, 128, 64},
        {"resolution 2: 32 units", 10, 30, 0, 2, 0, 1, false, 64, 64},
        {"resolution 4, three passes", 10, 30, 0, 4, 0, 3, false, 128, 64},
        {"partly off the stage: cut", 40, 60, 10, 1, 0, 2, true, 64, 64},
        {"displaced: not cut", 40, 60, 10, 1, 1, 2, true, 128, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto filter = FragmentFilter::create<TestFilter>(std::nullopt, c.passes);
        filter->setResolution(c.resolution);
        filter->setMarginX(c.margin);
        filter->setOffsetX(c.offsetX);
        auto object = quadAt(c.x, 20, c.width, 5, 0xFF0000);
        object->setFilter(filter);
        auto root = holding(object);
        const auto frame = [&] {
            if (c.onStage) {
                velmora->render();
            } else {
                draw(*root);
            }
        };
        if (c.onStage) velmora->stage()->addChild(root);
        frame();
        const auto first = filter->getPassTexture(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->nativeWidth(), c.nativeWidth);
        EXPECT_EQ(first->nativeHeight(), c.nativeHeight);
        EXPECT_EQ(first->width(), c.nativeWidth / c.resolution);
        // One texture for one pass; two, used in turn, for more.
        const auto second = filter->getPassTexture(1);
        EXPECT_EQ(second != nullptr, c.passes > 1);
        EXPECT_NE(second, first);
        EXPECT_EQ(filter->getPassTexture(2), first);

        frame();
        EXPECT_EQ(filter->getPassTexture(0), first) << "made once, reused";
        EXPECT_EQ(filter->getPassTexture(1), second);
        root->removeFromParent();
        root->dispose();
    }
}

TEST_F(FragmentFilterTest, RenderTexturesAndFlattenedSpritesTakeTheOutput) {
    start(48, 32);
    // Into a render texture: the object off the stage, drawn in its place.
    auto object = quadAt(4, 4, 8, 8, 0xFF0000);
    object->setFilter(inversion());
    auto target = std::make_shared<velmora::textures::RenderTexture>(24, 16, false, 1);
    target->draw(object);
    drawTexture(target);
    EXPECT_EQ(at(6, 6), (texturetest::Rgba{0, 255, 255, 255}));
    EXPECT_EQ(at(2, 2), (texturetest::Rgba{0, 0, 0, 0}));
    EXPECT_EQ(at(14, 6), (texturetest::Rgba{0, 0, 0, 0}));
    target->dispose();
    object->dispose();

    // In a flattened sprite: the output copied into the sprite's batches,
    // which draw from then on without the passes; a cached output stays
    // drawn after the filter let its cache go.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "live");
        auto root = std::make_shared<Sprite>();
        auto filtered = quadAt(8, 8, 8, 8, 0xFF0000);
        const auto filter = inversion();
        filtered->setFilter(filter);
        root->addChild(filtered);
        root->addChild(quadAt(24, 8, 8, 8, 0x0000FF));
        if (cached) {
            filter->cache();
            draw(*root);  // fills it
        }
        root->flatten();
        for (int frame = 0; frame < 2; ++frame) {
            // Two batches (the output's texture, the blue quad); the first
            // frame also draws the object and the pass unless a cache is kept.
            EXPECT_EQ(draw(*root), 2);
            EXPECT_EQ(contextDraws, frame == 0 && !cached ? 4u : 2u);
            const auto pixels = readBack();
            EXPECT_EQ(rgb(*pixels, 10, 10), 0x00FFFFu) << frame;
            EXPECT_EQ(rgb(*pixels, 26, 10), 0x0000FFu) << frame;
            EXPECT_EQ(rgb(*pixels, 18, 10), 0x000000u) << frame;
            filter->clearCache();
        }
        root->dispose();
    }
}

TEST_F(FragmentFilterTest, NestingOnAnOldHostIsRefusedBeforeAnythingIsDrawnOrPushed) {
    velmora::native::system::Capabilities::setVersion("LNX 11,0,0,0");
    start(32, 32);
    auto object = quadAt(0, 0, 8, 8, 0xFF0000);
    const auto filter = inversion();
    auto target = std::make_shared<velmora::textures::RenderTexture>(16, 16, false, 1);
    Probe support;
    support.setRenderTarget(target);
    support.setProjectionMatrix(0, 0, 16, 16);
    Quad pending(4, 4, 0x00FF00);
    support.batchQuad(pending, 1.0);
    try {
        filter->render(*object, support, 1.0);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::IllegalOperationError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "To nest filters, you need at least host runtime version 15.");
    }
    EXPECT_EQ(support.drawCount(), 0) << "the pending quad is not drawn";
    EXPECT_EQ(support.clips(), 0);
    EXPECT_EQ(support.matrices(), 0);
    EXPECT_EQ(support.matrices3D(), 0);
    EXPECT_EQ(filter->getPassTexture(0), nullptr);
    EXPECT_EQ(support.renderTarget(), target);
    support.nextFrame();
    support.setRenderTarget(nullptr);
    support.dispose();
    target->dispose();
}

TEST_F(FragmentFilterTest, ThePassesLeaveTheSupportAsTheyFoundItAlsoWhenAPassRaises) {
    start(32, 32);
    struct Case {
        const char* name;
        std::int32_t throwAt;  // -1: none
        bool cache;
        std::int32_t failDrawAt = -1;
    };
    const Case cases[] = {
        {"live", -1, false},
        {"cache fill", -1, true},
        {"first pass raises", 0, false},
        {"last pass raises", 1, false},
        {"cache fill, last pass raises", 1, true},
        // The draw of the pass into the cache texture fails after activate.
        {"cache fill, last pass's draw fails", -1, true, 1},
        {"live, last pass's draw fails", -1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = quadAt(0, 0, 8, 8, 0xFF0000);
        const auto filter = identity(2);
        filter->throwAt = c.throwAt;
        filter->failDrawAt = c.failDrawAt;
        if (c.cache) filter->cache();

        Probe support;
        support.setRenderTarget(nullptr);
        support.setProjectionMatrix(0, 0, 32, 32);
        support.pushClipRect(velmora::geom::Rect2D{0, 0, 20, 20});
        support.setStencilReferenceValue(3);
        support.setBlendMode("add");
        support.translateMatrix(2, 2);
        const auto projection = velmora::geom::Matrix2D::of(support.projectionMatrix());
        const auto modelView = velmora::geom::Matrix2D::of(support.modelViewMatrix());
        std::array<double, 16> projection3D{};
        support.projectionMatrix3D().copyRawDataTo(projection3D);
        object->setFilter(filter);

        bool raised = false;
        try {
            filter->render(*object, support, 1.0);
        } catch (const velmora::native::Error& e) {
            raised = true;
            if (c.failDrawAt < 0) {
                EXPECT_EQ(std::string(e.what()), "pass failed");
            }
        }
        EXPECT_EQ(raised, c.throwAt >= 0 || c.failDrawAt >= 0);
        // Whatever a pass bound is undone, also after a failed draw.
        EXPECT_EQ(filter->deactivations, filter->activations - (c.throwAt >= 0 ? 1 : 0));
        // Every restore ran while the target it replaced was still whole (a
        // failed fill's cache texture goes after them).
        EXPECT_EQ(support.callsOnADisposedTarget, 0);
        EXPECT_EQ(velmora::geom::Matrix2D::of(support.projectionMatrix()), projection);
        EXPECT_EQ(velmora::geom::Matrix2D::of(support.modelViewMatrix()), modelView);
        std::array<double, 16> raw{};
        support.projectionMatrix3D().copyRawDataTo(raw);
        EXPECT_EQ(raw, projection3D);
        EXPECT_EQ(support.renderTarget(), nullptr);
        EXPECT_EQ(support.clips(), 1);
        EXPECT_EQ(support.matrices(), 0);
        EXPECT_EQ(support.matrices3D(), 0);
        EXPECT_EQ(support.stencilReferenceValue(), 3u);
        EXPECT_EQ(support.blendMode(), "add");
        // A failed fill stays requested.
        EXPECT_EQ(filter->isCached(), c.cache);
        support.popClipRect();
        support.setStencilReferenceValue(0);
        support.dispose();

        // The next frame draws: the kept output, a pending fill, or the passes.
        filter->throwAt = -1;
        filter->failDrawAt = -1;
        const bool filled = c.throwAt < 0 && c.failDrawAt < 0;
        EXPECT_EQ(draw(*holding(object)), !c.cache ? 3 : filled ? 1 : 4);
        EXPECT_EQ(rgb(*readBack(), 4, 4), 0xFF0000u);
        object->dispose();
    }
}

// An 8 x 8 box that draws nothing and, drawn, disposes its own filter (as
// an object disposed while it draws does).
class DisposingFilterBox : public Quad {
public:
    DisposingFilterBox() : Quad(8, 8, 0) {}
    void render(RenderSupport&, double) override {
        if (filter()) filter()->dispose();
    }
};

TEST_F(FragmentFilterTest, AFilterDisposedWhileItsObjectDrawsRaisesAndLeavesTheSupport) {
    start(32, 32);
    for (const std::int32_t passes : {1, 2}) {
        SCOPED_TRACE(passes);
        auto object = std::make_shared<DisposingFilterBox>();
        const auto filter = identity(passes);
        object->setFilter(filter);
        Probe support;
        support.setRenderTarget(nullptr);
        support.setProjectionMatrix(0, 0, 32, 32);
        EXPECT_THROW(filter->render(*object, support, 1.0), velmora::native::IllegalOperationError);
        EXPECT_EQ(support.renderTarget(), nullptr);
        EXPECT_EQ(support.clips(), 0);
        EXPECT_EQ(support.matrices(), 0);
        EXPECT_EQ(filter->getPassTexture(0), nullptr);
        support.dispose();
    }
}

// A quad that runs a step of the test's the first time it has batched itself.
class SteppingQuad : public Quad {
public:
    SteppingQuad() : Quad(8, 8, 0xFF0000) {}
    void render(RenderSupport& support, double alpha) override {
        Quad::render(support, alpha);
        if (const auto once = std::exchange(step, nullptr)) once();
    }
    std::function<void()> step;
};

TEST_F(FragmentFilterTest, AFilterOrItsObjectLetGoOfWhileTheFilterWorksIsNotUsedAgain) {
    start(32, 32);
    enum class Via { render, compile };
    struct Case {
        const char* name;
        Via via;
        bool cache;
        const char* mode;
        bool dropFilter;  // the object lets go of the filter, its only owner
        bool dropObject;  // the object takes itself out of its only owner
    };
    const Case cases[] = {
        {"render below: the filter goes", Via::render, false, "below", true, false},
        {"render, cache fill: the object goes, and its filter", Via::render, true, "replace", false,
         true},
        {"render above, cache fill: both go", Via::render, true, "above", true, true},
        {"compile: both go", Via::compile, false, "replace", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_shared<Sprite>();
        holder->addChild(std::make_shared<SteppingQuad>());
        auto* object = static_cast<SteppingQuad*>(holder->getChildAt(0).get());
        const std::weak_ptr<DisplayObject> objectWatch = holder->getChildAt(0);
        auto filter = identity(2);
        FragmentFilter* const raw = filter.get();
        const std::weak_ptr<FragmentFilter> filterWatch = filter;
        filter->setMode(c.mode);
        if (c.cache) filter->cache();
        object->setFilter(std::move(filter));
        object->step = [&c, object] {
            if (c.dropFilter) object->setFilter(nullptr);
            if (c.dropObject) object->removeFromParent();
        };
        Probe support;
        support.setRenderTarget(nullptr);
        support.setProjectionMatrix(0, 0, 32, 32);
        if (c.via == Via::render) {
            EXPECT_NO_THROW(raw->render(*object, support, 1.0));
        } else {
            EXPECT_NO_THROW(raw->compile(*object));
        }
        // An object that goes takes its filter with it.
        EXPECT_EQ(filterWatch.expired(), c.dropFilter || c.dropObject);
        EXPECT_EQ(objectWatch.expired(), c.dropObject);
        EXPECT_EQ(support.matrices(), 0);
        EXPECT_EQ(support.clips(), 0);
        EXPECT_EQ(support.renderTarget(), nullptr);
        support.dispose();
        if (const auto left = filterWatch.lock()) left->dispose();
    }

    // A new context: the subclass's programs are made again, and then it
    // lets go of the filter; the filter's own steps after that see it whole.
    auto filter = identity();
    filter->cache();
    const std::weak_ptr<FragmentFilter> filterWatch = filter;
    filter->afterNewPrograms = [&filter] { filter.reset(); };
    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_TRUE(filterWatch.expired());
}

// The instance can go while the filter's subclass or object runs: made, the
// filter raises the null-reference error; drawing, it touches nothing of the
// instance that went (its stage included) and raises the context's error.
TEST_F(FragmentFilterTest, AnInstanceGoneWhileTheFilterIsMadeOrDrawsIsNoCrash) {
    start(32, 32);
    class DisposingFilter : public FragmentFilter {
    protected:
        void createPrograms() override { Velmora::current()->dispose(); }
    };
    try {
        FragmentFilter::create<DisposingFilter>();
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), 1009);
    }

    start(32, 32);
    // Asked for its bounds, it disposes the instance and lets go of it.
    class LettingGo : public Quad {
    public:
        LettingGo() : Quad(8, 8, 0xFF0000) {}
        Rect2D boundsIn(velmora::display::DisplayObjectRef targetSpace) override {
            if (const auto once = std::exchange(step, nullptr)) once();
            return Quad::boundsIn(targetSpace);
        }
        std::function<void()> step;
    };
    auto object = std::make_shared<LettingGo>();
    auto holder = std::make_shared<Sprite>();  // not the root: its bounds are asked
    holder->addChild(object);
    velmora->stage()->addChild(holder);
    const auto filter = identity();
    const std::weak_ptr<Velmora> watch = velmora;
    object->step = [this] {
        velmora->dispose();
        velmora.reset();
    };
    Probe support;
    support.setProjectionMatrix(0, 0, 32, 32);
    EXPECT_THROW(filter->render(*object, support, 1.0), velmora::native::Error);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(support.matrices(), 0);
    EXPECT_EQ(support.clips(), 0);
    support.dispose();
}

TEST_F(FragmentFilterTest, RefusedSettingsAndSetUpsChangeNothing) {
    velmora::native::utils::EventLoop::useManualClock();
    // Without a current instance.
    try {
        identity();
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), 1009);
    }

    start(16, 16);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double resolution : {0.0, -1.0, nan}) {
        SCOPED_TRACE(resolution);
        try {
            FragmentFilter::create<TestFilter>(std::nullopt, 1, resolution);
            ADD_FAILURE() << "no error";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), "Resolution must be > 0");
        }
        const auto filter = identity();
        EXPECT_THROW(filter->setResolution(resolution), velmora::native::ArgumentError);
        EXPECT_EQ(filter->resolution(), 1.0);
    }
    // Past the upper bound a frame would not end: each pass is a draw.
    struct RefusedPasses {
        std::int32_t passes;
        const char* message;
    };
    constexpr const char* NO_PASS = "At least one pass is required.";
    constexpr const char* TOO_MANY = "At most 1024 passes are allowed.";
    for (const RefusedPasses r :
         {RefusedPasses{0, NO_PASS}, RefusedPasses{-1, NO_PASS},
          RefusedPasses{FragmentFilter::MAX_PASSES + 1, TOO_MANY},
          RefusedPasses{std::numeric_limits<std::int32_t>::max(), TOO_MANY}}) {
        SCOPED_TRACE(r.passes);
        try {
            identity(r.passes);
            ADD_FAILURE() << "no error";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
        const auto filter = identity(2);
        EXPECT_THROW(filter->setNumPasses(r.passes), velmora::native::ArgumentError);
        EXPECT_EQ(filter->numPasses(), 2);
        try {
            filter->setNumPasses(r.passes);
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
        filter->setNumPasses(FragmentFilter::MAX_PASSES);
        EXPECT_EQ(filter->numPasses(), 1024);
    }

    // The base's steps: createPrograms at set-up, activate in the first pass
    // (after which the support is as it was).
    try {
        FragmentFilter::create<BareFilter>();
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Method has to be implemented in subclass!");
    }
    auto object = quadAt(0, 0, 4, 4, 0xFF0000);
    Probe support;
    support.setProjectionMatrix(0, 0, 16, 16);
    const auto programsOnly = FragmentFilter::create<ProgramsOnly>();
    try {
        programsOnly->render(*object, support, 1.0);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Method has to be implemented in subclass!");
    }
    EXPECT_EQ(support.matrices(), 0);
    EXPECT_EQ(support.clips(), 0);
    EXPECT_EQ(support.renderTarget(), nullptr);
    // Made without create: never set up.
    BareFilter notSetUp;
    EXPECT_EQ(notSetUp.mode(), "replace");
    EXPECT_THROW(notSetUp.render(*object, support, 1.0), velmora::native::IllegalOperationError);

    // With the instance gone: no context.
    const auto filter = identity();
    velmora->dispose();
    EXPECT_THROW(filter->render(*object, support, 1.0), velmora::utils::MissingContextError);
}

TEST_F(FragmentFilterTest, ANewContextRestoresTheFilterAndTheNextFrameIsTheSame) {
    start(64, 48);
    const auto texture = Texture::fromBitmapData(pattern(16, 16), false);
    auto blurred = std::make_shared<Image>(texture);
    blurred->setX(4);
    blurred->setY(4);
    blurred->setSmoothing("none");
    const auto blur = boxBlur();
    blur->setMarginX(2);
    blur->setMarginY(2);
    blurred->setFilter(blur);
    auto cached = quadAt(40, 8, 16, 16, 0xFF8000);
    const auto inverse = inversion();
    inverse->cache();
    cached->setFilter(inverse);
    auto root = std::make_shared<Sprite>();
    root->addChild(blurred);
    root->addChild(cached);
    velmora->stage()->addChild(root);

    velmora->render();
    const auto before = readBack();
    EXPECT_EQ(rgb(*before, 48, 16), 0x007FFFu);
    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_EQ(blur->programsMade, 2);
    EXPECT_EQ(inverse->programsMade, 2);
    EXPECT_TRUE(inverse->isCached());
    velmora->render();
    const auto after = readBack();
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(rgb(*after, x, y), rgb(*before, x, y)) << x << "," << y;
    }
    root->removeFromParent();
    root->dispose();
}

TEST_F(FragmentFilterTest, ACacheIsFilledAgainAfterANewContextWhoseProgramsRaise) {
    start(32, 32);
    auto object = quadAt(8, 8, 8, 8, 0xFF0000);
    const auto filter = inversion();
    filter->cache();
    object->setFilter(filter);
    auto root = holding(object);
    EXPECT_EQ(draw(*root), 3);
    EXPECT_EQ(rgb(*readBack(), 12, 12), 0x00FFFFu);

    // The subclass makes its programs on the new context, then raises.
    filter->afterNewPrograms = [] { throw velmora::native::Error("programs failed"); };
    layer()->simulateDeviceLoss();
    EXPECT_THROW(settle(), velmora::native::Error);
    ASSERT_TRUE(velmora->contextValid());
    filter->afterNewPrograms = nullptr;
    EXPECT_TRUE(filter->isCached());
    // The next frame fills the cache on the new context: object, pass and
    // the cached quad.
    EXPECT_EQ(draw(*root), 3);
    EXPECT_EQ(rgb(*readBack(), 12, 12), 0x00FFFFu);
    root->dispose();
}

TEST_F(FragmentFilterTest, DisposeStopsListeningOnItsLayerAndReleasesEverything) {
    start(16, 16);
    const auto layerA = layer();
    const auto filter = identity(2);
    auto object = quadAt(0, 0, 8, 8, 0xFF0000);
    object->setFilter(filter);
    draw(*holding(object));
    const auto pass = filter->getPassTexture(1);
    ASSERT_NE(pass, nullptr);

    // A second instance is current on another layer when the filter goes.
    auto second = Velmora::create(rootClass, nativeStage, nullptr, nativeStage->stage3Ds()[1],
                                  "auto", "baseline");
    settle();
    ASSERT_EQ(Velmora::current(), second);
    velmora->dispose();  // the first instance's own listeners leave layer A
    EXPECT_TRUE(layerA->hasEventListener("context3DCreate"));
    filter->dispose();
    EXPECT_FALSE(layerA->hasEventListener("context3DCreate"));
    EXPECT_TRUE(pass->base()->isDisposed());
    EXPECT_EQ(filter->getPassTexture(0), nullptr);
    filter->dispose();
    EXPECT_EQ(filter->programsMade, 1);
    second->dispose();
}

// A filtered object drawn by a listener of the instance's "context3DCreate",
// which runs before the layer tells the filter of the new context: the
// filter catches up first (new programs, buffers and pass textures).
TEST_F(FragmentFilterTest, AContextCreateListenerDrawsAFilteredObjectAfterALostContext) {
    // Cached, the filter holds its output in a texture of the lost context.
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "drawn each time");
        start(16, 16);
        auto object = quadAt(0, 0, 8, 8, 0xFF0000);
        const auto filter = inversion();
        object->setFilter(filter);
        const auto holder = holding(object);
        auto texture = std::make_shared<velmora::textures::RenderTexture>(16, 16, true, 1);
        if (cached) {
            filter->cache();
            texture->draw(holder);
        }
        velmora->addEventListener("context3DCreate", velmora::native::Function::of([&] {
                                      texture->clear();
                                      texture->draw(holder);
                                  }));
        const auto errors = velmora::native::utils::UncaughtErrors::count();
        layer()->simulateDeviceLoss();
        settle();
        ASSERT_TRUE(velmora->contextValid());
        EXPECT_EQ(velmora::native::utils::UncaughtErrors::count(), errors);
        EXPECT_EQ(filter->programsMade, 2);  // once made, once for the new context
        drawTexture(texture);
        EXPECT_EQ(at(2, 2), (texturetest::Rgba{0, 255, 255, 255}));
        texture->dispose();
        velmora->dispose();
    }
}

}  // namespace
