// A text display object as far as the native overlay needs it: text in a
// default format, a size that can fit the text (autoSize), word wrap and a
// background. The field measures its text with fixed metrics until real
// glyphs come with the text renderer: every character (a UTF-8 code point; a
// byte outside a valid sequence counts as one) advances half the font size,
// a line is 1.25 times the font size high, and the text sits 2 pixels inside
// each edge. Lines end at "\n", "\r\n" or "\r"; with word wrap they also break
// between words (at spaces), and a word too long for a line is cut.
//
//   auto field = std::make_shared<native::text::TextField>();
//   field->setDefaultTextFormat(native::text::TextFormat("Verdana", 14, 0xFFFFFF));
//   field->setWordWrap(true);
//   field->setWidth(480);
//   field->setAutoSize(native::text::TextFieldAutoSize::CENTER);
//   field->setText("Context lost");   // field->height() == 17.5 + 4
#pragma once

#include <string>

#include "native/display/DisplayObject.h"
#include "native/text/TextFormat.h"

namespace native::text {

class TextField : public display::DisplayObject {
public:
    // Used for attributes that no format sets.
    static constexpr const char* DEFAULT_FONT = "_serif";
    static constexpr double DEFAULT_SIZE = 12;

    // 100 x 100 pixels, empty, no wrap, no auto-size, no background.
    TextField();

    std::string qualifiedClassName() const override { return "native.text::TextField"; }

    const std::string& text() const { return mText; }
    // Sets the text in the current default format and lays it out.
    void setText(std::string text);

    // Every attribute is set. A new format's set attributes replace the
    // field's; its unset ones leave them. The text already in the field keeps
    // its format: the default applies to text set later.
    const TextFormat& defaultTextFormat() const { return mDefaultFormat; }
    void setDefaultTextFormat(const TextFormat& format);

    // The size in pixels, at most MAX_SIZE (the largest 32-bit integer, which
    // callers set for a side without limit); NaN, infinite, negative or larger
    // values are an ArgumentError. An auto-sized field sets its own height, and
    // its own width unless it wraps words.
    static constexpr double MAX_SIZE = 2147483647;
    double width() const { return mWidth; }
    void setWidth(double width);
    double height() const { return mHeight; }
    void setHeight(double height);

    bool wordWrap() const { return mWordWrap; }
    void setWordWrap(bool wordWrap);
    // One of the TextFieldAutoSize names; anything else is an ArgumentError.
    const std::string& autoSize() const { return mAutoSize; }
    void setAutoSize(const std::string& autoSize);

    bool background() const { return mBackground; }
    void setBackground(bool background) { mBackground = background; }
    // RGB; the top byte is dropped.
    std::uint32_t backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(std::uint32_t color) { mBackgroundColor = color & 0xFFFFFF; }

    // The size of the laid-out text, without the 2-pixel margins.
    double textWidth() const { return mTextWidth; }
    double textHeight() const { return mTextHeight; }

private:
    void layout();
    static double checkedSize(const char* what, double value);

    std::string mText;
    TextFormat mDefaultFormat;
    // The size of the text's format, taken from the default when it was set.
    double mTextSize = DEFAULT_SIZE;
    double mWidth = 100;
    double mHeight = 100;
    bool mWordWrap = false;
    std::string mAutoSize;
    bool mBackground = false;
    std::uint32_t mBackgroundColor = 0xFFFFFF;
    double mTextWidth = 0;
    double mTextHeight = 0;
};

}  // namespace native::text
