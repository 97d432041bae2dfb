// Velmora: the placement of the statistics display.
#include "velmora/core/Velmora.h"

#include "velmora/core/StatsDisplay.h"
#include "velmora/core/StatsRequest.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/native/Function.h"
#include "velmora/native/Number.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/VAlign.h"

namespace velmora::core {

// The statistics display is created on first demand, added to the stage and then kept, so that
// hiding only detaches it and showing attaches it again. Without a context the request is put off
// to the events that initialize dispatches. Whether it shows is read from its parent, not from a
// flag.
void Velmora::showStatsAt(std::string_view hAlign, std::string_view vAlign, double scale) {
    if (!mContext) {
        auto request = std::make_shared<StatsRequest>(
            std::static_pointer_cast<Velmora>(shared_from_this()), hAlign, vAlign, scale);
        addEventListener(events::Event::ROOT_CREATED,
                         native::Function::bind(request, &StatsRequest::run));
        // CONTEXT3D_CREATE comes before the root is made, and ROOT_CREATED comes only if there is
        // a root class, so the request listens for both.
        addEventListener(events::Event::CONTEXT3D_CREATE,
                         native::Function::bind(std::move(request), &StatsRequest::runWithoutRoot));
        return;
    }
    if (!mStatsDisplay) {
        mStatsDisplay = StatsDisplay::create();
        mStatsDisplay->setTouchable(false);
        mStage->addChild(mStatsDisplay);
    }
    const double stageWidth = mStage->stageWidth();
    const double stageHeight = mStage->stageHeight();
    // Scaled before the size is read, else the placement below would use the old size.
    mStatsDisplay->setScaleY(scale);
    mStatsDisplay->setScaleX(scale);
    // The display's size in its parent's space, scaled.
    const double width = mStatsDisplay->width();
    const double height = mStatsDisplay->height();
    // Any value other than left or right centres, cut to a whole number: a stage of 320 and a
    // display of 55 give 132.5, so 132.
    mStatsDisplay->setX(hAlign == utils::HAlign::LEFT ? 0
                        : hAlign == utils::HAlign::RIGHT
                            ? stageWidth - width
                            : native::toInt32((stageWidth - width) / 2));
    mStatsDisplay->setY(vAlign == utils::VAlign::TOP ? 0
                        : vAlign == utils::VAlign::BOTTOM
                            ? stageHeight - height
                            : native::toInt32((stageHeight - height) / 2));
}

bool Velmora::showStats() const {
    return mStatsDisplay && mStatsDisplay->parent();
}

void Velmora::setShowStats(bool value) {
    if (value == showStats()) return;
    if (!value) {
        // The display exists here, since showStats() was true. It is not disposed, so it can be
        // added again.
        mStatsDisplay->removeFromParent(false);
    } else if (mStatsDisplay) {
        // Position and scale stay as showStatsAt last set them.
        mStage->addChild(mStatsDisplay);
    } else {
        showStatsAt();
    }
}

}  // namespace velmora::core
