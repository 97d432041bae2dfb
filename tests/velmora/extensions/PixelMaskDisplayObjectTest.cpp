#include "velmora/extensions/PixelMaskDisplayObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "velmora/core/RenderSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/textures/TextureBase.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"

namespace {

using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::extensions::PixelMaskDisplayObject;
using velmora::native::display::BitmapData;
using velmora::textures::Texture;

constexpr int W = 200;
constexpr int H = 120;

// A quad that reports the size it is given, whatever it is.
class SizedQuad : public Quad {
public:
    SizedQuad(double width, double height) : Quad(1, 1, 0), mW(width), mH(height) {}
    double width() override { return mW; }
    double height() override { return mH; }

private:
    double mW, mH;
};

// A quad that runs an action the first time it is drawn.
class ActingQuad : public Quad {
public:
    ActingQuad(double width, double height, std::function<void()> action)
        : Quad(width, height, 0x000000), mAction(std::move(action)) {}
    void render(velmora::core::RenderSupport& support, double parentAlpha) override {
        if (const auto action = std::exchange(mAction, nullptr)) action();
        Quad::render(support, parentAlpha);
    }

private:
    std::function<void()> mAction;
};

class PixelMaskTest : public texturetest::TexturePixels {
protected:
    // A picture of W × H distinct opaque pixels, inside a pixel mask at the
    // origin, inside a holder sprite.
    void build(const char* profile) {
        start(W + 40, H + 20, profile);
        picture = pattern(W, H);
        auto image = std::make_shared<Image>(Texture::fromBitmapData(picture, false));
        image->setSmoothing("none");
        masked = std::make_shared<PixelMaskDisplayObject>();
        masked->addChild(image);
        holder = std::make_shared<Sprite>();
        holder->addChild(masked);
    }

    // The frame drawn over black; each pixel is the picture's (scaled by
    // `factor`) inside the box and black outside, ±1 per channel.
    ::testing::AssertionResult shows(int boxWidth, int boxHeight, double factor = 1.0) {
        draw(*holder, 0x000000);
        const auto frame = readBack();
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                std::uint32_t expected = 0;
                if (x < boxWidth && y < boxHeight) {
                    const std::uint32_t p = picture->getPixel32(x, y);
                    for (int shift : {16, 8, 0}) {
                        const auto c = static_cast<std::uint32_t>(
                            std::floor(((p >> shift) & 0xFF) * factor + 0.5));
                        expected |= c << shift;
                    }
                }
                if (!coretest::near(rgb(*frame, x, y), expected)) {
                    return ::testing::AssertionFailure()
                           << "at " << x << "," << y << ": "
                           << coretest::near(rgb(*frame, x, y), expected).message();
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<BitmapData> picture;
    std::shared_ptr<PixelMaskDisplayObject> masked;
    std::shared_ptr<Sprite> holder;
};

TEST_F(PixelMaskTest, AnOpaqueMaskShowsExactlyTheTopLeftOfThePicture) {
    struct Case {
        const char* profile;
        double textureWidth, textureHeight;  // of the GPU texture, in pixels
    };
    const Case cases[] = {{"baselineConstrained", 256, 128}, {"baseline", 150, 80}};
    for (const Case& c : cases) {
        build(c.profile);
        masked->setMask(std::make_shared<Quad>(150, 80, 0x000000));
        EXPECT_EQ(masked->renderTexture()->root()->nativeWidth(), c.textureWidth) << c.profile;
        EXPECT_EQ(masked->renderTexture()->root()->nativeHeight(), c.textureHeight);
        EXPECT_EQ(masked->mask(), nullptr);
        EXPECT_TRUE(shows(150, 80)) << c.profile;

        // Inverted, an opaque mask leaves nothing: the content is only as
        // large as the mask.
        masked->setInverted(true);
        EXPECT_TRUE(shows(0, 0)) << c.profile;
        masked->setInverted(false);

        // Half transparent: half the colour over black.
        auto half = std::make_shared<Quad>(150, 80, 0x000000);
        half->setAlpha(0.5);
        masked->setMask(half);
        EXPECT_TRUE(shows(150, 80, 0.5)) << c.profile;

        // Left half transparent: the content under the right half only.
        auto bitmap = std::make_shared<BitmapData>(150, 80, true, 0xFF000000);
        bitmap->fillRect(velmora::native::geom::Rectangle(0, 0, 75, 80), 0);
        auto halfMask = std::make_shared<Image>(Texture::fromBitmapData(bitmap, false));
        halfMask->setSmoothing("none");
        masked->setMask(halfMask);
        draw(*holder, 0x000000);
        const auto frame = readBack();
        EXPECT_EQ(rgb(*frame, 10, 10), 0u) << c.profile;
        EXPECT_TRUE(coretest::near(rgb(*frame, 100, 10), picture->getPixel32(100, 10) & 0xFFFFFF));
        EXPECT_EQ(rgb(*frame, 160, 10), 0u);

        // No mask: the object unmasked, and the textures released.
        masked->setMask(nullptr);
        EXPECT_EQ(masked->renderTexture(), nullptr);
        EXPECT_TRUE(shows(W, H)) << c.profile;
        masked->dispose();
        velmora->dispose();
    }
}

TEST_F(PixelMaskTest, MovingAndScalingTheObjectMovesAndScalesTheResult) {
    start(120, 80);
    auto red = std::make_shared<Quad>(100, 100, 0xFF0000);
    masked = std::make_shared<PixelMaskDisplayObject>();
    masked->addChild(red);
    masked->setMask(std::make_shared<Quad>(20, 10, 0x000000));
    masked->setX(10);
    masked->setY(20);
    masked->setScaleX(2);
    masked->setScaleY(2);
    holder = std::make_shared<Sprite>();
    holder->addChild(masked);
    draw(*holder);
    const auto frame = readBack();
    EXPECT_EQ(rgb(*frame, 10, 20), 0xFF0000u);
    EXPECT_EQ(rgb(*frame, 49, 39), 0xFF0000u);
    EXPECT_EQ(rgb(*frame, 9, 20), 0u);
    EXPECT_EQ(rgb(*frame, 50, 25), 0u);
    EXPECT_EQ(rgb(*frame, 20, 40), 0u);
    EXPECT_EQ(masked->x(), 10);  // put back after the inner pass
    EXPECT_EQ(masked->scaleX(), 2);
    masked->dispose();
}

// Inside a clipped sprite with a quad drawn after it: the passes into the
// textures leave the frame's target, scissor and draw count as they were.
TEST_F(PixelMaskTest, AFramesClipHoldsAroundThePasses) {
    build("baseline");
    masked->setMask(std::make_shared<Quad>(150, 80, 0x000000));
    holder->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(0, 0, 100, 60));
    holder->addChild([] {
        auto q = std::make_shared<Quad>(20, 20, 0x00FF00);
        q->setX(90);
        q->setY(50);
        return q;
    }());
    const std::int32_t draws = draw(*holder, 0x000000);
    EXPECT_EQ(draws, 2) << "the masked image, then the quad";
    const auto frame = readBack();
    EXPECT_TRUE(coretest::near(rgb(*frame, 50, 30), picture->getPixel32(50, 30) & 0xFFFFFF));
    EXPECT_EQ(rgb(*frame, 120, 30), 0u) << "clipped";
    EXPECT_EQ(rgb(*frame, 95, 55), 0x00FF00u);
    EXPECT_EQ(rgb(*frame, 105, 55), 0u) << "the quad after the passes is clipped too";
    EXPECT_EQ(rgb(*frame, 95, 65), 0u);
    masked->dispose();
}

TEST_F(PixelMaskTest, MasksWithoutAWholePixelAreRefused) {
    build("baseline");
    masked->setMask(std::make_shared<Quad>(150, 80, 0x000000));
    const auto previous = masked->renderTexture();
    struct Case {
        double width, height;
        const char* message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 80, "Mask must have dimensions. Current dimensions are 0x80."},
        {0.5, 80, "Mask must have dimensions. Current dimensions are 0.5x80."},
        {150, nan, "Mask must have dimensions. Current dimensions are 150xNaN."},
    };
    for (const Case& c : cases) {
        auto mask = std::make_shared<SizedQuad>(c.width, c.height);
        try {
            masked->setMask(mask);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(masked->pixelMask(), nullptr);
        EXPECT_EQ(masked->renderTexture(), nullptr);
    }
    EXPECT_TRUE(previous->base()->isDisposed()) << "the former mask's textures are freed";
    EXPECT_TRUE(shows(W, H)) << "drawn unmasked";
    masked->dispose();
}

TEST_F(PixelMaskTest, ADeviceLossRebuildsTheTexturesAndTheFrameIsTheSame) {
    build("baselineConstrained");
    masked->setMask(std::make_shared<Quad>(150, 80, 0x000000));
    const auto before = masked->renderTexture();
    EXPECT_TRUE(shows(150, 80));
    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_NE(masked->renderTexture(), before);
    EXPECT_TRUE(shows(150, 80));
    masked->dispose();
}

TEST_F(PixelMaskTest, AMaskChangedWhileTheObjectDrawsTakesEffectNextFrame) {
    // The mask itself or a child changes the mask while the frame draws it.
    struct Case {
        const char* what;
        bool byMask;
        std::function<void(PixelMaskDisplayObject&)> change;
        int boxWidth, boxHeight;  // shown in the next frame
    };
    const Case cases[] = {
        {"dropped by the mask", true, [](auto& m) { m.setMask(nullptr); }, W, H},
        {"dropped by a child", false, [](auto& m) { m.setMask(nullptr); }, W, H},
        {"replaced by a child", false,
         [](auto& m) { m.setMask(std::make_shared<Quad>(40, 30, 0x000000)); }, 40, 30},
        {"inverted by a child", false, [](auto& m) { m.setInverted(true); }, 0, 0},
        {"disposed by a child", false, [](auto& m) { m.dispose(); }, W, H},
    };
    for (const Case& c : cases) {
        build("baseline");
        PixelMaskDisplayObject* object = masked.get();
        const auto change = [object, &c] { c.change(*object); };
        if (c.byMask) {
            masked->setMask(std::make_shared<ActingQuad>(150, 80, change));
        } else {
            masked->setMask(std::make_shared<Quad>(150, 80, 0x000000));
            // Black on black beside the picture: it shows in no frame.
            auto child = std::make_shared<ActingQuad>(1, 1, change);
            child->setX(W + 10);
            masked->addChild(child);
        }
        const auto textures = {masked->renderTexture(), masked->maskRenderTexture()};
        // That frame leaves the object out, and the textures it let go are
        // disposed once it is drawn.
        draw(*holder, 0x000000);
        EXPECT_EQ(rgb(*readBack(), 10, 10), 0u) << c.what;
        for (const auto& texture : textures)
            EXPECT_TRUE(texture->base()->isDisposed()) << c.what;
        EXPECT_TRUE(shows(c.boxWidth, c.boxHeight)) << c.what;
        masked->dispose();
        velmora->dispose();
    }
}

TEST_F(PixelMaskTest, DisposeReleasesTheTexturesAndLeavesTheMask) {
    build("baseline");
    auto mask = std::make_shared<Quad>(150, 80, 0x000000);
    masked->setMask(mask);
    const auto content = masked->renderTexture();
    const auto maskTexture = masked->maskRenderTexture();
    masked->dispose();
    EXPECT_TRUE(content->base()->isDisposed());
    EXPECT_TRUE(maskTexture->base()->isDisposed());
    EXPECT_EQ(masked->renderTexture(), nullptr);
    // The mask still draws.
    draw(*mask, 0xFFFFFF);
    EXPECT_EQ(rgb(*readBack(), 10, 10), 0u);
    masked->dispose();

    // Without a current instance: the null-reference error, nothing changed.
    auto other = std::make_shared<PixelMaskDisplayObject>();
    other->setMask(mask);
    velmora->dispose();
    try {
        other->dispose();
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), 1009);
    }
    EXPECT_NE(other->renderTexture(), nullptr);
    EXPECT_THROW(PixelMaskDisplayObject(), velmora::native::TypeError);
}

}  // namespace

// A pixel mask that leads back to its object would draw the object inside its
// own mask pass without end: refused like a stencil mask cycle, whichever
// link comes last, with nothing changed.
TEST_F(PixelMaskTest, MaskCyclesAreRefusedWhicheverLinkComesLast) {
    struct World {
        std::shared_ptr<PixelMaskDisplayObject> object = std::make_shared<PixelMaskDisplayObject>();
        std::shared_ptr<Quad> quad = std::make_shared<Quad>(30, 20, 0xFF0000);
        std::shared_ptr<Sprite> parent = std::make_shared<Sprite>();
        std::shared_ptr<Sprite> grandparent = std::make_shared<Sprite>();
    };
    struct Case {
        const char* name;
        std::function<void(World&)> before;
        std::function<void(World&)> last;  // raises
        std::function<bool(World&)> unchanged;
    };
    const Case cases[] = {
        {"stencil link, then the pixel mask", [](World& w) { w.quad->setMask(w.object); },
         [](World& w) { w.object->setMask(w.quad); },
         [](World& w) { return w.object->pixelMask() == nullptr; }},
        {"pixel mask, then the stencil link", [](World& w) { w.object->setMask(w.quad); },
         [](World& w) { w.quad->setMask(w.object); },
         [](World& w) { return w.quad->mask() == nullptr; }},
        {"child, then its parent as pixel mask", [](World& w) { w.parent->addChild(w.object); },
         [](World& w) { w.object->setMask(w.parent); },
         [](World& w) { return w.object->pixelMask() == nullptr; }},
        {"parent as pixel mask, then the child link", [](World& w) { w.object->setMask(w.parent); },
         [](World& w) { w.parent->addChild(w.object); },
         [](World& w) { return w.object->parent() == nullptr; }},
        {"grandparent as pixel mask, then the links",
         [](World& w) {
             w.object->setMask(w.grandparent);
             w.grandparent->addChild(w.parent);
         },
         [](World& w) { w.parent->addChild(w.object); },
         [](World& w) { return w.object->parent() == nullptr; }},
        {"itself", [](World&) {}, [](World& w) { w.object->setMask(w.object); },
         [](World& w) { return w.object->pixelMask() == nullptr; }},
    };
    start(60, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.object->addChild(std::make_shared<Quad>(40, 30, 0x00FF00));
        w.parent->addChild(std::make_shared<Quad>(20, 20, 0x0000FF));
        w.grandparent->addChild(std::make_shared<Quad>(20, 20, 0x0000FF));
        c.before(w);
        try {
            c.last(w);
            ADD_FAILURE() << "no error";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_NE(e.message().find("cannot be masked by itself"), std::string::npos)
                << e.message();
        }
        EXPECT_TRUE(c.unchanged(w));
        // Every object still draws, in a frame that ends.
        EXPECT_NO_THROW(draw(*w.grandparent));
        EXPECT_NO_THROW(draw(*w.parent));
        EXPECT_NO_THROW(draw(*w.object));
        EXPECT_NO_THROW(draw(*w.quad));
        w.object->dispose();
    }
}

// A mask whose own mask() is overridden leads back to the object through a
// link that no check at set time sees: the frame still ends, the object drawn
// the second time as a plain container and the stencil mask drawing nothing.
TEST_F(PixelMaskTest, AMaskThatLeadsBackUnseenStillEndsTheFrame) {
    class MaskedByQuad : public Quad {
    public:
        MaskedByQuad() : Quad(30, 20, 0xFF0000) {}
        const std::shared_ptr<velmora::display::DisplayObject>& mask() const override {
            return target;
        }
        std::shared_ptr<velmora::display::DisplayObject> target;
    };
    start(60, 40);
    // The pixel mask's own mask is the pixel mask object.
    masked = std::make_shared<PixelMaskDisplayObject>();
    masked->addChild(std::make_shared<Quad>(40, 30, 0x00FF00));
    auto maskQuad = std::make_shared<MaskedByQuad>();
    masked->setMask(maskQuad);
    maskQuad->target = masked;
    EXPECT_NO_THROW(draw(*masked));
    maskQuad->target = nullptr;
    masked->dispose();

    // A quad masked by the sprite that holds it.
    auto sprite = std::make_shared<Sprite>();
    auto inner = std::make_shared<MaskedByQuad>();
    sprite->addChild(inner);
    inner->target = sprite;
    EXPECT_NO_THROW(draw(*sprite));
    // The mask pass drew nothing into the stencil: the quad is masked away.
    EXPECT_EQ(rgb(*readBack(), 5, 5), 0u);
    inner->target = nullptr;
}

// The frame holds the object: its mask may drop the last reference to it.
TEST_F(PixelMaskTest, AnObjectDroppedByItsMaskWhileItDrawsEndsTheFrameCleanly) {
    start(60, 40);
    masked = std::make_shared<PixelMaskDisplayObject>();
    masked->addChild(std::make_shared<Quad>(40, 30, 0x00FF00));
    masked->setMask(std::make_shared<ActingQuad>(20, 10, [this] { masked.reset(); }));
    PixelMaskDisplayObject* object = masked.get();
    EXPECT_NO_THROW(draw(*object));
    EXPECT_EQ(masked, nullptr);
}
