// What the application's frame must show, worked out from the decoded
// picture alone: the stage colour everywhere, the picture's top-left
// 150 x 80 at (150, 150) and the whole picture at (300, 150), pixel for
// pixel. FrameDifference compares a frame against it exactly.
//
//   auto picture = app_test::decodedPicture();
//   auto expected = app_test::expectedFrame(*picture);
//   auto diff = app_test::compareFrame(expected, [&](int x, int y) { return rgbAt(x, y); });
//   EXPECT_EQ(diff.count, 0) << diff;
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "app/pictureBytes.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/ImageDecoder.h"

namespace app_test {

constexpr int STAGE_WIDTH = 800, STAGE_HEIGHT = 600;
// The native stage's default colour, which the framework's stage takes on.
constexpr std::uint32_t STAGE_COLOR = 0xFFFFFF;
constexpr int MASKED_X = 150, MASKED_Y = 150, MASK_WIDTH = 150, MASK_HEIGHT = 80;
constexpr int PLAIN_X = 300, PLAIN_Y = 150;

inline std::shared_ptr<velmora::native::display::BitmapData> decodedPicture() {
    return velmora::native::display::ImageDecoder::decode(app::pictureBytes());
}

// 0xRRGGBB per pixel, rows from the top.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

inline Frame expectedFrame(const velmora::native::display::BitmapData& picture) {
    Frame frame{STAGE_WIDTH, STAGE_HEIGHT,
                std::vector<std::uint32_t>(std::size_t(STAGE_WIDTH) * STAGE_HEIGHT, STAGE_COLOR)};
    const auto copy = [&](int toX, int toY, int width, int height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame.rgb[std::size_t(toY + y) * STAGE_WIDTH + toX + x] =
                    picture.getPixel32(x, y) & 0xFFFFFF;
    };
    copy(MASKED_X, MASKED_Y, MASK_WIDTH, MASK_HEIGHT);
    copy(PLAIN_X, PLAIN_Y, picture.width(), picture.height());
    return frame;
}

struct FrameDifference {
    int count = 0;
    int x = -1, y = -1;
    std::uint32_t expected = 0, actual = 0;
};

inline std::ostream& operator<<(std::ostream& out, const FrameDifference& d) {
    out << d.count << " pixels differ";
    if (d.count > 0)
        out << ", the first at (" << d.x << ", " << d.y << "): expected 0x" << std::hex
            << d.expected << ", got 0x" << d.actual << std::dec;
    return out;
}

// rgbAt(x, y) answers the frame's pixel as 0xRRGGBB.
template <class RgbAt>
FrameDifference compareFrame(const Frame& expected, RgbAt rgbAt) {
    FrameDifference d;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::uint32_t actual = rgbAt(x, y);
            if (actual == expected.at(x, y)) continue;
            if (d.count++ == 0) d = {1, x, y, expected.at(x, y), actual};
        }
    }
    return d;
}

}  // namespace app_test
