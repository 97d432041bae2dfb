// Text ready for a text engine: valid UTF-8 with its character styles
// (runs) and its paragraphs' alignments. A TextField builds it from its text
// or its htmlText and its default format.
//
//   native::text::StyledText styled;
//   styled.text = "Hello";
//   styled.runs.push_back({0, {"Verdana", 14, 0xFFFFFF}});
//   styled.paragraphs.push_back({0, "center"});
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::native::text {

struct StyledText {
    struct Style {
        std::string font;
        double size = 12;         // pixels
        std::uint32_t color = 0;  // RGB
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool kerning = false;
        bool operator==(const Style&) const = default;
    };
    // A style from the byte `start` up to the next run's start.
    struct Run {
        std::size_t start = 0;
        Style style;
    };
    // A paragraph from the byte `start` up to the next one's; align is
    // "left", "center", "right" or "justify" (laid out as "left").
    struct Paragraph {
        std::size_t start = 0;
        std::string align = "left";
    };

    std::string text;
    std::vector<Run> runs;  // the first starts at 0 when there is text
    std::vector<Paragraph> paragraphs;
    double leading = 0;  // extra pixels between lines

    // The style at byte 0 (a default style when there are no runs).
    const Style& firstStyle() const;
    // The alignment of the paragraph holding the byte.
    const std::string& alignAt(std::size_t byte) const;
};

}  // namespace velmora::native::text
