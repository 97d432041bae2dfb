#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "velmora/events/TouchMarker.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureTestSupport.h"

namespace {

using texturetest::Rgba;
using texturetest::within;
using velmora::events::TouchMarker;

// The straight ARGB pixel in the premultiplied form that the GPU holds.
Rgba premultiplied(std::uint32_t argb) {
    const int a = static_cast<int>(argb >> 24);
    const auto channel = [&](int shift) {
        return (static_cast<int>((argb >> shift) & 0xFF) * a + 127) / 255;
    };
    return {channel(16), channel(8), channel(0), a};
}

class TouchMarkerDrawingTest : public texturetest::TexturePixels {};

TEST_F(TouchMarkerDrawingTest, TheCircleAtEachScale) {
    struct Case {
        double scale;
        int pixels;
    };
    for (const Case c : {Case{1, 32}, Case{1.5, 48}, Case{2, 64}}) {
        start(96, 96);
        velmora->stage()->setStageWidth(96 / c.scale);
        ASSERT_EQ(velmora::core::Velmora::currentContentScaleFactor(), c.scale);
        const auto marker = TouchMarker::create();
        const auto& texture = marker->texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->nativeWidth(), c.pixels) << c.scale;
        EXPECT_EQ(texture->nativeHeight(), c.pixels);
        EXPECT_EQ(texture->width(), 32);
        EXPECT_EQ(marker->getChildAt(0)->pivotX(), 16);

        // The circle's parts where the geometry puts them (centre c = size / 2):
        // the translucent white disc, the opaque white edge at radius 12 × s,
        // the faint dark ring 1.5 × s further out, nothing in the corners.
        const auto circle = TouchMarker::drawCircle(c.scale);
        const int mid = c.pixels / 2;
        const int ring = static_cast<int>(mid + 13.5 * c.scale);
        EXPECT_TRUE(within(premultiplied(circle->getPixel32(mid, mid)), {102, 102, 102, 102}, 1));
        // The edge line straddles pixels; the most covered one is near opaque white.
        Rgba edge;
        for (int x = mid + static_cast<int>(11 * c.scale); x <= mid + 13 * c.scale; ++x) {
            const Rgba p = premultiplied(circle->getPixel32(x, mid));
            if (p.a > edge.a) edge = p;
        }
        EXPECT_GT(edge.a, 200) << c.scale;
        EXPECT_EQ(edge.r, edge.a);
        const Rgba dark = premultiplied(circle->getPixel32(ring, mid));
        EXPECT_EQ(dark.r, 0);
        EXPECT_GT(dark.a, 20);
        EXPECT_LT(dark.a, 90);
        EXPECT_EQ(circle->getPixel32(0, 0), 0u);

        // The GPU texture holds exactly that picture, texel for texel.
        drawTexture(texture, c.scale);
        for (int y = 0; y < c.pixels; ++y) {
            for (int x = 0; x < c.pixels; ++x) {
                ASSERT_TRUE(within(at(x, y), premultiplied(circle->getPixel32(x, y)), 1))
                    << c.scale << " at " << x << "," << y;
            }
        }
        marker->dispose();
        velmora->dispose();
    }
}

TEST_F(TouchMarkerDrawingTest, MarkersShowWhereTheyAreAndComeBackAfterALoss) {
    start(64, 64);
    const auto marker = TouchMarker::create();
    marker->moveCenter(32, 32);
    marker->moveMarker(16, 20);  // the mock marker at (48, 44)
    drawRaw(*marker);
    const auto before = frame;
    EXPECT_TRUE(within(at(16, 20), {102, 102, 102, 102}, 1));
    EXPECT_TRUE(within(at(48, 44), {102, 102, 102, 102}, 1));
    EXPECT_EQ(at(32, 32), Rgba{});

    layer()->simulateDeviceLoss();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    drawRaw(*marker);
    EXPECT_EQ(frame, before);
    marker->dispose();
}

}  // namespace
