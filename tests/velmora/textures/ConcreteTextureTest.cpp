/*
 * Checks textures against pixels read back from a headless context. The fixture starts an
 * instance, a texture is made through one of the Texture factories or directly on a GPU texture,
 * drawTexture renders it and at reads a pixel. Small generators supply the data, so that expected
 * colours can be computed in the test. Device loss is simulated through the layer; settle has to
 * run before the outcome is checked, because the new context and the restore callbacks arrive with
 * it. Failed restores are found in the captured log.
 */
#include "velmora/textures/ConcreteTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/core/RenderSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/Bitmap.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/textures/RectangleTexture.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/display3D/textures/TextureBase.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"
#include "velmora/utils/MissingContextError.h"

namespace {

using texturetest::Rgba;
using texturetest::within;
using velmora::core::RenderSupport;
using velmora::core::Velmora;
using velmora::native::display::BitmapData;
using velmora::native::utils::ByteArray;
using velmora::textures::ConcreteTexture;
using velmora::textures::Texture;

// Compressed data of raw texels: a plain header, then each level's byte count
// and its texels as blue, green, red, alpha, rows from the top.
std::shared_ptr<ByteArray> rawAtf(int widthExponent, int heightExponent,
                                  const std::vector<std::uint32_t>& levelColors) {
    auto bytes = std::make_shared<ByteArray>();
    bytes->writeBytes(std::vector<std::uint8_t>{
        'A', 'T', 'F', 0, 0, 0, 0x00, static_cast<std::uint8_t>(widthExponent),
        static_cast<std::uint8_t>(heightExponent), static_cast<std::uint8_t>(levelColors.size())});
    for (std::size_t level = 0; level < levelColors.size(); ++level) {
        // A side stops at 1 when the other one still has levels to go: exponents 3 and 1 give 8 ×
        // 2, 4 × 1, 2 × 1, 1 × 1.
        const int w = std::max(1, (1 << widthExponent) >> level);
        const int h = std::max(1, (1 << heightExponent) >> level);
        bytes->writeUnsignedInt(static_cast<std::uint32_t>(w * h * 4));
        const std::uint32_t c = levelColors[level];
        for (int i = 0; i < w * h; ++i) {
            // 0xFF204080 goes out as 80 40 20 FF: taking the low byte first turns the ARGB number
            // into the order the format wants.
            bytes->writeBytes(std::vector<std::uint8_t>{
                static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
        }
    }
    bytes->setPosition(0);
    return bytes;
}

// Opaque colours with no relation between neighbours, so that a chain made
// by point sampling differs from one made by averaging.
std::uint32_t noise(int x, int y) {
    // The casts come before the products so that these overflow as unsigned numbers, which wrap by
    // definition; signed overflow would be undefined. The mipmap test relies on getting the same
    // colour again for the same coordinates when it computes its reference.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return 0xFF000000u | (h & 0xFFFFFF);
}

class ConcreteTextureTest : public texturetest::TexturePixels {
protected:
    std::vector<std::string> restoreLines() const {
        std::vector<std::string> lines;
        for (const auto& line : quiet.entries()) {
            if (line.find("restore") != std::string::npos) lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ConcreteTextureTest, KeepsItsSizeAndScale) {
    // Scales of zero or below fall back to 1, whereas NaN is refused by the constructor at the end
    // of this test.
    for (double scale : {0.0, -2.0}) {
        ConcreteTexture texture(nullptr, "bgra", 64, 32, false, true, false, scale);
        EXPECT_EQ(texture.scale(), 1.0);
        EXPECT_EQ(texture.width(), 64);
    }
    // The constructor takes the native size; width and height are that size divided by the scale:
    // 64 / 2 = 32 and 32 / 2 = 16.
    ConcreteTexture doubled(nullptr, "compressed", 64, 32, true, false, true, 2, true);
    EXPECT_EQ(doubled.width(), 32);
    EXPECT_EQ(doubled.height(), 16);
    EXPECT_EQ(doubled.nativeWidth(), 64);
    EXPECT_EQ(doubled.format(), "compressed");
    EXPECT_TRUE(doubled.mipMapping());
    EXPECT_FALSE(doubled.premultipliedAlpha());
    EXPECT_TRUE(doubled.optimizedForRenderTexture());
    EXPECT_TRUE(doubled.repeat());
    EXPECT_EQ(doubled.frame(), nullptr);
    EXPECT_THROW(ConcreteTexture(nullptr, "bgra", 1, 1, false, false, false, std::nan("")),
                 velmora::native::Error);
}

TEST_F(ConcreteTextureTest, ClearMultipliesByAlphaWhenPremultiplied) {
    start(4, 4);
    struct Case {
        bool premultiplied;
        double alpha;
        Rgba expected;
    };
    const Case cases[] = {
        {true, 0.5, {127, 64, 32, 128}},  // each channel × 0.5, cut to an integer
        {false, 0.5, {255, 128, 64, 128}},
        {true, 1.0, {255, 128, 64, 255}},
    };
    for (const Case& c : cases) {
        auto texture = std::make_shared<ConcreteTexture>(
            velmora->context()->createTexture(4, 4, "bgra", false), "bgra", 4, 4, false,
            c.premultiplied);
        texture->clear(0xFF8040, c.alpha);
        drawTexture(texture);
        EXPECT_TRUE(within(at(1, 1), c.expected, 1)) << c.premultiplied << " " << c.alpha;
    }
    // The instance goes first, so that clear finds no context. Constructing a texture without one
    // is allowed; the clear is what raises.
    velmora->dispose();
    ConcreteTexture detached(nullptr, "bgra", 4, 4, false, true);
    EXPECT_THROW(detached.clear(), velmora::utils::MissingContextError);
}

TEST_F(ConcreteTextureTest, ClearLeavesTheRenderTargetInForce) {
    start(8, 8);
    const auto target = Texture::empty(8, 8, true, false);
    RenderSupport support;
    support.setProjectionMatrix(0, 0, 8, 8);
    support.setRenderTarget(nullptr);
    // Blue in the back buffer and transparent black in the target let the two be told apart when
    // the red quad lands in one of them.
    RenderSupport::clear(0x0000FF, 1.0);

    support.setRenderTarget(target);
    RenderSupport::clear(0, 0.0);
    // A texture made (and cleared) in the middle of the pass.
    const auto green = Texture::fromColor(4, 4, 0xFF00FF00);
    velmora::display::Quad quad(8, 8, 0xFF0000);
    // The support still takes the target to be in force, since it was not told of the clear inside
    // fromColor. If that clear left the context on the back buffer, this red quad would be drawn
    // there.
    quad.render(support, 1.0);
    support.finishQuadBatch();
    support.setRenderTarget(nullptr);
    EXPECT_EQ(coretest::HeadlessStage::pixel(*velmora->context(), 4, 4), 0xFF0000FFu)
        << "the quad went to the back buffer";
    drawTexture(target);
    EXPECT_EQ(at(4, 4), (Rgba{255, 0, 0, 255}));

    // A stored target that was disposed meanwhile leaves the back buffer.
    support.setRenderTarget(target);
    target->dispose();
    EXPECT_NO_THROW(Texture::fromColor(4, 4, 0xFF00FF00));
    // The clear inside fromColor cannot go back to a target that is disposed, so the context ends
    // on the back buffer, and this cyan must show there.
    RenderSupport::clear(0x00FFFF, 1.0);
    EXPECT_EQ(coretest::HeadlessStage::pixel(*velmora->context(), 0, 0), 0xFF00FFFFu);
    support.dispose();
}

// The chain of a 256 × 256 picture drawn at 1/4 size shows level 2, which
// the host's shrink filter made by averaging 4 × 4 pixels of the picture.
// Tolerance: 1 per channel (the filter's rounding).
TEST_F(ConcreteTextureTest, MipmapsAverageThePicture) {
    // At a scale of 1/4 the 256 pixels cover exactly the 64 of the stage, so the pixel at x, y
    // corresponds to one texel of level 2 and to the picture's block that starts at 4x, 4y.
    start(64, 64);
    auto bitmap = std::make_shared<BitmapData>(256, 256, true, 0);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x)
            bitmap->setPixel32(x, y, noise(x, y));
    }
    const auto texture = Texture::fromBitmapData(bitmap);
    ASSERT_EQ(texture->root()->base()->qualifiedClassName(), "native.display3D.textures::Texture");
    drawTexture(texture, 0.25, "bilinear");
    int worst = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 4; ++dy) {
                for (int dx = 0; dx < 4; ++dx) {
                    const std::uint32_t c = noise(x * 4 + dx, y * 4 + dy);
                    sum[0] += (c >> 16) & 0xFF;
                    sum[1] += (c >> 8) & 0xFF;
                    sum[2] += c & 0xFF;
                }
            }
            // Adding half the divisor rounds to nearest: a sum of 24 over 16 pixels gives (24 + 8)
            // / 16 = 2, not 1.
            const Rgba reference{(sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16, 255};
            const Rgba drawn = at(x, y);
            for (int d : {drawn.r - reference.r, drawn.g - reference.g, drawn.b - reference.b,
                          drawn.a - reference.a}) {
                worst = std::max(worst, std::abs(d));
            }
        }
    }
    EXPECT_LE(worst, 1);
}

TEST_F(ConcreteTextureTest, EveryLevelOfANarrowChainIsFilled) {
    // 256 × 64 halves to a height of 0 for its last two levels: the picture,
    // drawn at 1/128 and 1/256, covers a half and a quarter of their one
    // row, over transparent black, not over the level before.
    start(256, 64);
    // Half-transparent orange is expected premultiplied: red 255 × 128 / 255 = 128 and green 128 ×
    // 128 / 255 = 64, the values the check starts from.
    const auto bitmap = std::make_shared<BitmapData>(256, 64, true, 0x80FF8000);
    const auto texture = Texture::fromBitmapData(bitmap);
    for (int level = 0; level <= 8; ++level) {
        // From level 7 on, 64 >> level is 0. There the coverage is 64 / 128 = 0.5 and then 64 /
        // 256 = 0.25, so red is expected as 64 and 32; up to level 6 the coverage stays 1.
        const double coverage = std::min(1.0, 64.0 / (1 << level));
        const auto part = [coverage](int channel) {
            return static_cast<int>(std::lround(channel * coverage));
        };
        const double scaleX = 1.0 / (1 << level);
        // Vertical shrinking stops at 1/64, which leaves one pixel row to read back. The
        // horizontal scale alone then goes on to 1/128 and 1/256 and selects the last two levels.
        const double scaleY = std::max(1.0 / 64, 1.0 / (1 << level));
        drawTexture(texture, scaleX, "bilinear", scaleY);
        EXPECT_TRUE(within(at(0, 0), {part(128), part(64), 0, part(128)}, 2)) << "level " << level;
    }
}

TEST_F(ConcreteTextureTest, ChainsWithoutSmallLevelsSampleWhatWasWritten) {
    start(16, 16);
    // One pixel wide: level 0 only, also with mipmapping.
    const auto narrow =
        Texture::fromBitmapData(std::make_shared<BitmapData>(1, 64, true, 0xFF2040C0));
    drawTexture(narrow, 16, "bilinear", 0.25);
    EXPECT_EQ(at(8, 8), (Rgba{0x20, 0x40, 0xC0, 255}));

    // An empty mipmapped texture drawn into samples what was drawn.
    const auto target = Texture::empty(64, 64);
    ASSERT_TRUE(target->mipMapping());
    {
        RenderSupport support;
        support.setRenderTarget(target);
        support.setProjectionMatrix(0, 0, 64, 64);
        velmora::display::Quad quad(64, 64, 0x3366CC);
        quad.render(support, 1.0);
        // The queued quad has to be flushed while the target is still set, and the target released
        // before the texture is drawn, because a context refuses to sample the texture it renders
        // into.
        support.finishQuadBatch();
        support.setRenderTarget(nullptr);
        support.dispose();
    }
    // A quarter size would normally read level 2, but the quad was drawn at full size only.
    // Sampling an unwritten level would not give this colour.
    drawTexture(target, 0.25, "trilinear");
    EXPECT_EQ(at(8, 8), (Rgba{0x33, 0x66, 0xCC, 255}));
}

TEST_F(ConcreteTextureTest, CompressedDataIsUploadedAndDrawn) {
    start(8, 8);
    // The smaller levels are black, so a full-size draw that picked the wrong one would be
    // noticed.
    const auto raw =
        Texture::fromAtfData(rawAtf(3, 3, {0xFF204080, 0xFF000000, 0xFF000000, 0xFF000000}));
    EXPECT_TRUE(raw->mipMapping());
    EXPECT_FALSE(raw->premultipliedAlpha());
    EXPECT_EQ(raw->width(), 8);
    drawTexture(raw);
    EXPECT_EQ(at(7, 7), (Rgba{0x20, 0x40, 0x80, 255}));
    // One level, or mipmaps not wanted: no mipmapping.
    EXPECT_FALSE(Texture::fromAtfData(rawAtf(3, 3, {0xFF204080}))->mipMapping());
    EXPECT_FALSE(Texture::fromAtfData(rawAtf(3, 3, {0xFF204080, 0, 0, 0}), 1, false)->mipMapping());

    // One 4 × 4 block of the first colour (5:6:5 red).
    auto dxt1 = std::make_shared<ByteArray>();
    // After the ten header bytes come the length 0, 0, 0, 8 and one block. Its two colours are
    // little-endian: 00 F8 is 0xF800, full red in the upper five bits, and 1F 00 is blue. The four
    // zero bytes are the 2-bit indices, which all choose the first colour.
    dxt1->writeBytes(std::vector<std::uint8_t>{'A', 'T', 'F', 0,    0,    0,    0x02, 2, 2, 1, 0,
                                               0,   0,   8,   0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0});
    const auto compressed = Texture::fromAtfData(dxt1);
    EXPECT_EQ(compressed->format(), "compressed");
    drawTexture(compressed);
    EXPECT_EQ(at(3, 3), (Rgba{255, 0, 0, 255}));

    // A rectangle texture takes no compressed data.
    auto rectangle = std::make_shared<ConcreteTexture>(
        velmora->context()->createRectangleTexture(8, 8, "bgra", false), "bgra", 8, 8, false,
        false);
    try {
        rectangle->uploadAtfData(rawAtf(3, 3, {0xFF204080}));
        ADD_FAILURE() << "uploaded";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.message(), "This texture type does not support ATF data");
    }
    try {
        rectangle->attachCamera(nullptr);
        ADD_FAILURE() << "attached";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.message(), "This texture type does not support Camera data");
    }
}

TEST_F(ConcreteTextureTest, AnAsynchronousUploadReportsReadinessOnce) {
    start(8, 8);
    int calls = 0;
    std::shared_ptr<Texture> received;
    const auto texture =
        Texture::fromAtfData(rawAtf(2, 2, {0xFF00FF00}), 1, true,
                             velmora::native::Function::of([&](std::shared_ptr<Texture> ready) {
                                 ++calls;
                                 received = ready;
                             }));
    // The callback must not run inside fromAtfData: the caller would not yet hold the texture it
    // is about.
    EXPECT_EQ(calls, 0);
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, texture);
    settle();
    EXPECT_EQ(calls, 1);
    drawTexture(texture);
    EXPECT_EQ(at(3, 3), (Rgba{0, 255, 0, 255}));
}

TEST_F(ConcreteTextureTest, RefusedDataLeavesNothingBehind) {
    start(8, 8);
    // The GPU texture exists when the body turns out short: it goes again.
    auto truncated = rawAtf(3, 3, {0xFF204080});
    // The length prefix still promises 8 × 8 × 4 = 256 bytes while 252 are left, so the header
    // parses and the failure comes only with the body.
    truncated->setLength(truncated->length() - 4);
    EXPECT_THROW(Texture::fromAtfData(truncated), velmora::native::Error);
    // Sides that no texture can have are refused before anything is made.
    for (std::uint8_t exponent : {31, 32}) {
        // Starts from small, well-formed data, because rawAtf would itself shift by 31 or 32 bits
        // and write texels to match. Byte 7 is the width exponent: 31 gives a negative width and
        // 32 gives 0.
        auto huge = rawAtf(1, 1, {0xFF204080});
        huge->writeBytes({});
        const_cast<std::uint8_t&>(huge->bytes()[7]) = exponent;
        try {
            Texture::fromAtfData(huge);
            ADD_FAILURE() << "made";
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.message().substr(0, 26), "Invalid ATF texture size: ");
        }
    }
    // A texture with a restore callback listens for this event, so a listener still registered
    // here would mean that a refused texture is waiting to be restored.
    EXPECT_FALSE(velmora->hasEventListener("context3DCreate"));
    layer()->simulateDeviceLoss();
    settle();
    EXPECT_TRUE(restoreLines().empty());
}

TEST_F(ConcreteTextureTest, ALostContextRestoresEveryKindOfTexture) {
    start(40, 8);
    int assets = 0;
    const auto assetClass = std::make_shared<velmora::native::Class>("app::Picture", [&] {
        ++assets;
        return std::make_shared<velmora::native::display::Bitmap>(pattern(8, 8));
    });
    const auto transparent = Texture::empty(8, 8, true, false);
    transparent->root()->clear();
    const std::shared_ptr<Texture> textures[] = {
        Texture::fromColor(8, 8, 0xC0336699),
        transparent,
        Texture::fromBitmapData(pattern(8, 8)),
        Texture::fromEmbeddedAsset(assetClass),
        Texture::fromAtfData(rawAtf(3, 3, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030})),
    };
    auto row = std::make_shared<velmora::display::Sprite>();
    for (int i = 0; i < 5; ++i) {
        auto image = std::make_shared<velmora::display::Image>(textures[i]);
        // Five images of 8 pixels fill the 40 pixels of the stage, so one frame comparison covers
        // all the textures.
        image->setX(8 * i);
        row->addChild(image);
    }
    drawRaw(*row);
    const auto before = frame;
    EXPECT_EQ(assets, 1);
    // Two blank frames would be equal as well; this rules that out.
    EXPECT_NE(at(0, 0), Rgba{});

    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    drawRaw(*row);
    EXPECT_EQ(frame, before);
    EXPECT_EQ(assets, 2);  // a new instance of the asset class
    EXPECT_TRUE(restoreLines().empty());
}

TEST_F(ConcreteTextureTest, AFailedRestoreClearsThatTextureAndGoesOn) {
    start(16, 8);
    const auto bitmap = pattern(8, 8);
    const auto picture = Texture::fromBitmapData(bitmap, false);
    const auto colour = Texture::fromColor(8, 8, 0xFF00FF00);
    // The restore callback keeps the bitmap alive, but its owner disposed it.
    bitmap->dispose();
    layer()->simulateDeviceLoss();
    settle();
    ASSERT_EQ(restoreLines().size(), 1u);
    EXPECT_EQ(restoreLines()[0].rfind("[Velmora] Texture restore failed, cleared to transparent: "
                                      "ArgumentError",
                                      0),
              0u);
    drawTexture(picture);
    EXPECT_EQ(at(3, 3), Rgba{});
    drawTexture(colour);
    EXPECT_EQ(at(3, 3), (Rgba{0, 255, 0, 255}));
}

TEST_F(ConcreteTextureTest, ARestoreCallbackMayLetGoOfItselfOrItsTexture) {
    // Each callback reads its own captures after it has let go of itself.
    struct Case {
        const char* name;
        void (*letGo)(ConcreteTexture& root);
        bool disposed;
    };
    const Case cases[] = {
        {"drops itself", [](ConcreteTexture& root) { root.setOnRestore(nullptr); }, false},
        {"replaces itself",
         [](ConcreteTexture& root) { root.setOnRestore(velmora::native::Function::of([] {})); },
         false},
        {"disposes its texture", [](ConcreteTexture& root) { root.dispose(); }, true},
    };
    start(16, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texture = Texture::empty(8, 8, true, false);
        const auto other = Texture::fromColor(8, 8, 0xFF00FF00);
        // A raw pointer, because the callback is stored in the root: an owning capture would make
        // the root keep itself alive.
        ConcreteTexture* const root = texture->root().get();
        const auto log = std::make_shared<std::vector<std::string>>();
        root->setOnRestore(
            velmora::native::Function::of([root, log, letGo = c.letGo, name = std::string(c.name)] {
                letGo(*root);
                // By now the root may have dropped this callback. Reading log and name works only
                // if whoever runs the callback holds it for the length of the call; otherwise the
                // captures are gone.
                log->push_back(name);
            }));
        layer()->simulateDeviceLoss();
        EXPECT_NO_THROW(settle());
        ASSERT_TRUE(velmora->contextValid());
        EXPECT_EQ(*log, std::vector<std::string>{c.name});
        EXPECT_EQ(root->disposed(), c.disposed);
        EXPECT_TRUE(restoreLines().empty());
        // The other texture was restored as ever.
        drawTexture(other);
        EXPECT_EQ(at(3, 3), (Rgba{0, 255, 0, 255}));
        if (c.disposed) continue;
        drawTexture(texture);  // cleared to transparent
        EXPECT_EQ(at(3, 3), Rgba{});
    }
}

TEST_F(ConcreteTextureTest, WithoutLostContextHandlingNothingIsRestored) {
    // Set before start, so that the setting is in force when the instance and the texture come
    // into being.
    Velmora::setHandleLostContext(false);
    start(8, 8);
    int assets = 0;
    const auto assetClass = std::make_shared<velmora::native::Class>("app::Picture", [&] {
        ++assets;
        return std::make_shared<velmora::native::display::Bitmap>(pattern(8, 8));
    });
    const auto texture = Texture::fromEmbeddedAsset(assetClass);
    // With the setting off the factory installs no restore callback, and so no listener for the
    // new context; the asset count of 1 after the loss confirms it.
    EXPECT_FALSE(texture->root()->onRestore());
    EXPECT_FALSE(velmora->hasEventListener("context3DCreate"));
    layer()->simulateDeviceLoss();
    settle();
    EXPECT_EQ(assets, 1);
}

TEST_F(ConcreteTextureTest, DisposeReleasesOnceAndStopsListening) {
    start(8, 8);
    const auto texture = Texture::fromColor(8, 8);
    const auto root = texture->root();
    EXPECT_TRUE(velmora->hasEventListener("context3DCreate"));
    texture->dispose();
    EXPECT_TRUE(root->base()->isDisposed());
    EXPECT_FALSE(root->onRestore());
    EXPECT_FALSE(velmora->hasEventListener("context3DCreate"));
    EXPECT_NO_THROW(texture->dispose());
    // A texture dropped without dispose stops listening too.
    { const auto dropped = Texture::fromColor(8, 8); }
    EXPECT_FALSE(velmora->hasEventListener("context3DCreate"));
    // Setting a callback needs a current instance.
    velmora->dispose();
    ConcreteTexture detached(nullptr, "bgra", 4, 4, false, true);
    EXPECT_THROW(detached.setOnRestore(velmora::native::Function::of([] {})),
                 velmora::native::Error);
}

}  // namespace
