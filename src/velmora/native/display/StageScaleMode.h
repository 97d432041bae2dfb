// How the host scales the stage's content to its window.
//
//   stage->setScaleMode(native::display::StageScaleMode::NO_SCALE);
#pragma once

namespace velmora::native::display {

class StageScaleMode {
public:
    StageScaleMode() = delete;
    static constexpr const char* EXACT_FIT = "exactFit";
    static constexpr const char* NO_BORDER = "noBorder";
    static constexpr const char* NO_SCALE = "noScale";
    static constexpr const char* SHOW_ALL = "showAll";
};

}  // namespace velmora::native::display
