/*
 * Composes a stage holding a red panel and a white text label over a blue RGBA frame and checks
 * the resulting bytes. The compositor writes into the caller's frame in place and counts how often
 * it really had to draw the overlay, which shows when an earlier drawing was reused. Most checks
 * run on one fixed scene, whose two boxes do not overlap. The remaining cases cover a compose
 * started from within a compose on the same compositor, and frame sizes that do not fit the
 * buffer.
 */
#include "velmora/native/display/OverlayCompositor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/ImageDecoder.h"
#include "velmora/native/display/ImageEncoder.h"
#include "velmora/native/display/PixelTestSupport.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/StepFilter.h"
#include "velmora/native/text/FixedMetricsTextEngine.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFormat.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace {

using velmora::native::display::BitmapData;
using velmora::native::display::OverlayCompositor;
using velmora::native::display::Stage;

constexpr int W = 96, H = 64;

// A presented frame of opaque blue, RGBA.
std::vector<std::uint8_t> blueFrame() {
    // The vector starts out zeroed, so red and green are already 0 and the loop sets only blue and
    // alpha.
    std::vector<std::uint8_t> frame(W * H * 4);
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        frame[i + 2] = 0xFF;
        frame[i + 3] = 0xFF;
    }
    return frame;
}

// The frame as an opaque bitmap, through a PNG and back.
std::shared_ptr<BitmapData> throughPng(const std::vector<std::uint8_t>& frame) {
    auto bitmap = std::make_shared<BitmapData>(W, H, false, 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* p = &frame[(y * W + x) * 4];
            // Reorders the frame's R, G, B bytes into an ARGB value. The frame's own alpha byte is
            // ignored and replaced by full opacity.
            bitmap->setPixel32(x, y, 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    const std::vector<std::uint8_t> png =
        velmora::native::display::ImageEncoder::encodePng(*bitmap);
    return velmora::native::display::ImageDecoder::decode(png);
}

// The scene shared by the tests. The panel covers columns 10 to 49 and rows 8 to 27, and the
// label's box covers columns 50 to 89 and rows 30 to 53. The members stay reachable so that a test
// can change one part and compose again.
struct Overlay {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(W, H);
    std::shared_ptr<velmora::native::display::Sprite> sprite =
        std::make_shared<velmora::native::display::Sprite>();
    std::shared_ptr<velmora::native::display::Shape> panel =
        std::make_shared<velmora::native::display::Shape>();
    std::shared_ptr<velmora::native::text::TextField> label =
        std::make_shared<velmora::native::text::TextField>();

    Overlay() {
        panel->graphics().beginFill(0xFF0000, 1);
        panel->graphics().drawRect(0, 0, 40, 20);
        panel->graphics().endFill();
        panel->setX(10);
        panel->setY(8);
        label->setDefaultTextFormat(velmora::native::text::TextFormat("Verdana", 16, 0xFFFFFF));
        label->setText("OK");
        label->setX(50);
        label->setY(30);
        label->setWidth(40);
        label->setHeight(24);
        sprite->addChild(panel);
        sprite->addChild(label);
        stage->addChild(sprite);
    }
};

TEST(OverlayCompositorTest, APanelAndATextFieldLieOverTheFrameAtTheirPlace) {
    Overlay overlay;
    OverlayCompositor compositor;
    std::vector<std::uint8_t> frame = blueFrame();
    compositor.compose(*overlay.stage, frame, W, H);
    const auto image = throughPng(frame);
    EXPECT_EQ(image->getPixel32(10, 8), 0xFFFF0000u);  // the panel's corners
    // The last pixel inside: 10 + 40 - 1 = 49 across and 8 + 20 - 1 = 27 down. Column 50 already
    // belongs to the frame.
    EXPECT_EQ(image->getPixel32(49, 27), 0xFFFF0000u);
    EXPECT_EQ(image->getPixel32(50, 8), 0xFF0000FFu);  // just beside it: the frame
    EXPECT_EQ(image->getPixel32(5, 50), 0xFF0000FFu);
    // White glyphs inside the field's box only.
    int white = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const std::uint32_t p = image->getPixel32(x, y);
            // Blue is not tested because the frame itself is fully blue. The panel fails on green
            // and the bare frame on both, so only nearly white glyph pixels remain.
            if (pixels::red(p) < 200 || pixels::green(p) < 200) continue;
            ++white;
            EXPECT_TRUE(x >= 50 && x < 90 && y >= 30 && y < 54) << x << "," << y;
        }
    }
    // Without a minimum count, a label that drew nothing at all would pass the box check above.
    EXPECT_GT(white, 10);

    // Written to a file, the same picture comes back.
    const std::string path = ::testing::TempDir() + "overlay_frame.png";
    velmora::native::display::ImageEncoder::writePng(*image, path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The raw picture takes 96 * 64 * 4 = 24576 bytes, so 65536 leaves ample room for its PNG. The
    // vector then shrinks to the number of bytes actually read.
    std::vector<std::uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // Deleted before the last check, so that a failure there leaves no file behind.
    std::remove(path.c_str());
    EXPECT_EQ(velmora::native::display::ImageDecoder::decode(bytes)->getPixel32(10, 8),
              0xFFFF0000u);
}

TEST(OverlayCompositorTest, AnUnchangedOverlayIsNotDrawnAgain) {
    Overlay overlay;
    OverlayCompositor compositor;
    std::vector<std::uint8_t> frame = blueFrame();
    compositor.compose(*overlay.stage, frame, W, H);
    compositor.compose(*overlay.stage, frame, W, H);
    EXPECT_EQ(compositor.redraws(), 1u);
    overlay.panel->setX(12);  // any change draws anew, and shows
    // A fresh frame is needed because the old one still carries the panel at its former place,
    // which would hide the move.
    frame = blueFrame();
    compositor.compose(*overlay.stage, frame, W, H);
    EXPECT_EQ(compositor.redraws(), 2u);
    // The blue byte of pixel (10, 8) sits at (8 * 96 + 10) * 4 + 2 = 3114. The panel now begins at
    // column 12, so the frame shows through here.
    EXPECT_EQ(frame[(8 * W + 10) * 4 + 2], 0xFF);  // (10, 8) is the frame's blue again
    overlay.label->setText("Changed");
    compositor.compose(*overlay.stage, frame, W, H);
    EXPECT_EQ(compositor.redraws(), 3u);
    // Another text engine changes how the text looks: drawn anew too.
    velmora::native::text::TextEngine::use(
        std::make_shared<velmora::native::text::FixedMetricsTextEngine>());
    // The engine is set through a static call and outlasts this test, so it is put back on leaving
    // the scope; later tests would otherwise measure text with it.
    const auto restoreEngine =
        velmora::native::utils::ScopeGuard([] { velmora::native::text::TextEngine::use(nullptr); });
    compositor.compose(*overlay.stage, frame, W, H);
    EXPECT_EQ(compositor.redraws(), 4u);
    // An empty stage leaves the frame alone.
    overlay.stage->removeChild(overlay.sprite);
    std::vector<std::uint8_t> untouched = blueFrame();
    compositor.compose(*overlay.stage, untouched, W, H);
    EXPECT_EQ(untouched, blueFrame());
}

// A filter of an overlay's text composes the overlay again with the same
// compositor, into a smaller frame: refused, and the outer compose goes on.
TEST(OverlayCompositorTest, AComposeThatTheDrawingStartsOnTheSameCompositorIsRefused) {
    Overlay overlay;
    OverlayCompositor compositor;
    std::string refused;
    // The filter's function runs while the outer compose is drawing the label, which is what makes
    // the inner call a nested one.
    overlay.label->setFilters({std::make_shared<StepFilter>([&] {
        // 256 bytes are exactly right for 8 by 8 pixels, so the inner call cannot be refused for
        // its size.
        std::vector<std::uint8_t> small(8 * 8 * 4);
        try {
            compositor.compose(*overlay.stage, small, 8, 8);
        } catch (const velmora::native::IllegalOperationError& e) {
            // Caught inside the filter, so the error does not unwind through the outer compose. If
            // the inner call is accepted or never made, the text stays empty and the comparison
            // below fails.
            refused = e.message();
        }
    })});
    std::vector<std::uint8_t> frame = blueFrame();
    compositor.compose(*overlay.stage, frame, W, H);
    EXPECT_EQ(refused, "An overlay cannot be composed while it is being composed");
    std::vector<std::uint8_t> expected = blueFrame();
    // A separate compositor draws the same scene as a reference, to show that the refused call
    // left no mark on the outer result.
    OverlayCompositor().compose(*overlay.stage, expected, W, H);
    EXPECT_EQ(frame, expected);
    compositor.compose(*overlay.stage, frame, W, H);  // composes again afterwards
    // Still one: neither the refused call nor the repeat just made counts as a new drawing.
    EXPECT_EQ(compositor.redraws(), 1u);
}

TEST(OverlayCompositorTest, AFrameOfTheWrongSizeIsRefused) {
    Overlay overlay;
    OverlayCompositor compositor;
    std::vector<std::uint8_t> frame = blueFrame();
    // One row more would need 384 bytes beyond the end of the buffer.
    EXPECT_THROW(compositor.compose(*overlay.stage, frame, W, H + 1),
                 velmora::native::ArgumentError);
    EXPECT_THROW(compositor.compose(*overlay.stage, frame, 0, H), velmora::native::ArgumentError);
    // The product of the two negative sizes is positive and matches the buffer, so comparing the
    // area alone would let this through; the signs have to be checked too.
    EXPECT_THROW(compositor.compose(*overlay.stage, frame, -W, -H), velmora::native::ArgumentError);
    // The refusals must come before the first write, so the frame is still plain blue.
    EXPECT_EQ(frame, blueFrame());
}

}  // namespace
