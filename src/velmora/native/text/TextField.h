// A text display object: text in a default format, laid out and drawn by the
// current text engine (TextEngine), with word wrap, auto-size, a background
// and bitmap filters. Text set through `text` takes the default format as it
// is at that moment; text set through `htmlText` takes it as the base that
// the markup's tags change (see HtmlTextParser for the subset).
//
// Layout: lines begin 2 pixels inside the left edge and 2 pixels below the
// top; each line is aligned by its paragraph's format within the width less
// 2 pixels on each side; there is no vertical alignment. With word wrap,
// lines break at the width less 4 pixels. textWidth and textHeight are the
// logical size of the lines (spaces count; the height depends on the fonts
// and sizes, not on the letters). With embedFonts on, the text needs an
// embedded font, which this host never has: it lays out as empty, 0 x 0.
//
//   auto field = std::make_shared<native::text::TextField>();
//   native::text::TextFormat format("Verdana", 14, 0xFFFFFF);
//   format.setAlign(native::text::TextFormatAlign::CENTER);
//   field->setDefaultTextFormat(format);
//   field->setWordWrap(true);
//   field->setWidth(480);
//   field->setAutoSize(native::text::TextFieldAutoSize::CENTER);
//   field->setText("Context lost");   // field->height() == field->textHeight() + 4
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmora/native/display/DisplayObject.h"
#include "velmora/native/filters/BitmapFilter.h"
#include "velmora/native/text/StyledText.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/native/text/TextFormat.h"

namespace velmora::native::text {

class TextField : public display::DisplayObject {
public:
    // Used for attributes that no format sets.
    static constexpr const char* DEFAULT_FONT = "_serif";
    static constexpr double DEFAULT_SIZE = 12;

    // 100 x 100 pixels, empty, single line, no wrap, no auto-size, no
    // background, selectable, anti-alias type "normal".
    TextField();

    std::string qualifiedClassName() const override { return "native.text::TextField"; }
    // Also changes when another text engine is made current: the field's
    // pixels then change although the field did not.
    std::uint64_t revision() const override;

    // The plain text; after htmlText, the text without its markup, with a
    // line feed where a line or paragraph breaks.
    const std::string& text() const { return mText; }
    // Sets the text in the current default format.
    void setText(std::string text);
    // The markup last set, or, after plain text, that text with "&", "<" and
    // ">" written as entities.
    std::string htmlText() const;
    void setHtmlText(std::string html);

    // A copy with every attribute set; change it and set it back. A new
    // format's set attributes replace the field's and its unset ones leave
    // them. The text already in the field keeps its format.
    TextFormat defaultTextFormat() const { return mDefaultFormat; }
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
    // Whether htmlText set from now on breaks lines at <br> and paragraph
    // ends (line feeds in the text always break lines).
    bool multiline() const { return mMultiline; }
    void setMultiline(bool multiline);
    // One of the TextFieldAutoSize names; anything else is an ArgumentError.
    const std::string& autoSize() const { return mAutoSize; }
    void setAutoSize(const std::string& autoSize);

    bool background() const { return mBackground; }
    void setBackground(bool background);
    // RGB; the top byte is dropped.
    std::uint32_t backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(std::uint32_t color);

    // Kept, without effect here: a drawn field takes no input.
    bool selectable() const { return mSelectable; }
    void setSelectable(bool selectable) { mSelectable = selectable; }
    // "normal" or "advanced" (ArgumentError otherwise); kept, without effect:
    // glyphs are always drawn with grey anti-aliasing.
    const std::string& antiAliasType() const { return mAntiAliasType; }
    void setAntiAliasType(const std::string& type);
    bool embedFonts() const { return mEmbedFonts; }
    void setEmbedFonts(bool embedFonts);

    // Copies of the filters, applied in order to the drawn text. Setting
    // stores copies; a null entry is an ArgumentError that changes nothing.
    std::vector<std::shared_ptr<filters::BitmapFilter>> filters() const;
    void setFilters(const std::vector<std::shared_ptr<filters::BitmapFilter>>& filters);
    using FilterList = std::vector<std::shared_ptr<filters::BitmapFilter>>;
    // The stored filters, for the renderer, held: a filter that runs may set
    // the field's filters, and the list it runs from stays.
    std::shared_ptr<const FilterList> filterList() const { return mFilters; }

    // The size of the laid-out text, without the 2-pixel margins: from 0 to
    // MAX_SIZE - 4, so that an auto-sized field can hold it.
    double textWidth() const;
    double textHeight() const;

    // The laid-out text, for the renderer (laid out anew when stale), held:
    // its drawing may give the field new text, which the field lays out anew.
    std::shared_ptr<const TextLayout> textLayout() const;

private:
    void changed();
    void layOut() const;
    void fitSize();
    static double checkedSize(const char* what, double value);
    // A measure of the layout as the field reports it.
    static double reported(double extent);
    StyledText::Style baseStyle() const;

    std::string mText;
    std::optional<std::string> mHtml;
    // Shared with a layout in progress, which user code in the engine may
    // outlast by setting new text.
    std::shared_ptr<const StyledText> mStyled;
    TextFormat mDefaultFormat;
    double mWidth = 100;
    double mHeight = 100;
    bool mWordWrap = false;
    bool mMultiline = false;
    std::string mAutoSize;
    bool mBackground = false;
    std::uint32_t mBackgroundColor = 0xFFFFFF;
    bool mSelectable = true;
    std::string mAntiAliasType = "normal";
    bool mEmbedFonts = false;
    // Never null; replaced whole, never changed in place.
    std::shared_ptr<const FilterList> mFilters;

    // The layout and what it was made for.
    mutable std::shared_ptr<const TextLayout> mLayout;
    mutable bool mLayoutStale = true;
    mutable std::uint64_t mLayoutGeneration = 0;
    // Counts the changes that make the layout stale.
    std::uint64_t mChanges = 0;
};

}  // namespace velmora::native::text
