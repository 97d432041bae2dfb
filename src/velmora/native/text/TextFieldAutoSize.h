// How a TextField fits its size to its text: "none" keeps the size; the others
// fit it, keeping the left edge, the centre or the right edge in place when
// the field does not wrap words.
//
//   field->setAutoSize(native::text::TextFieldAutoSize::CENTER);
#pragma once

namespace velmora::native::text {

class TextFieldAutoSize {
public:
    TextFieldAutoSize() = delete;
    static constexpr const char* NONE = "none";
    static constexpr const char* LEFT = "left";
    static constexpr const char* CENTER = "center";
    static constexpr const char* RIGHT = "right";
};

}  // namespace velmora::native::text
