// The host's stage: the window's drawing area in pixels, the GPU layers that
// draw into it, and the root of the native display list (the overlay that lies
// above the layers). The window (or a test) reports size changes with resize()
// and delivers input by dispatching MouseEvent, TouchEvent, KeyboardEvent and
// "mouseLeave" events on the stage; a StageDriver dispatches "enterFrame".
//
//   auto stage = std::make_shared<native::display::Stage>(800, 600);
//   stage->setScaleMode(native::display::StageScaleMode::NO_SCALE);
//   stage->addEventListener("resize", native::Function::bind(self, &Main::onResize),
//                           false, 0, true);
//   stage->resize(1024, 768);   // "resize", target the stage
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/display/DisplayObjectContainer.h"

namespace velmora::native::display {

class Stage3D;

class Stage : public DisplayObjectContainer {
public:
    // A stage of the window's size in pixels (0 or more each), with the
    // host's defaults: colour white, scale mode "showAll", centred, and
    // STAGE3D_COUNT GPU layers without contexts (tests may ask for fewer,
    // down to none, to play a device without them).
    static constexpr std::size_t STAGE3D_COUNT = 4;
    Stage(std::int32_t stageWidth, std::int32_t stageHeight, double contentsScaleFactor = 1,
          std::size_t stage3DCount = STAGE3D_COUNT);

    std::string qualifiedClassName() const override { return "native.display::Stage"; }

    std::int32_t stageWidth() const { return mStageWidth; }
    std::int32_t stageHeight() const { return mStageHeight; }
    // The window's new size: dispatches "resize" when it differs from the old
    // one. A negative side is an ArgumentError.
    void resize(std::int32_t stageWidth, std::int32_t stageHeight);

    // The background colour, RGB (the top byte is dropped).
    std::uint32_t color() const { return mColor; }
    void setColor(std::uint32_t color) { mColor = color & 0xFFFFFF; }

    // One of the StageScaleMode names; anything else is an ArgumentError.
    const std::string& scaleMode() const { return mScaleMode; }
    void setScaleMode(const std::string& scaleMode);
    // One of the StageAlign names or "" (centred); anything else is an ArgumentError.
    const std::string& align() const { return mAlign; }
    void setAlign(const std::string& align);

    // Window pixels per point: 2 on a high-resolution display. Finite and
    // above 0, else an ArgumentError.
    double contentsScaleFactor() const { return mContentsScaleFactor; }
    void setContentsScaleFactor(double factor);

    // The GPU layers, bottom first; the same layers for the stage's lifetime.
    const std::vector<std::shared_ptr<Stage3D>>& stage3Ds() const { return mStage3Ds; }

private:
    std::int32_t mStageWidth = 0;
    std::int32_t mStageHeight = 0;
    std::uint32_t mColor = 0xFFFFFF;
    std::string mScaleMode;
    std::string mAlign;
    double mContentsScaleFactor = 1;
    std::vector<std::shared_ptr<Stage3D>> mStage3Ds;
};

}  // namespace velmora::native::display
