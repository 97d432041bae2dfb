// The statistics overlay: frames per second, the process's memory in
// megabytes and the draw calls of the last frame, in three lines of the mini
// font on a black box of 50 x 25. While on a stage it counts the frames and
// their time and rewrites its text once more than 0.5 s of frame time has
// passed, and once on every entry; between those updates a frame costs one
// addition and one count. The main class makes it (Velmora::showStatsAt) and
// hands it each frame's draw count; the count shown leaves out its own two
// draws.
//
//   auto stats = StatsDisplay::create();
//   stage->addChild(stats);                        // "FPS: 0.0" at once
//   stats->setDrawCount(support.drawCount());      // after each frame's render
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/display/Sprite.h"
#include "velmora/native/NullableString.h"

namespace velmora::display {
class Quad;
}
namespace velmora::events {
class EnterFrameEvent;
}
namespace velmora::text {
class TextField;
}

namespace velmora::core {

class StatsDisplay : public display::Sprite {
public:
    // Seconds of frame time between two updates of the text.
    static constexpr double UPDATE_INTERVAL = 0.5;

    // Needs a current instance: the text field finds the mini font in the
    // GPU layer's registry. Made here rather than by the constructor: adding the children bubbles
    // "added" through the display, which a shared_ptr must already own.
    static std::shared_ptr<StatsDisplay> create();

    std::string qualifiedClassName() const override { return "velmora.core::StatsDisplay"; }

    // Draws what was batched before it first, so that its own content takes
    // draws of its own, then renders as a sprite.
    void render(RenderSupport& support, double parentAlpha) override;

    // Recomputes the figures from the counters and rewrites the text.
    virtual void update();

    // The draw count that the next update shows (less 2 once time has passed).
    virtual std::int32_t drawCount() const { return mDrawCount; }
    virtual void setDrawCount(std::int32_t value) { mDrawCount = value; }
    // The figures of the last update; a new value lasts until the next one.
    virtual double fps() const { return mFps; }
    virtual void setFps(double value) { mFps = value; }
    virtual double memory() const { return mMemory; }
    virtual void setMemory(double value) { mMemory = value; }

protected:
    StatsDisplay();

private:
    void onAddedToStage();
    void onRemovedFromStage();
    void onEnterFrame(std::shared_ptr<events::EnterFrameEvent> event);

    std::shared_ptr<display::Quad> mBackground;
    std::shared_ptr<text::TextField> mTextField;
    std::int32_t mFrameCount = 0;
    double mTotalTime = 0;
    double mFps = 0;
    double mMemory = 0;
    std::int32_t mDrawCount = 0;
    // The text of each update, built in place and handed to the field
    // without a copy (the field's setter takes this type).
    native::NullableString mText = std::string();
};

}  // namespace velmora::core
