/*
 * Runs the static factories of Texture against a Velmora instance and checks which GPU texture
 * each one makes, at what size, and what it refuses. A request passes through the profile, the
 * host's features and the scale; the result is either a concrete texture that is its own root, or
 * a sub-texture covering part of a larger root. Pixel tests draw the texture and read the result
 * back. The instance and the host features are shared state, so tests that walk through profiles
 * dispose the instance before they start the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "support/RaisedError.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Class.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Bitmap.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/textures/TextureBase.h"
#include "velmora/native/media/Camera.h"
#include "velmora/native/net/NetStream.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/SubTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureOptions.h"
#include "velmora/textures/TextureTestSupport.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/NotSupportedError.h"

namespace {

using testsupport::raisedBy;
using texturetest::Rgba;
using velmora::native::display::BitmapData;
using velmora::textures::ConcreteTexture;
using velmora::textures::SubTexture;
using velmora::textures::Texture;
using velmora::textures::TextureOptions;

const std::string POWER_OF_TWO = "native.display3D.textures::Texture";
const std::string RECTANGLE = "native.display3D.textures::RectangleTexture";

// Adds nothing to its base, which supplies the instance and helpers such as start; the class gives
// the suite its name.
class TextureFactoriesTest : public texturetest::TexturePixels {};

// One row of the table below: first what is asked for, then what must come out. The kind is held
// by reference, so it has to be bound to a string that outlives the row, as the two constants
// above do.
struct EmptyCase {
    const char* profile;
    double width, height;
    bool mipMapping, repeat;
    double scale;
    const char* format;
    bool hostHasRectangles;
    // What comes out: the GPU texture's kind and size, whether it is wrapped.
    const std::string& kind;
    int gpuWidth, gpuHeight;
    bool wrapped;
};

TEST_F(TextureFactoriesTest, EmptyChoosesKindAndSizeByProfile) {
    // A rectangle texture keeps the exact pixel size, but mipmaps, repeat, a compressed format,
    // the constrained profile or a host without rectangles each lead to powers of two: 100 x 50
    // becomes 128 x 64, and 10 x 10 at scale 2 is 20 pixels, so 32. Tiny excesses and shortfalls
    // are forgiven: 100.0000000005 gives 100 pixels, not 101, and 127.9995 counts as a full 128,
    // while 127.99 gets a wrapper.
    const EmptyCase cases[] = {
        {"baseline", 100, 50, false, false, 1, "bgra", true, RECTANGLE, 100, 50, false},
        {"baseline", 100, 50, true, false, 1, "bgra", true, POWER_OF_TWO, 128, 64, true},
        {"baselineConstrained", 100, 50, false, false, 1, "bgra", true, POWER_OF_TWO, 128, 64,
         true},
        {"baseline", 100, 50, false, false, 1, "compressedAlpha", true, POWER_OF_TWO, 128, 64,
         true},
        {"baseline", 100, 50, false, true, 1, "bgra", true, POWER_OF_TWO, 128, 64, true},
        {"standard", 100, 50, false, false, 1, "bgra", true, RECTANGLE, 100, 50, false},
        {"baselineExtended", 100, 50, false, false, 1, "bgra", true, RECTANGLE, 100, 50, false},
        {"baseline", 100.0000000005, 50, false, false, 1, "bgra", true, RECTANGLE, 100, 50, false},
        {"baseline", 128, 64, true, false, 1, "bgra", true, POWER_OF_TWO, 128, 64, false},
        {"baseline", 127.9995, 64, true, false, 1, "bgra", true, POWER_OF_TWO, 128, 64, false},
        {"baseline", 127.99, 64, true, false, 1, "bgra", true, POWER_OF_TWO, 128, 64, true},
        {"baseline", 10, 10, true, false, 2, "bgra", true, POWER_OF_TWO, 32, 32, true},
        {"baseline", 10, 10, false, false, 2, "bgra", true, RECTANGLE, 20, 20, false},
        {"baseline", 100, 50, false, false, 1, "bgra", false, POWER_OF_TWO, 128, 64, true},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.width) + " " + c.format);
        velmora::native::system::HostFeatures::current().rectangleTextures = c.hostHasRectangles;
        start(8, 8, c.profile);
        const auto texture = Texture::empty(c.width, c.height, true, c.mipMapping, false, c.scale,
                                            c.format, c.repeat);
        const auto root = texture->root();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->base()->qualifiedClassName(), c.kind);
        EXPECT_EQ(root->nativeWidth(), c.gpuWidth);
        EXPECT_EQ(root->nativeHeight(), c.gpuHeight);
        // An unwrapped texture is its own root. That is why the row asking for 127.9995 must
        // report a width of 128 below: there is no wrapper to remember the size asked for.
        EXPECT_EQ(texture != root, c.wrapped);
        // A wrapper has the asked size; a concrete texture its pixels' size.
        EXPECT_EQ(texture->width(), c.wrapped ? c.width : c.gpuWidth / c.scale);
        EXPECT_EQ(texture->height(), c.wrapped ? c.height : c.gpuHeight / c.scale);
        EXPECT_EQ(texture->scale(), c.scale);
        EXPECT_EQ(texture->format(), c.format);
        EXPECT_TRUE(texture->premultipliedAlpha());
        EXPECT_EQ(texture->mipMapping(), c.mipMapping);
        EXPECT_EQ(texture->repeat(), c.repeat);
        // A wrapper owns its root: disposing it releases the GPU texture.
        texture->dispose();
        // The root was fetched before the disposal and this pointer keeps the object alive, so its
        // base can still be questioned.
        EXPECT_TRUE(root->base()->isDisposed());
        // Each row needs an instance with its own profile, so this one goes before the next start.
        velmora->dispose();
    }
}

TEST_F(TextureFactoriesTest, MaxSizeFollowsTheProfile) {
    // Has to be asked before the first start: with no profile to go by, the answer is the smaller
    // of the two limits.
    EXPECT_EQ(Texture::maxSize(), 2048);  // no instance
    const std::pair<const char*, int> cases[] = {
        {"baseline", 2048}, {"baselineConstrained", 2048}, {"baselineExtended", 4096},
        {"standard", 4096}, {"standardConstrained", 4096}, {"standardExtended", 4096},
    };
    for (const auto& [profile, size] : cases) {
        start(8, 8, profile);
        EXPECT_EQ(Texture::maxSize(), size) << profile;
        velmora->dispose();
    }
}

TEST_F(TextureFactoriesTest, ScaleOfZeroOrLessFollowsTheContentScaleFactor) {
    start(8, 8);
    // Two pixels per stage unit.
    velmora->stage()->setStageWidth(4);
    // The instance was started 8 pixels wide and the stage is now 4 units wide, so the factor is 8
    // / 4 = 2. The expected sizes below rest on it, hence the stop if it differs.
    ASSERT_EQ(velmora::core::Velmora::currentContentScaleFactor(), 2);
    for (double scale : {0.0, -1.0}) {
        // The size is in points: 10 × 2 gives the 20 native pixels expected below. For a bitmap
        // the pixels are given and the points follow, 64 / 2 = 32.
        const auto empty = Texture::empty(10, 10, true, false, false, scale);
        EXPECT_EQ(empty->scale(), 2);
        EXPECT_EQ(empty->nativeWidth(), 20);
        // The bitmap's pixels divided by the scale in use, never by 0 or -1.
        const auto picture = Texture::fromBitmapData(pattern(64, 32), false, false, scale);
        EXPECT_EQ(picture->width(), 32);
        EXPECT_EQ(picture->height(), 16);
        EXPECT_EQ(picture->nativeWidth(), 64);
    }
    // Compressed data takes scale 1 for 0 or less; options keep 0 until a factory reads them.
    EXPECT_EQ(TextureOptions(0).scale(), 0);
}

// Too large for the profile: the message names the size asked for, not the
// GPU texture's that it would have rounded up to, and the profile's largest.
TEST_F(TextureFactoriesTest, ATooLargeTextureNamesTheSizeAskedForAndTheProfilesLargest) {
    // The maker is stored as a function because it has to run after start: the limit comes from
    // the running instance's profile.
    struct Case {
        const char* profile;
        std::function<std::shared_ptr<Texture>()> make;
        const char* message;  // null: made
    };
    // The rows sit on both sides of each limit. A width of 2049 would round up to 4096, yet the
    // message must say 2049; 2048 is already a power of two and passes. With a scale the pixels
    // decide: 1500 points at scale 2 are 3000 pixels, and the message gives both.
    const Case cases[] = {
        {"baselineConstrained", [] { return Texture::fromColor(5000, 10); },
         "ArgumentError: Invalid texture size: 5000 x 10; the largest that the profile "
         "\"baselineConstrained\" draws is 2048 x 2048 pixels"},
        {"baselineConstrained", [] { return Texture::fromColor(2049, 1); },
         "ArgumentError: Invalid texture size: 2049 x 1; the largest that the profile "
         "\"baselineConstrained\" draws is 2048 x 2048 pixels"},
        {"baselineConstrained", [] { return Texture::fromColor(2048, 1); }, nullptr},
        {"baseline", [] { return Texture::fromColor(1500, 10, 0xFFFFFFFF, false, 2); },
         "ArgumentError: Invalid texture size: 1500 x 10 at scale 2 (3000 x 20 pixels); the "
         "largest that the profile \"baseline\" draws is 2048 x 2048 pixels"},
        // A rectangle texture is not rounded up: one pixel more than the largest.
        {"standard", [] { return Texture::empty(10, 4097, true, false); },
         "ArgumentError: Invalid texture size: 10 x 4097; the largest that the profile "
         "\"standard\" draws is 4096 x 4096 pixels"},
        {"standard", [] { return Texture::empty(10, 4096, true, false); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.message ? c.message : " made"));
        start(8, 8, c.profile);
        if (c.message) {
            EXPECT_EQ(raisedBy(c.make), c.message);
        } else {
            EXPECT_NE(c.make(), nullptr);
        }
        velmora->dispose();
    }
}

TEST_F(TextureFactoriesTest, NonFiniteScalesAndSizesAreRefusedBeforeAnythingIsMade) {
    start(8, 8);
    const auto bitmap = pattern(8, 8);
    // The message is compared whole, including the spelling of NaN and Infinity. The listener
    // check shows that the refused call left no texture behind waiting to be restored when a new
    // context comes.
    const auto expectRefused = [this](const std::string& expected, auto&& call) {
        EXPECT_EQ(raisedBy(call), expected);
        EXPECT_FALSE(velmora->hasEventListener("context3DCreate"));
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    expectRefused("ArgumentError: Texture scale must be a finite number: NaN",
                  [&] { Texture::fromBitmapData(bitmap, true, false, nan); });
    expectRefused("ArgumentError: Texture scale must be a finite number: Infinity",
                  [&] { Texture::fromBitmapData(bitmap, true, false, inf); });
    expectRefused("ArgumentError: Texture scale must be a finite number: -Infinity",
                  [&] { Texture::empty(4, 4, true, true, false, -inf); });
    expectRefused("ArgumentError: Texture scale must be a finite number: NaN",
                  [&] { Texture::fromColor(4, 4, 0xFFFFFFFF, false, nan); });
    // Here the scale is left at its default and the size itself is not finite, so the other
    // message is due.
    expectRefused("ArgumentError: Invalid texture size: NaN x 4", [&] { Texture::empty(nan, 4); });
    // 2^32 + 100 pixels would wrap to a texture 100 pixels wide.
    expectRefused("ArgumentError: Invalid texture size: 4 x 4294967396",
                  [&] { Texture::empty(4, 4294967396.0, true, false); });
}

TEST_F(TextureFactoriesTest, FromColorClearsToThePremultipliedColour) {
    start(4, 4);
    // Colours are written with alpha first, and each channel is multiplied by alpha / 255. In
    // 0x80FF8040 green is 128 × 128/255, about 64, and blue 64 × 128/255, about 32. With alpha 0
    // the colour vanishes altogether.
    const std::pair<std::uint32_t, Rgba> cases[] = {
        {0xFFFFFFFF, {255, 255, 255, 255}},
        {0x80FF0000, {128, 0, 0, 128}},  // 255 × 128/255 = 128
        {0x80FF8040, {128, 64, 32, 128}},
        {0x00FF00FF, {0, 0, 0, 0}},
    };
    for (const auto& [color, expected] : cases) {
        const auto texture = Texture::fromColor(4, 4, color);
        EXPECT_EQ(texture->root()->base()->qualifiedClassName(), RECTANGLE);
        drawTexture(texture);
        EXPECT_EQ(at(0, 0), expected) << std::hex << color;
        EXPECT_EQ(at(3, 3), expected) << std::hex << color;
    }
    // A power-of-two texture is filled beyond the asked area as well.
    const auto wrapped = Texture::fromColor(3, 3, 0xFF00FF00, false, 1, "compressed");
    // The compressed format calls for a power of two, so 3 x 3 becomes a 4 x 4 root behind a
    // sub-texture.
    ASSERT_NE(wrapped, wrapped->root());
    // The root is drawn rather than the wrapper, which covers 3 x 3 and would leave out the pixel
    // at (3, 3), the one in the spare row and column.
    drawTexture(wrapped->root());
    EXPECT_EQ(at(3, 3), (Rgba{0, 255, 0, 255}));
}

TEST_F(TextureFactoriesTest, FromBitmapDataKeepsThePicturesSize) {
    // As large as the power-of-two texture that 100 x 60 rounds up to, so the whole root, spare
    // area included, can be drawn and read back.
    start(128, 64);
    const auto bitmap = pattern(100, 60);
    // With mipmaps: a power-of-two texture, the picture in its top-left corner.
    const auto mipmapped = Texture::fromBitmapData(bitmap);
    ASSERT_NE(std::dynamic_pointer_cast<SubTexture>(mipmapped), nullptr);
    EXPECT_EQ(mipmapped->width(), 100);
    EXPECT_EQ(mipmapped->height(), 60);
    EXPECT_EQ(mipmapped->root()->base()->qualifiedClassName(), POWER_OF_TWO);
    // The sub-texture answers with its region's 100 pixels, not with the 128 of the root.
    EXPECT_EQ(mipmapped->nativeWidth(), 100);
    drawTexture(mipmapped->root());
    // The first and last pixels of the picture and one between them: a shifted or stretched upload
    // would miss at least one of the corners.
    for (const auto& [x, y] : {std::pair{0, 0}, {99, 59}, {50, 30}}) {
        EXPECT_EQ(at(x, y), opaque(patternColor(x, y))) << x << ", " << y;
    }
    // Column 100 and row 60 are the first ones outside the picture, so a border one pixel too wide
    // would show here.
    EXPECT_EQ(at(100, 0), Rgba{});  // the spare area is transparent
    EXPECT_EQ(at(0, 60), Rgba{});

    // Without mipmaps outside the constrained profile: a rectangle of its own size.
    const auto plain = Texture::fromBitmapData(bitmap, false);
    // Being its own root, the texture has no sub-texture around it: the rectangle already has the
    // picture's size.
    EXPECT_EQ(plain, plain->root());
    EXPECT_EQ(plain->root()->base()->qualifiedClassName(), RECTANGLE);
    EXPECT_EQ(plain->nativeWidth(), 100);
    drawTexture(plain);
    EXPECT_EQ(at(99, 59), opaque(patternColor(99, 59)));

    // fromData without options: no mipmaps, scale 1; a Bitmap stands for its data.
    const auto fromData =
        Texture::fromData(std::make_shared<velmora::native::display::Bitmap>(bitmap));
    EXPECT_FALSE(fromData->mipMapping());
    EXPECT_EQ(fromData->scale(), 1);
    EXPECT_EQ(fromData->width(), 100);
    // Scale 2 makes the 100 pixels 50 points wide.
    auto options = std::make_shared<TextureOptions>(2, true, "bgra", true);
    const auto withOptions = Texture::fromData(bitmap, options);
    EXPECT_TRUE(withOptions->mipMapping());
    EXPECT_TRUE(withOptions->repeat());
    EXPECT_EQ(withOptions->width(), 50);
}

// A texture made before there is a GPU context (in the main class's
// factory, say, before any instance exists) says so and where to make it.
const std::string NO_INSTANCE =
    "MissingContextError: Velmora context is missing: there is no Velmora instance yet (or the "
    "current one was disposed). Make textures and the other objects that need a GPU context in "
    "the root class's factory or later: the instance makes its root once its context has come";
// Expected when an instance exists but its context has not come; the text above is for when there
// is no instance at all.
const std::string NO_CONTEXT =
    "MissingContextError: Velmora context is missing: the Velmora instance has no GPU context "
    "yet. Make textures and the other objects that need one in the root class's factory or "
    "later: the instance makes its root once its context has come";

TEST_F(TextureFactoriesTest, RefusesWhatItCannotMake) {
    // Before the context has come, before anything is made: without an
    // instance, with one whose context is still to come, after its disposal.
    const auto bitmap = pattern(4, 4);
    // Kept as functions so that the same calls can be repeated in different states of the
    // instance. The empty ByteArray holds no texture data, yet the missing context is what gets
    // reported, so that test comes before any look at the bytes.
    const std::function<void()> makers[] = {
        [] { Texture::empty(4, 4); },
        [&] { Texture::fromBitmapData(bitmap); },
        [] { Texture::fromAtfData(std::make_shared<velmora::native::utils::ByteArray>()); },
        [] { Texture::fromColor(4, 4); },
        [] { velmora::textures::RenderTexture texture(4, 4); },
    };
    for (const auto& maker : makers)
        EXPECT_EQ(raisedBy(maker), NO_INSTANCE);
    // Unlike start, make leaves the instance without its context, which is the state in between.
    auto early = make();
    for (const auto& maker : makers)
        EXPECT_EQ(raisedBy(maker), NO_CONTEXT);
    early->dispose();
    EXPECT_EQ(raisedBy(makers[0]), NO_INSTANCE);

    // From here a context exists, so the errors below concern the argument.
    start(8, 8);
    EXPECT_EQ(raisedBy([] { Texture::fromData("text"); }),
              "ArgumentError: Unsupported 'data' type: String");
    EXPECT_EQ(raisedBy([] { Texture::fromData(3.5); }),
              "ArgumentError: Unsupported 'data' type: Number");
    EXPECT_EQ(raisedBy([] { Texture::fromData(std::make_shared<velmora::native::geom::Point>()); }),
              "ArgumentError: Unsupported 'data' type: native.geom::Point");
    // The Bitmap is replaced by its data before the type is judged. This one has none, so the
    // message says null and does not name the Bitmap.
    EXPECT_EQ(
        raisedBy([] { Texture::fromData(std::make_shared<velmora::native::display::Bitmap>()); }),
        "ArgumentError: Unsupported 'data' type: null");
    // The asset class is instantiated and the resulting object is judged: the error names the
    // Point that came out, not app::NotAPicture.
    const auto shapes = std::make_shared<velmora::native::Class>(
        "app::NotAPicture", [] { return std::make_shared<velmora::native::geom::Point>(); });
    EXPECT_EQ(raisedBy([&] { Texture::fromEmbeddedAsset(shapes); }),
              "ArgumentError: Invalid asset type: native.geom::Point");
    // The first nine characters are the error's type; the rest of the message is left open.
    EXPECT_EQ(raisedBy([] { Texture::fromBitmapData(nullptr); }).substr(0, 9), "TypeError");
    EXPECT_EQ(raisedBy([] { Texture::fromBitmap(nullptr); }).substr(0, 9), "TypeError");
    // Nothing of the refused calls listens for a new context.
    EXPECT_FALSE(velmora->hasEventListener("context3DCreate"));
}

TEST_F(TextureFactoriesTest, FromTextureMakesAViewOfItsParent) {
    start(8, 8);
    const auto parent = Texture::fromColor(8, 4, 0xFF0000FF);
    const auto whole = Texture::fromTexture(parent);
    EXPECT_EQ(whole->width(), 8);
    EXPECT_EQ(whole->height(), 4);
    // A view has no GPU texture of its own and shares its parent's root, so disposing the view
    // must leave that root alone.
    EXPECT_EQ(whole->root(), parent->root());
    whole->dispose();
    EXPECT_FALSE(parent->root()->base()->isDisposed());
    // Drawing after the view's disposal shows that the parent still has its pixels, up to the last
    // one at (7, 3).
    drawTexture(parent);
    EXPECT_EQ(at(7, 3), (Rgba{0, 0, 255, 255}));
}

TEST_F(TextureFactoriesTest, VideoTexturesAreNotSupported) {
    const auto stream = std::make_shared<velmora::native::net::NetStream>();
    const std::string refused =
        "NotSupportedError: Video Textures are not supported on this platform";
    // The first pass runs with no instance, the second with a context, and the answer must be the
    // same in both.
    for (bool withContext : {false, true}) {
        if (withContext) start(8, 8);
        EXPECT_EQ(raisedBy([&] { Texture::fromNetStream(stream); }), refused);
        EXPECT_EQ(raisedBy([] { Texture::fromCamera(nullptr); }), refused);
        // A null stream is reported as a TypeError even though video is unsupported, so it is
        // tested first; a null camera above gets as far as the support test.
        EXPECT_EQ(raisedBy([] { Texture::fromNetStream(nullptr); }).substr(0, 9), "TypeError");
    }
    EXPECT_FALSE(velmora->hasEventListener("context3DCreate"));
    // The support test comes before the context test.
    velmora::native::system::HostFeatures::current().videoTextures = true;
    velmora->dispose();
    EXPECT_EQ(raisedBy([&] { Texture::fromCamera(nullptr); }), NO_INSTANCE);
    // The host features are shared, so the flag is put back; the stream call below then ends at
    // the support test again.
    velmora::native::system::HostFeatures::current().videoTextures = false;
    // A stream that is its own client gets a client that takes its metadata.
    stream->setClient(stream);
    // The call fails, but the stream's client has been exchanged by then: that step comes before
    // the support test.
    EXPECT_THROW(Texture::fromNetStream(stream), velmora::utils::NotSupportedError);
    ASSERT_NE(stream->client().asObject(), nullptr);
    EXPECT_NE(stream->client().asObject(), stream);
}

}  // namespace
