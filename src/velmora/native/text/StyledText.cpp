/*
 * Looks up the style and alignment of a text, returning references to static defaults where it has
 * none.
 */
#include "velmora/native/text/StyledText.h"

namespace velmora::native::text {

const StyledText::Style& StyledText::firstStyle() const {
    static const Style none;
    return runs.empty() ? none : runs.front().style;
}

const std::string& StyledText::alignAt(std::size_t byte) const {
    static const std::string left = "left";
    const std::string* align = &left;
    for (const Paragraph& paragraph : paragraphs) {
        // Needs paragraphs sorted by start: with starts 0 and 6, byte 5 stops here with the first
        // one's alignment.
        if (paragraph.start > byte) break;
        align = &paragraph.align;
    }
    return *align;
}

}  // namespace velmora::native::text
