// Headless instance for the texture tests: objects drawn on a transparent
// back buffer and read back as drawn (premultiplied RGBA, row 0 at the top),
// images placed in a sprite, and bitmaps of known content.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "velmora/core/RenderPathTestSupport.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/Image.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/textures/Texture.h"

namespace texturetest {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Each channel within tolerance of the other's.
inline ::testing::AssertionResult within(const Rgba& actual, const Rgba& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance &&
        std::abs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual << " is not " << expected << " (±" << tolerance << ")";
}

class TexturePixels : public coretest::RenderPath {
protected:
    // Draws the object (as a stage child would be, without its own
    // transformation) on transparent black and keeps the frame as drawn.
    void drawRaw(velmora::display::DisplayObject& object) {
        velmora::core::RenderSupport support;
        support.setRenderTarget(nullptr);
        support.setProjectionMatrix(0, 0, mWidth, mHeight);
        velmora::core::RenderSupport::clear(0, 0.0);
        object.render(support, 1.0);
        support.finishQuadBatch();
        support.dispose();
        auto& context = *velmora->context();
        context.setPresenter([this](std::span<const std::uint8_t> rgba, std::int32_t,
                                    std::int32_t) { frame.assign(rgba.begin(), rgba.end()); });
        context.present();
        context.setPresenter(nullptr);
    }

    // An image of the texture at (x, y) in a sprite, scaled.
    std::shared_ptr<velmora::display::Sprite> place(
        const std::shared_ptr<velmora::textures::Texture>& texture, double x = 0, double y = 0,
        double scale = 1, const char* smoothing = "none") {
        auto sprite = std::make_shared<velmora::display::Sprite>();
        auto image = std::make_shared<velmora::display::Image>(texture);
        image->setX(x);
        image->setY(y);
        image->setScaleX(scale);
        image->setScaleY(scale);
        image->setSmoothing(smoothing);
        sprite->addChild(image);
        return sprite;
    }

    // The texture drawn alone (1:1 and nearest sampling by default), its
    // texels written as they are sampled, without blending.
    void drawTexture(const std::shared_ptr<velmora::textures::Texture>& texture, double scaleX = 1,
                     const char* smoothing = "none", double scaleY = 0) {
        auto sprite = place(texture, 0, 0, scaleX, smoothing);
        auto image = sprite->getChildAt(0);
        image->setBlendMode("none");
        if (scaleY > 0) image->setScaleY(scaleY);
        drawRaw(*sprite);
    }

    Rgba at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * mWidth + x) * 4;
        return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    }

    // An opaque bitmap whose every pixel differs from its neighbours.
    static std::shared_ptr<velmora::native::display::BitmapData> pattern(int width, int height) {
        auto bitmap =
            std::make_shared<velmora::native::display::BitmapData>(width, height, true, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                bitmap->setPixel32(x, y, patternColor(x, y));
        }
        return bitmap;
    }
    static std::uint32_t patternColor(int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(((x * 2) & 0xFF) << 16) |
               static_cast<std::uint32_t>(((y * 4) & 0xFF) << 8) |
               static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF);
    }
    static Rgba opaque(std::uint32_t argb) {
        return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), 255};
    }

    std::vector<std::uint8_t> frame;
};

}  // namespace texturetest
