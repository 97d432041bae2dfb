// Pixel tests of BitmapData::draw through the CPU renderer. Tolerances are
// stated per check; anti-aliased edges are compared with their covered area.
#include "velmora/native/display/DisplayListRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Bitmap.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/PixelTestSupport.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/StepFilter.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/text/FixedMetricsTextEngine.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFieldAutoSize.h"

namespace {

using pixels::alpha;
using pixels::blue;
using pixels::green;
using pixels::red;
using velmora::native::display::BitmapData;
using velmora::native::display::Shape;
using velmora::native::geom::Matrix;

std::shared_ptr<Shape> filledRect(double x, double y, double w, double h,
                                  std::uint32_t color = 0xFF0000) {
    auto shape = std::make_shared<Shape>();
    shape->graphics().beginFill(color, 1);
    shape->graphics().drawRect(x, y, w, h);
    shape->graphics().endFill();
    return shape;
}

TEST(DisplayListRendererTest, AFilledRectangleCoversItsPixels) {
    // Whole pixels: exact. Half a pixel: half the alpha (+-3 of 255).
    auto bitmap = std::make_shared<BitmapData>(10, 10, true, 0);
    bitmap->draw(filledRect(2, 2, 4, 4));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(bitmap->getPixel32(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    }
    auto shifted = std::make_shared<BitmapData>(10, 10, true, 0);
    shifted->draw(filledRect(2.5, 2, 4, 4));
    EXPECT_NEAR(alpha(shifted->getPixel32(2, 3)), 128, 3);
    EXPECT_EQ(shifted->getPixel32(3, 3), 0xFFFF0000u);
    EXPECT_EQ(shifted->getPixel32(5, 3), 0xFFFF0000u);
    EXPECT_NEAR(alpha(shifted->getPixel32(6, 3)), 128, 3);
    EXPECT_EQ(red(shifted->getPixel32(6, 3)), 255);  // straight colour stays red
    EXPECT_EQ(shifted->getPixel32(7, 3), 0u);
}

TEST(DisplayListRendererTest, ACircleWithALineStyleFillsStrokesAndLeavesTheRest) {
    auto shape = std::make_shared<Shape>();
    shape->graphics().lineStyle(2, 0x0000FF, 1);
    shape->graphics().beginFill(0xFF0000, 1);
    shape->graphics().drawCircle(16, 16, 8);
    shape->graphics().endFill();
    auto bitmap = std::make_shared<BitmapData>(32, 32, true, 0);
    bitmap->draw(shape);
    EXPECT_EQ(bitmap->getPixel32(16, 16), 0xFFFF0000u);  // centre: the fill
    EXPECT_EQ(bitmap->getPixel32(23, 16), 0xFF0000FFu);  // 7.5 from the centre: the line (7 to 9)
    EXPECT_EQ(bitmap->getPixel32(8, 15), 0xFF0000FFu);
    EXPECT_EQ(bitmap->getPixel32(27, 16), 0u);  // outside
    EXPECT_EQ(bitmap->getPixel32(0, 0), 0u);

    // Edge coverage: a pixel that the disc covers by half gets half the alpha.
    auto disc = std::make_shared<Shape>();
    disc->graphics().beginFill(0x00FF00, 1);
    disc->graphics().drawCircle(16, 16.5, 7.5);
    auto edge = std::make_shared<BitmapData>(32, 32, true, 0);
    edge->draw(disc);
    EXPECT_NEAR(alpha(edge->getPixel32(23, 16)), 128, 8);
    EXPECT_EQ(green(edge->getPixel32(23, 16)), 255);
}

// The touch marker's sequence: a faint dark ring without fill, then a
// translucent white disc with an opaque white edge.
TEST(DisplayListRendererTest, TheTouchMarkerSequenceDrawsItsRings) {
    auto shape = std::make_shared<Shape>();
    auto& g = shape->graphics();
    const double radius = 12, thickness = 1.5, c = 16;
    g.lineStyle(thickness, 0x000000, 0.3, false, "normal", nullptr, nullptr, 3);
    g.drawCircle(c, c, radius + thickness);
    g.beginFill(0xFFFFFF, 0.4);
    g.lineStyle(thickness, 0xFFFFFF, 1.0, false, "normal", nullptr, nullptr, 3);
    g.drawCircle(c, c, radius);
    g.endFill();
    auto bitmap = std::make_shared<BitmapData>(32, 32, true, 0);
    bitmap->draw(shape);
    // Centre: white at 0.4 (102 of 255, +-2).
    EXPECT_NEAR(alpha(bitmap->getPixel32(16, 16)), 102, 2);
    EXPECT_EQ(red(bitmap->getPixel32(16, 16)), 255);
    // Pixel 29 spans 13 to 14 from the centre, inside the dark ring (12.75
    // to 14.25): black at 0.3 (77 of 255, +-3).
    EXPECT_NEAR(alpha(bitmap->getPixel32(29, 16)), 77, 3);
    EXPECT_EQ(red(bitmap->getPixel32(29, 16)), 0);
    // Pixel 27 spans 11 to 12: three quarters white line (from 11.25) over
    // the disc: 0.75 + 0.25 x 0.4 = 0.85 (217 of 255, +-15).
    EXPECT_NEAR(alpha(bitmap->getPixel32(27, 16)), 217, 15);
    EXPECT_EQ(red(bitmap->getPixel32(27, 16)), 255);
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 31}, {0, 31}, {31, 0}})
        EXPECT_EQ(bitmap->getPixel32(x, y), 0u) << x << "," << y;
}

TEST(DisplayListRendererTest, AShapeIsDrawnThroughAScaleAndRotateMatrix) {
    // (x, y) -> rotate a quarter turn, scale 2, move 20 right: (20 - 2y, 2x).
    // The rectangle 10 x 5 lands on columns 10 to 20 and rows 0 to 20.
    auto matrix = std::make_shared<Matrix>();
    matrix->rotate(std::numbers::pi / 2);
    matrix->scale(2, 2);
    matrix->translate(20, 0);
    auto bitmap = std::make_shared<BitmapData>(32, 32, true, 0);
    bitmap->draw(filledRect(0, 0, 10, 5), matrix);
    const pixels::Box box = pixels::inkBox(*bitmap, 0);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 20);
    EXPECT_EQ(bitmap->getPixel32(15, 10), 0xFFFF0000u);
}

// A line whose pen, through the matrix, reaches past the rasteriser's range
// (a tiny shape under a vast scale) draws the area it covers, at once. Each
// case's edges fall on pixel borders: covered pixels are opaque red and the
// others clear (alpha +-2 of 255).
TEST(DisplayListRendererTest, ALineWhosePenReachesOutOfRangeDrawsTheAreaItCovers) {
    const auto all = [](int, int) { return true; };
    const auto none = [](int, int) { return false; };
    struct Case {
        const char* name;
        bool circle;
        double size;  // the rectangle's width (height 1e-12 unless given) or the radius
        double height;
        double thickness;
        const char* joints;
        double miterLimit;
        Matrix matrix;
        std::function<bool(int, int)> covered;
    };
    const Case cases[] = {
        {"a rectangle under 1e12", false, 1e-12, 1e-12, 10, nullptr, 3, Matrix(1e12, 0, 0, 1e12),
         all},
        {"a circle under 1e12", true, 1e-12, 0, 10, nullptr, 3, Matrix(1e12, 0, 0, 1e12), all},
        {"a circle under 1e150", true, 1e-150, 0, 10, nullptr, 3, Matrix(1e150, 0, 0, 1e150), all},
        {"a rectangle under 1e10", false, 1e-10, 1e-10, 10, nullptr, 3,
         Matrix(1e10, 0, 0, 1e10, 32, 32), all},
        {"turned and skewed", true, 1e-12, 0, 10, nullptr, 3,
         Matrix(1e12, 3e11, -2e11, 1e12, 32, 32), all},
        // Stretched across only: a band 5 above and 5 below the rectangle's
        // 10 rows, moved 20 down.
        {"stretched across", false, 1e-12, 10, 10, nullptr, 3, Matrix(1e12, 0, 0, 1, 0, 20),
         [](int, int y) { return y >= 15 && y < 35; }},
        // A pen of 4e6 pixels' radius whose corner at (-4, -4) lands on
        // (32, 32), while its far side is out of range: only a mitre
        // reaches the canvas.
        {"a mitred corner", false, 1e-6, 1e-6, 8, "miter", 3,
         Matrix(1e6, 0, 0, 1e6, 4000032, 4000032), [](int x, int y) { return x >= 32 && y >= 32; }},
        {"a mitre past its limit", false, 1e-6, 1e-6, 8, "miter", 1.2,
         Matrix(1e6, 0, 0, 1e6, 4000032, 4000032), none},
        {"a bevelled corner", false, 1e-6, 1e-6, 8, "bevel", 3,
         Matrix(1e6, 0, 0, 1e6, 4000032, 4000032), none},
        {"a round corner", false, 1e-6, 1e-6, 8, "round", 3,
         Matrix(1e6, 0, 0, 1e6, 4000032, 4000032), none},
        // A pen wider than a double holds across and far thinner than a
        // pixel down, about a rectangle one pixel tall (row 20) on the canvas.
        {"a pen past a double", false, 1e-307, 1e307, 255, nullptr, 3,
         Matrix(1e307, 0, 0, 1e-307, 0, 20), [](int, int y) { return y == 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = std::make_shared<Shape>();
        shape->graphics().lineStyle(c.thickness, 0xFF0000, 1, false, "normal", nullptr, c.joints,
                                    c.miterLimit);
        if (c.circle) {
            shape->graphics().drawCircle(0, 0, c.size);
        } else {
            shape->graphics().drawRect(0, 0, c.size, c.height);
        }
        auto bitmap = std::make_shared<BitmapData>(64, 64, true, 0);
        bitmap->draw(shape, std::make_shared<Matrix>(c.matrix));
        int wrong = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t pixel = bitmap->getPixel32(x, y);
                const bool right =
                    c.covered(x, y) ? alpha(pixel) >= 253 && red(pixel) == 255 && green(pixel) == 0
                                    : alpha(pixel) <= 2;
                if (!right && wrong++ < 3)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << pixel;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Where such a pen covers the canvas but for the stroke's inner edge, that
// edge is drawn as exactly as a fill with the same hole (alpha +-2 of 255):
// a circle of radius 4e6 pixels about (32, 32), stroked 8 pixels short of
// its centre.
TEST(DisplayListRendererTest, AnOutOfRangePenKeepsTheStrokesInnerEdge) {
    auto ring = std::make_shared<Shape>();
    ring->graphics().lineStyle(2 * (1 - 2e-6), 0xFF0000);
    ring->graphics().drawCircle(0, 0, 1);
    auto stroked = std::make_shared<BitmapData>(64, 64, true, 0);
    stroked->draw(ring, std::make_shared<Matrix>(4e6, 0, 0, 4e6, 32, 32));

    auto holed = std::make_shared<Shape>();
    holed->graphics().beginFill(0xFF0000);
    holed->graphics().drawRect(-1, -1, 66, 66);
    holed->graphics().drawCircle(32, 32, 8);
    holed->graphics().endFill();
    auto filled = std::make_shared<BitmapData>(64, 64, true, 0);
    filled->draw(holed);

    EXPECT_EQ(stroked->getPixel32(32, 32), 0u);
    EXPECT_EQ(stroked->getPixel32(0, 0), 0xFFFF0000u);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_NEAR(alpha(stroked->getPixel32(x, y)), alpha(filled->getPixel32(x, y)), 2)
                << x << "," << y;
        }
    }
}

std::shared_ptr<BitmapData> quad2x2() {
    auto source = std::make_shared<BitmapData>(2, 2, false, 0);
    source->setPixel32(0, 0, 0xFFFF0000);
    source->setPixel32(1, 0, 0xFF00FF00);
    source->setPixel32(0, 1, 0xFF0000FF);
    source->setPixel32(1, 1, 0xFFFFFFFF);
    return source;
}

TEST(DisplayListRendererTest, ABitmapIsDrawnThroughAMatrixWithAndWithoutSmoothing) {
    auto scale4 = std::make_shared<Matrix>(4, 0, 0, 4, 0, 0);
    // Without smoothing: blocks of 4 x 4 pixels, exact.
    auto sharp = std::make_shared<BitmapData>(8, 8, true, 0);
    sharp->draw(quad2x2(), scale4);
    EXPECT_EQ(sharp->getPixel32(3, 0), 0xFFFF0000u);
    EXPECT_EQ(sharp->getPixel32(4, 0), 0xFF00FF00u);
    EXPECT_EQ(sharp->getPixel32(0, 7), 0xFF0000FFu);
    EXPECT_EQ(sharp->getPixel32(7, 7), 0xFFFFFFFFu);
    // With smoothing: the colours blend across the middle.
    auto smooth = std::make_shared<BitmapData>(8, 8, true, 0);
    smooth->draw(quad2x2(), scale4, nullptr, std::nullopt, nullptr, true);
    EXPECT_GT(red(smooth->getPixel32(3, 0)), 100);
    EXPECT_GT(green(smooth->getPixel32(3, 0)), 40);
    EXPECT_EQ(smooth->getPixel32(0, 0), 0xFFFF0000u);  // edges do not fade

    // Shrinking with smoothing averages the area: one white pixel among 16
    // black ones gives 255 / 16 (+-3); without smoothing, one pixel is taken.
    auto dots = std::make_shared<BitmapData>(4, 4, false, 0);
    dots->setPixel32(0, 0, 0xFFFFFFFF);
    auto quarter = std::make_shared<Matrix>(0.25, 0, 0, 0.25, 0, 0);
    auto averaged = std::make_shared<BitmapData>(1, 1, false, 0);
    averaged->draw(dots, quarter, nullptr, std::nullopt, nullptr, true);
    EXPECT_NEAR(red(averaged->getPixel32(0, 0)), 16, 3);
    auto picked = std::make_shared<BitmapData>(1, 1, false, 0);
    picked->draw(dots, quarter);
    EXPECT_EQ(picked->getPixel32(0, 0), 0xFF000000u);
    // Half size, as a mipmap level: a checkerboard turns grey (128 +-2).
    auto checker = std::make_shared<BitmapData>(2, 2, false, 0);
    checker->setPixel32(0, 0, 0xFFFFFFFF);
    checker->setPixel32(1, 1, 0xFFFFFFFF);
    auto half = std::make_shared<BitmapData>(1, 1, true, 0);
    half->draw(checker, std::make_shared<Matrix>(0.5, 0, 0, 0.5, 0, 0), nullptr, std::nullopt,
               nullptr, true);
    EXPECT_NEAR(red(half->getPixel32(0, 0)), 128, 2);
    EXPECT_EQ(alpha(half->getPixel32(0, 0)), 255);
}

TEST(DisplayListRendererTest, ASpritesAlphaAppliesToItsChildren) {
    auto outer = std::make_shared<velmora::native::display::Sprite>();
    auto inner = std::make_shared<velmora::native::display::Sprite>();
    auto square = filledRect(0, 0, 4, 4);
    outer->addChild(inner);
    inner->addChild(square);
    inner->setAlpha(0.5);
    auto bitmap = std::make_shared<BitmapData>(4, 4, true, 0);
    bitmap->draw(outer);
    EXPECT_NEAR(alpha(bitmap->getPixel32(1, 1)), 128, 1);
    EXPECT_EQ(red(bitmap->getPixel32(1, 1)), 255);
    square->setAlpha(0.5);  // multiplies down: 0.25
    auto quarter = std::make_shared<BitmapData>(4, 4, true, 0);
    quarter->draw(outer);
    EXPECT_NEAR(alpha(quarter->getPixel32(1, 1)), 64, 1);
    // The source's own alpha, position and visibility are left out.
    outer->setAlpha(0);
    outer->setX(100);
    outer->setVisible(false);
    auto own = std::make_shared<BitmapData>(4, 4, true, 0);
    own->draw(outer);
    EXPECT_NEAR(alpha(own->getPixel32(1, 1)), 64, 1);
    // Invisible children are not drawn.
    inner->setVisible(false);
    auto hidden = std::make_shared<BitmapData>(4, 4, true, 0);
    hidden->draw(outer);
    EXPECT_EQ(hidden->getPixel32(1, 1), 0u);
}

TEST(DisplayListRendererTest, PixelsThatTheDrawingMissesKeepTheirExactValues) {
    // Values that a trip through premultiplied form would change.
    auto bitmap = std::make_shared<BitmapData>(8, 8, true, 0x03123456);
    bitmap->setPixel32(7, 7, 0x80FF0101);
    bitmap->draw(filledRect(0, 0, 2, 2));
    EXPECT_EQ(bitmap->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bitmap->getPixel32(4, 4), 0x03123456u);
    EXPECT_EQ(bitmap->getPixel32(7, 7), 0x80FF0101u);
    // Over a translucent pixel the colours mix by alpha: red at 0.5 over
    // opaque blue is half of each.
    auto under = std::make_shared<BitmapData>(2, 2, false, 0xFF0000FF);
    auto shape = std::make_shared<Shape>();
    shape->graphics().beginFill(0xFF0000, 0.5);
    shape->graphics().drawRect(0, 0, 2, 2);
    under->draw(shape);
    EXPECT_NEAR(red(under->getPixel32(0, 0)), 128, 1);
    EXPECT_NEAR(blue(under->getPixel32(0, 0)), 127, 1);
    EXPECT_EQ(alpha(under->getPixel32(0, 0)), 255);
    // A bitmap drawn into itself reads what it held before.
    auto self = quad2x2();
    self->draw(self, std::make_shared<Matrix>(1, 0, 0, 1, 1, 0));
    EXPECT_EQ(self->getPixel32(1, 0), 0xFFFF0000u);
    EXPECT_EQ(self->getPixel32(0, 0), 0xFFFF0000u);
}

TEST(DisplayListRendererTest, BadInputIsRefusedOrSkippedAndLeavesThePixels) {
    const double nan = NAN;
    auto bitmap = std::make_shared<BitmapData>(8, 8, true, 0x40102030);
    const std::vector<std::uint32_t> before(bitmap->pixels().begin(), bitmap->pixels().end());
    auto disposed = std::make_shared<BitmapData>(2, 2);
    disposed->dispose();
    struct Refused {
        const char* name;
        std::function<void()> draw;
    };
    const Refused refused[] = {
        {"null source", [&] { bitmap->draw(nullptr); }},
        {"other object", [&] { bitmap->draw(std::make_shared<Matrix>()); }},
        {"disposed source", [&] { bitmap->draw(disposed); }},
        {"NaN matrix",
         [&] { bitmap->draw(filledRect(0, 0, 4, 4), std::make_shared<Matrix>(nan)); }},
        {"infinite matrix",
         [&] {
             bitmap->draw(filledRect(0, 0, 4, 4), std::make_shared<Matrix>(1, 0, 0, 1, INFINITY));
         }},
        {"NaN clip",
         [&] {
             bitmap->draw(filledRect(0, 0, 4, 4), nullptr, nullptr, std::nullopt,
                          std::make_shared<velmora::native::geom::Rectangle>(0, 0, nan, 4));
         }},
        {"colour transform",
         [&] { bitmap->draw(filledRect(0, 0, 4, 4), nullptr, std::make_shared<Matrix>()); }},
        {"blend mode", [&] { bitmap->draw(filledRect(0, 0, 4, 4), nullptr, nullptr, "add"); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.draw(), velmora::native::Error);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), bitmap->pixels().begin()));
    }
    EXPECT_THROW(bitmap->draw(nullptr), velmora::native::TypeError);

    // Drawn as documented: nothing, without an error.
    auto shape = std::make_shared<Shape>();
    shape->graphics().beginFill(0xFF0000);
    shape->graphics().drawRect(nan, 0, 4, 4);
    shape->graphics().drawCircle(4, 4, -3);
    shape->graphics().drawCircle(4, 4, nan);
    shape->graphics().drawRect(-1e9, -1e9, 2e9, 2e9);  // beyond the rasteriser's reach
    shape->graphics().lineStyle(nan, 0x00FF00);
    shape->graphics().drawCircle(4, 4, 1e300);
    const std::function<void()> nothing[] = {
        [&] { bitmap->draw(shape); },
        [&] { bitmap->draw(filledRect(0, 0, 4, 4), std::make_shared<Matrix>(0, 0, 0, 0)); },
        [&] {
            auto child = filledRect(0, 0, 4, 4);
            child->setScaleX(nan);
            auto parent = std::make_shared<velmora::native::display::Sprite>();
            parent->addChild(child);
            bitmap->draw(parent);
        },
        [&] { bitmap->draw(std::make_shared<velmora::native::display::Bitmap>()); },
    };
    for (const auto& draw : nothing) {
        SCOPED_TRACE(::testing::Message() << "draw " << (&draw - nothing));
        draw();
        EXPECT_TRUE(std::equal(before.begin(), before.end(), bitmap->pixels().begin()));
    }
}

TEST(DisplayListRendererTest, ATextFieldsBackgroundFillsTheCanvasPartOfItsBoxOnly) {
    // An 8 x 4 field (or a vast one) at a position; the canvas is 16 x 16 and
    // the expected rows and columns of red are [left, right) x [top, bottom).
    struct Case {
        const char* name;
        double x, y, width, height;
        int left, top, right, bottom;
    };
    const double far = 3e7;  // beyond the rasteriser's reach
    const Case cases[] = {
        {"on the canvas", 2, 3, 8, 4, 2, 3, 10, 7},
        {"vast, across the canvas", -1e9, -1e9, 2e9, 2e9, 0, 0, 16, 16},
        {"vast, across some rows", -1e9, 5, 2e9, 4, 0, 5, 16, 9},
        {"far right", far, 0, 8, 4, 0, 0, 0, 0},
        {"far left", -far, 0, 8, 4, 0, 0, 0, 0},
        {"far below", 0, far, 8, 4, 0, 0, 0, 0},
        {"far above", 0, -far, 8, 4, 0, 0, 0, 0},
        {"far right, vast", far, 0, 2e9, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = std::make_shared<velmora::native::text::TextField>();
        field->setWidth(c.width);
        field->setHeight(c.height);
        field->setBackground(true);
        field->setBackgroundColor(0xFF0000);
        auto bitmap = std::make_shared<BitmapData>(16, 16, true, 0);
        bitmap->draw(field, std::make_shared<Matrix>(1, 0, 0, 1, c.x, c.y));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(bitmap->getPixel32(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
            }
        }
    }
}

TEST(DisplayListRendererTest, AClipRectangleBoundsTheDrawing) {
    auto bitmap = std::make_shared<BitmapData>(8, 8, true, 0);
    bitmap->draw(filledRect(0, 0, 8, 8), nullptr, nullptr, "normal",
                 std::make_shared<velmora::native::geom::Rectangle>(2, 3, 4, 2));
    const pixels::Box box = pixels::inkBox(*bitmap);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 5);

    // Clip rectangles whose edges lie far beyond the rasteriser's reach:
    // only where they meet the 8 x 8 canvas is drawn.
    struct Case {
        const char* name;
        double x, y, width, height;
        int left, top, right, bottom;  // the expected ink box
    };
    const Case far[] = {
        {"from far left to column 4", -3e7, 0, 3e7 + 4, 8, 0, 0, 4, 8},
        {"from row 5 to far below", 0, 5, 8, 3e7, 0, 5, 8, 8},
        {"far round the canvas", -3e7, -3e7, 6e7, 6e7, 0, 0, 8, 8},
        {"wholly far right", 3e7, 0, 4, 8, 0, 0, 0, 0},
    };
    for (const Case& c : far) {
        SCOPED_TRACE(c.name);
        auto clipped = std::make_shared<BitmapData>(8, 8, true, 0);
        clipped->draw(
            filledRect(0, 0, 8, 8), nullptr, nullptr, "normal",
            std::make_shared<velmora::native::geom::Rectangle>(c.x, c.y, c.width, c.height));
        const pixels::Box ink = pixels::inkBox(*clipped);
        if (c.right == 0) {
            EXPECT_TRUE(ink.empty());
            continue;
        }
        EXPECT_EQ(ink.left, c.left);
        EXPECT_EQ(ink.top, c.top);
        EXPECT_EQ(ink.right, c.right);
        EXPECT_EQ(ink.bottom, c.bottom);
        EXPECT_EQ(clipped->getPixel32(c.left, c.top), 0xFFFF0000u);
    }
}

}  // namespace

namespace {

using velmora::native::text::TextField;

// Fixed metrics whose layouts run the engine's step (once) when they draw,
// then draw as the fixed ones (nothing, reading their own state).
class StepEngine : public velmora::native::text::TextEngine {
public:
    std::unique_ptr<velmora::native::text::TextLayout> layout(
        const velmora::native::text::StyledText& text, double wrapWidth) override {
        return std::make_unique<Layout>(mFixed.layout(text, wrapWidth), step);
    }
    std::shared_ptr<std::function<void()>> step = std::make_shared<std::function<void()>>();

private:
    struct Layout : velmora::native::text::TextLayout {
        Layout(std::unique_ptr<TextLayout> inner, std::shared_ptr<std::function<void()>> step)
            : inner(std::move(inner)), step(std::move(step)) {}
        double width() const override { return inner->width(); }
        double height() const override { return inner->height(); }
        void draw(const velmora::native::display::PixelCanvas& canvas, const Matrix& toCanvas,
                  double boxWidth, double boxHeight) const override {
            if (const auto once = std::exchange(*step, nullptr)) once();
            inner->draw(canvas, toCanvas, boxWidth, boxHeight);
        }
        std::unique_ptr<TextLayout> inner;
        std::shared_ptr<std::function<void()>> step;
    };
    velmora::native::text::FixedMetricsTextEngine mFixed;
};

std::shared_ptr<TextField> textField(const std::string& text, double size = 14) {
    auto field = std::make_shared<TextField>();
    field->setDefaultTextFormat(velmora::native::text::TextFormat("Verdana", size, 0x000000));
    field->setText(text);
    return field;
}

class UserCodeDuringDrawing : public testing::Test {
protected:
    void TearDown() override { velmora::native::text::TextEngine::use(nullptr); }
};

// User code that runs while a field is drawn (its filters and its text
// layout) may draw, change or drop what the drawing uses, or raise: the
// drawing goes on with what it began with, or the error reaches the caller
// with nothing held (the sanitizers' leak check sees the rest).
TEST_F(UserCodeDuringDrawing, FiltersAndLayoutsMayChangeWhatTheDrawingUses) {
    using Step =
        std::function<void(const std::shared_ptr<TextField>& field,
                           const std::shared_ptr<velmora::native::display::Sprite>& holder)>;
    struct Case {
        const char* name;
        bool inLayout;  // the step runs in the layout's drawing, else in a filter
        Step step;
        const char* raises;  // "" when the drawing ends normally
    };
    const Case cases[] = {
        {"a filter that draws another field into a larger bitmap", false,
         [](auto&, auto&) {
             auto other = std::make_shared<BitmapData>(300, 200, true, 0);
             other->draw(textField("Another text, longer", 20));
             EXPECT_GT(pixels::inkBox(*other).right, 0);
         },
         ""},
        {"a filter that takes away its field's filters", false,
         [](const auto& field, auto&) { field->setFilters({}); }, ""},
        {"a filter that takes its field out of its only owner", false,
         [](auto&, const auto& holder) { holder->removeChild(holder->getChildAt(0)); }, ""},
        {"a filter that raises", false,
         [](auto&, auto&) { throw velmora::native::Error("filter"); }, "filter"},
        {"a layout that sets its auto-sized field's text", true,
         [](const auto& field, auto&) { field->setText("new text"); }, ""},
        {"a layout that raises", true, [](auto&, auto&) { throw velmora::native::Error("layout"); },
         "layout"},
    };
    // The field's text in a sprite, with an empty shape after it, drawn into
    // a bitmap.
    const auto scene = [] {
        auto field = textField("Hello, world");
        field->setAutoSize(velmora::native::text::TextFieldAutoSize::LEFT);
        auto holder = std::make_shared<velmora::native::display::Sprite>();
        holder->addChild(field);
        holder->addChild(std::make_shared<Shape>());
        return holder;
    };
    const auto pixelsOf = [](const BitmapData& bitmap) {
        return std::vector(bitmap.pixels().begin(), bitmap.pixels().end());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = std::make_shared<StepEngine>();
        velmora::native::text::TextEngine::use(c.inLayout ? engine : nullptr);
        const auto expected = std::make_shared<BitmapData>(120, 40, true, 0);
        if (!*c.raises) expected->draw(scene());

        const auto holder = scene();
        auto field = std::static_pointer_cast<TextField>(holder->getChildAt(0));
        const auto run = [&c, raw = field.get(), holder] {
            c.step(std::static_pointer_cast<TextField>(raw->shared_from_this()), holder);
        };
        if (c.inLayout) {
            *engine->step = run;
        } else {
            field->setFilters({std::make_shared<StepFilter>(run)});
        }
        field.reset();  // the sprite is the field's only owner
        std::string raised;
        const auto bitmap = std::make_shared<BitmapData>(120, 40, true, 0);
        try {
            bitmap->draw(holder);
        } catch (const velmora::native::Error& e) {
            raised = e.message();
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(pixelsOf(*bitmap), pixelsOf(*expected));
    }
}

// A filter drops the last owners of the bitmap being drawn into and of the
// drawn field: the drawing finishes on what it holds, and they go after it.
TEST_F(UserCodeDuringDrawing, AFilterMayDropTheBitmapAndTheSourceBeingDrawn) {
    auto bitmap = std::make_shared<BitmapData>(120, 40, true, 0);
    auto field = textField("Hello, world");
    std::shared_ptr<velmora::native::Object> source = field;
    bool ran = false;
    field->setFilters({std::make_shared<StepFilter>([&] {
        bitmap.reset();
        source.reset();
        ran = true;
    })});
    const std::weak_ptr<BitmapData> watchedBitmap = bitmap;
    const std::weak_ptr<TextField> watchedField = field;
    BitmapData* const raw = bitmap.get();
    field.reset();
    raw->draw(source);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(watchedBitmap.expired());
    EXPECT_TRUE(watchedField.expired());
}

}  // namespace
