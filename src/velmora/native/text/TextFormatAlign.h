// Horizontal alignment of text in a TextFormat.
//
//   format.setAlign(native::text::TextFormatAlign::CENTER);
#pragma once

namespace velmora::native::text {

class TextFormatAlign {
public:
    TextFormatAlign() = delete;
    static constexpr const char* LEFT = "left";
    static constexpr const char* CENTER = "center";
    static constexpr const char* RIGHT = "right";
    static constexpr const char* JUSTIFY = "justify";
};

}  // namespace velmora::native::text
