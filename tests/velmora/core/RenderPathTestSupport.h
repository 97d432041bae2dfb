// A headless instance of a chosen size for the render path's tests: frames
// drawn through a render support of the test's own (so that its draw count
// can be read) or through the instance, and the back buffer read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"

namespace coretest {

class RenderPath : public HeadlessStage {
protected:
    // An instance on a native stage of width × height, its context arrived.
    void start(int width, int height, const char* profile = "baseline") {
        nativeStage = std::make_shared<velmora::native::display::Stage>(width, height);
        velmora = make(profile);
        settle();
        ASSERT_TRUE(velmora->contextValid());
        mWidth = width;
        mHeight = height;
    }

    // One pass over object (drawn as a child of the stage would be, without
    // its own transformation) on a background of rgb; the support's draw
    // count. The context's own count of draw calls goes to contextDraws.
    std::int32_t draw(velmora::display::DisplayObject& object, std::uint32_t rgb = 0x000000) {
        const std::uint64_t before = velmora->context()->counters().drawCalls;
        velmora::core::RenderSupport support;
        support.setRenderTarget(nullptr);
        support.setProjectionMatrix(0, 0, mWidth, mHeight);
        velmora::core::RenderSupport::clear(rgb, 1.0);
        object.render(support, 1.0);
        support.finishQuadBatch();
        const std::int32_t draws = support.drawCount();
        support.dispose();
        contextDraws = velmora->context()->counters().drawCalls - before;
        return draws;
    }

    // The back buffer as drawn (opaque: colours as they are), 0xRRGGBB.
    std::shared_ptr<velmora::native::display::BitmapData> readBack() {
        auto bitmap =
            std::make_shared<velmora::native::display::BitmapData>(mWidth, mHeight, false, 0);
        velmora->context()->drawToBitmapData(bitmap);
        return bitmap;
    }
    static std::uint32_t rgb(const velmora::native::display::BitmapData& bitmap, int x, int y) {
        return bitmap.getPixel32(x, y) & 0xFFFFFF;
    }

    std::shared_ptr<velmora::core::Velmora> velmora;
    std::uint64_t contextDraws = 0;
    int mWidth = 0;
    int mHeight = 0;
};

// Channels within one step of 255 of each other.
inline ::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > 1 || e - a > 1) {
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not 0x" << expected << " (±1 per channel)";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace coretest
