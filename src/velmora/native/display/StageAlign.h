// Where the host aligns the stage's content in its window; the empty string
// centres it.
//
//   stage->setAlign(native::display::StageAlign::TOP_LEFT);
#pragma once

namespace velmora::native::display {

class StageAlign {
public:
    StageAlign() = delete;
    static constexpr const char* TOP = "T";
    static constexpr const char* BOTTOM = "B";
    static constexpr const char* LEFT = "L";
    static constexpr const char* RIGHT = "R";
    static constexpr const char* TOP_LEFT = "TL";
    static constexpr const char* TOP_RIGHT = "TR";
    static constexpr const char* BOTTOM_LEFT = "BL";
    static constexpr const char* BOTTOM_RIGHT = "BR";
};

}  // namespace velmora::native::display
