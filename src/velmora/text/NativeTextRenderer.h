// Renders a text field's text through the host's text engine into a bitmap:
// the field's native content, used when no bitmap font is registered under
// its font name. It lays the text out on the one host field that all text
// fields share (one per nesting depth: what it runs of user code may render
// other fields meanwhile), at a render scale shrunk until the bitmap fits the
// texture limit, fits the font size when the field auto-scales, and draws
// with the alignment and filter offsets. It reads the field's formatting and box (a
// friend of TextField) and changes nothing of the field.
//
//   NativeTextRenderer renderer(field);
//   Rect2D textBounds;
//   auto [bitmap, scale] = renderer.renderFitted(contentScale, Texture::maxSize(), textBounds);
//   // bitmap: the caller's; at most the limit per side; scale: the one it was drawn at
//   auto again = renderer.render(scale, textBounds);   // the same text at a given scale
#pragma once

#include <memory>
#include <string>

#include "velmora/text/TextField.h"

namespace velmora::native::display {
class BitmapData;
}
namespace velmora::native::text {
class TextField;
}

namespace velmora::text {

class NativeTextRenderer {
public:
    using Rect2D = TextField::Rect2D;
    using Point2D = TextField::Point2D;

    // A bitmap (its owner is the caller) and the scale it was drawn at.
    struct Rendering {
        std::shared_ptr<native::display::BitmapData> bitmap;
        double scale = 1;
    };

    explicit NativeTextRenderer(TextField& field) : mField(field) {}
    NativeTextRenderer(const NativeTextRenderer&) = delete;
    NativeTextRenderer& operator=(const NativeTextRenderer&) = delete;

    // Renders at the content scale (0, negative, infinite and NaN count as
    // 1), lowered while the bitmap would be wider or higher than `limit`, but
    // not below the scale where a box side of a pixel or more would become
    // less than one, where the limit would stand for more than the host's
    // largest side, nor, when the field auto-sizes, where its font would
    // fall below the smallest size the host draws; passes end once a pass
    // overflows no less than an earlier one, whose scale is then kept. What
    // is still too large is cropped to the limit, with one log line. Writes
    // the text's bounds, in field units, into resultTextBounds.
    Rendering renderFitted(double contentScale, double limit, Rect2D& resultTextBounds);
    // Renders at `scale` into a new bitmap (the caller owns it) and writes the
    // text's bounds, in field units, into resultTextBounds.
    std::shared_ptr<native::display::BitmapData> render(double scale, Rect2D& resultTextBounds);

private:
    // The host field set up for one rendering at a scale, measured but not
    // drawn: the bitmap would be width × height pixels (cut to whole ones).
    struct Layout : TextField::Box {
        double textWidth = 0;
        double textHeight = 0;
    };

    Layout layOut(double scale);
    // The lowest scale a shrink pass may take, at most `scale`.
    double scaleFloor(double scale, double limit) const;
    // The bitmap of the layout that layOut made last, each side cut to at
    // most limit pixels.
    std::shared_ptr<native::display::BitmapData> draw(const Layout& layout, double scale,
                                                      double limit, Rect2D& resultTextBounds);
    void setNativeText(native::text::TextField& textField) const;
    void autoScaleNativeTextField(native::text::TextField& textField);
    static Point2D calculateFilterOffset(native::text::TextField& textField,
                                         const std::string& hAlign, const std::string& vAlign);

    // The shared host field of this renderer's nesting depth, held while
    // the renderer lives; a renderer made meanwhile takes the next one.
    struct FieldLease {
        FieldLease();
        ~FieldLease();
        FieldLease(const FieldLease&) = delete;
        FieldLease& operator=(const FieldLease&) = delete;
        std::shared_ptr<native::text::TextField> field;
    };

    TextField& mField;
    FieldLease mNativeField;
};

}  // namespace velmora::text
