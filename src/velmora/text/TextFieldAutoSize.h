// How a text field's box follows its text: "none" keeps the box; the others
// let it grow to the text horizontally, vertically or both.
//
//   field->setAutoSize(velmora::text::TextFieldAutoSize::HORIZONTAL);
#pragma once

namespace velmora::text {

class TextFieldAutoSize final {
public:
    TextFieldAutoSize() = delete;
    static constexpr const char* NONE = "none";
    static constexpr const char* HORIZONTAL = "horizontal";
    static constexpr const char* VERTICAL = "vertical";
    static constexpr const char* BOTH_DIRECTIONS = "bothDirections";
};

}  // namespace velmora::text
