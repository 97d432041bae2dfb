/*
 * Keeps the stage's size, scale mode, alignment and scale factor, and creates its GPU layers. The
 * setters check a value before they store it, so a refused one leaves the old value in place. Of
 * the changes made here only a new size is announced with an event.
 */
#include "velmora/native/display/Stage.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Number.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display/StageAlign.h"
#include "velmora/native/display/StageScaleMode.h"
#include "velmora/native/events/Event.h"

namespace velmora::native::display {

namespace {

constexpr int BAD_VALUE_ID = 2008;

// Zero passes, so a stage may have an empty drawing area.
void checkSize(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        throw ArgumentError("Invalid stage size " + std::to_string(width) + " x " +
                            std::to_string(height) + ": a side cannot be negative");
    }
}

// Compares the text exactly, case included: for the alignment "TL" passes and "tl" is refused. The
// error names the parameter and the value it got.
void checkOneOf(const std::string& parameter, const std::string& value,
                std::initializer_list<const char*> accepted) {
    for (const char* name : accepted) {
        if (value == name) return;
    }
    throw ArgumentError("Error #2008: Parameter " + parameter +
                            " must be one of the accepted values (got \"" + value + "\").",
                        BAD_VALUE_ID);
}

}  // namespace

// The size and factor are checked before any layer is made. The size is stored directly, not
// through resize(), so construction dispatches no event.
Stage::Stage(std::int32_t stageWidth, std::int32_t stageHeight, double contentsScaleFactor,
             std::size_t stage3DCount)
    : mScaleMode(StageScaleMode::SHOW_ALL) {
    checkSize(stageWidth, stageHeight);
    setContentsScaleFactor(contentsScaleFactor);
    mStageWidth = stageWidth;
    mStageHeight = stageHeight;
    // The count is capped, not refused: 6 gives 4 layers and 0 gives none. Each layer needs a
    // shared_ptr owner because Stage3D calls shared_from_this() to answer requests.
    for (std::size_t i = 0; i < std::min(stage3DCount, STAGE3D_COUNT); ++i) {
        mStage3Ds.push_back(std::make_shared<Stage3D>());
    }
}

void Stage::resize(std::int32_t stageWidth, std::int32_t stageHeight) {
    checkSize(stageWidth, stageHeight);
    if (stageWidth == mStageWidth && stageHeight == mStageHeight) return;
    mStageWidth = stageWidth;
    mStageHeight = stageHeight;
    // Both sides are stored by now, so a listener reads the new size, and a nested resize() to
    // that same size returns without another event.
    dispatchEvent(std::make_shared<events::Event>(events::Event::RESIZE));
}

void Stage::setScaleMode(const std::string& scaleMode) {
    checkOneOf("scaleMode", scaleMode,
               {StageScaleMode::EXACT_FIT, StageScaleMode::NO_BORDER, StageScaleMode::NO_SCALE,
                StageScaleMode::SHOW_ALL});
    mScaleMode = scaleMode;
}

void Stage::setAlign(const std::string& align) {
    checkOneOf("align", align,
               {"", StageAlign::TOP, StageAlign::BOTTOM, StageAlign::LEFT, StageAlign::RIGHT,
                StageAlign::TOP_LEFT, StageAlign::TOP_RIGHT, StageAlign::BOTTOM_LEFT,
                StageAlign::BOTTOM_RIGHT});
    mAlign = align;
}

void Stage::setContentsScaleFactor(double factor) {
    // NaN would slip through the comparison with 0, since comparing it is false; isfinite() stops
    // it, and infinity too.
    if (!std::isfinite(factor) || factor <= 0) {
        throw ArgumentError("Invalid contentsScaleFactor " + numberToString(factor) +
                            ": it must be finite and above 0");
    }
    mContentsScaleFactor = factor;
}

}  // namespace velmora::native::display
