// A display object that shows a string in a fixed box. With a bitmap font
// registered under its font name, the glyphs are laid out into a quad batch
// child (composed); otherwise the host's text engine renders the text into a
// bitmap shown by an image child (native). Changes only mark the content
// stale: it is rebuilt once, at the next render, bounds query, textBounds
// read or flatten. The box is the field's bounds and hit area; auto-size lets
// it grow to the text, and an optional border of four one-unit lines
// outlines it.
//
//   auto field = std::make_shared<TextField>(120, 20, "Score: 0", BitmapFont::MINI,
//                                            BitmapFont::NATIVE_SIZE, 0xFFFFFF);
//   field->setHAlign("left");
//   stage->addChild(field);
//   field->setText("Score: 10");      // laid out again at the next render
//
// The font registry lives per GPU layer in the current instance's context
// data: the registry operations, the font name "mini" (which registers the
// built-in font when it is missing) and every redraw need a current Velmora
// instance (the null-reference error otherwise).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/native/NullableString.h"

namespace velmora::native::display {
class BitmapData;
}
namespace velmora::native::filters {
class BitmapFilter;
}
namespace velmora::native::text {
class TextField;
class TextFormat;
}  // namespace velmora::native::text
namespace velmora::display {
class Image;
class Quad;
class QuadBatch;
class Sprite;
}  // namespace velmora::display
namespace velmora::textures {
class ConcreteTexture;
}

namespace velmora::text {

class BitmapFont;

class TextField : public display::DisplayObjectContainer {
public:
    using Filters = std::vector<std::shared_ptr<native::filters::BitmapFilter>>;

    // The registry's key in the layer's shared data (the registry itself is
    // a typed field of core::ContextData).
    static constexpr const char* BITMAP_FONT_DATA_NAME = "velmora.display.TextField.BitmapFonts";

    // Alignment "center" both ways, kerning on, auto-size "none", no border;
    // a redraw is pending unless fontName is null.
    TextField(std::int32_t width, std::int32_t height, const native::NullableString& text,
              const native::NullableString& fontName = std::string("Verdana"), double fontSize = 12,
              std::uint32_t color = 0, bool bold = false);
    ~TextField() override;

    std::string qualifiedClassName() const override { return "velmora.text::TextField"; }

    // Stops listening for "flatten", disposes the content (and the image's
    // texture), then the children. Registered fonts are not touched.
    void dispose() override;
    // The box in targetSpace, whatever the glyphs cover (redraws first if pending).
    Rect2D boundsIn(display::DisplayObjectRef targetSpace) override;
    // The field itself where the box holds the point; children are never hit.
    DisplayObject* hitTestAt(Point2D localPoint, bool forTouch = false) override;
    void render(core::RenderSupport& support, double parentAlpha) override;
    // Resize the box (the field is not scaled) and always mark a redraw.
    void setWidth(double value) override;
    void setHeight(double value) override;

    // Rebuilds the content now if a rebuild is pending. Listeners that run
    // meanwhile (the contents' "added" and "removed", the formatText hook)
    // may change and redraw the field: the latest redraw's content stands,
    // and a change left without a redraw stays pending.
    virtual void redraw();
    // A copy of the text's bounds inside the box.
    virtual std::shared_ptr<native::geom::Rectangle> textBounds();

    // Setters mark a redraw only when the value changes (a NaN always does).
    virtual const std::string& text() const { return *mText; }
    // Null is the empty string.
    virtual void setText(const native::NullableString& value);
    virtual const native::NullableString& fontName() const { return mFontName; }
    // Exactly "mini" first registers the built-in font when none is
    // registered under that name. A null name finds no bitmap font and
    // renders natively in the host's default family.
    virtual void setFontName(const native::NullableString& value);
    virtual double fontSize() const { return mFontSize; }
    virtual void setFontSize(double value);
    virtual std::uint32_t color() const { return mColor; }
    virtual void setColor(std::uint32_t value);
    virtual const std::string& hAlign() const { return mHAlign; }
    // ArgumentError "Invalid horizontal align: " and the value for anything
    // but the HAlign names; the field is unchanged then.
    virtual void setHAlign(const native::NullableString& value);
    virtual const std::string& vAlign() const { return mVAlign; }
    // ArgumentError "Invalid vertical align: " likewise.
    virtual void setVAlign(const native::NullableString& value);
    virtual bool border() const { return mBorder != nullptr; }
    // Adds or removes (and disposes) the four lines; no redraw. A border is
    // whole before it joins the field, so its one "added" is the only point
    // where listeners run.
    virtual void setBorder(bool value);
    virtual bool bold() const { return mBold; }
    virtual void setBold(bool value);
    virtual bool italic() const { return mItalic; }
    virtual void setItalic(bool value);
    virtual bool underline() const { return mUnderline; }
    virtual void setUnderline(bool value);
    virtual bool kerning() const { return mKerning; }
    virtual void setKerning(bool value);
    virtual bool autoScale() const { return mAutoScale; }
    virtual void setAutoScale(bool value);
    // One of the TextFieldAutoSize names; any other text acts as "none" for
    // the box but still has the composed text's bounds computed.
    virtual const std::string& autoSize() const { return mAutoSize; }
    virtual void setAutoSize(const std::string& value);
    virtual bool batchable() const { return mBatchable; }
    // Passed on to the glyph batch; no redraw.
    virtual void setBatchable(bool value);
    // The host filters of native rendering (a copy of what was set), or none.
    virtual const std::optional<Filters>& nativeFilters() const { return mNativeFilters; }
    // Stores a copy of the list; always marks a redraw.
    virtual void setNativeFilters(const std::optional<Filters>& value);
    virtual bool isHtmlText() const { return mIsHtmlText; }
    virtual void setIsHtmlText(bool value);
    virtual double leading() const { return mLeading; }
    virtual void setLeading(double value);

    // Whether a rebuild is pending.
    bool requiresRedraw() const { return mRequiresRedraw; }

    // --- Font registry (per GPU layer of the current instance) -------------------------------
    // Stores the font under the lower-cased name (its own name when null),
    // replacing any font there without disposing it; answers the name as
    // given. The null-reference error for a null font.
    static std::string registerBitmapFont(const std::shared_ptr<BitmapFont>& bitmapFont,
                                          const native::NullableString& name = std::nullopt);
    // Removes the entry, disposing its font first when dispose is set.
    static void unregisterBitmapFont(const native::NullableString& name, bool dispose = true);
    // The font under the lower-cased name; null when none (or for a null name).
    static std::shared_ptr<BitmapFont> getBitmapFont(const native::NullableString& name);

    // The texture format of natively rendered text: "bgraPacked4444" where
    // the host has the packed format, else "bgra".
    static const std::string& defaultTextureFormat();
    static void setDefaultTextureFormat(const std::string& value);

protected:
    // Called on the host's field with the format after the text is set and
    // before auto-scaling and measuring; nothing here.
    virtual void formatText(native::text::TextField& textField, native::text::TextFormat& format);
    void appendKeptParts(std::vector<DisplayObject*>& parts) const override;

private:
    friend class NativeTextRenderer;  // renders the text natively from the fields below

    // The box that both kinds of layout fill, at a scale, with its alignments.
    struct Box {
        double width = 0;
        double height = 0;
        const std::string* hAlign = nullptr;
        const std::string* vAlign = nullptr;
    };

    void onFlatten();
    void markRedraw() { mRequiresRedraw = true; }
    // Whether a redraw that listeners started took over from this pass of
    // redraw; the builders then stop at once and answer false.
    bool superseded(std::uint64_t pass) const { return pass != mRedrawPass; }
    bool createComposedContents(BitmapFont& font, std::uint64_t pass);
    bool createRenderedContents(std::uint64_t pass);
    // Renders at scale into a new bitmap (the caller owns it) and writes the
    // text's bounds, in field units, into resultTextBounds.
    std::shared_ptr<native::display::BitmapData> renderText(double scale, Rect2D& resultTextBounds);
    // A side that auto-size grows is unbounded and aligned left or top.
    Box layoutBox(double scale) const;
    void restoreTexture(textures::ConcreteTexture& root, double scale);
    void updateBorder();
    void disposeImage();
    template <class Part, class Regain>
    void removePart(std::shared_ptr<Part>& slot, Regain regain);
    bool isHorizontalAutoSize() const;
    bool isVerticalAutoSize() const;

    double mFontSize;
    std::uint32_t mColor;
    // Always holds a value; kept optional so that layout takes it without a copy.
    native::NullableString mText;
    native::NullableString mFontName;
    std::string mHAlign = "center";
    std::string mVAlign = "center";
    bool mBold;
    bool mItalic = false;
    bool mUnderline = false;
    bool mAutoScale = false;
    std::string mAutoSize = "none";
    bool mKerning = true;
    double mLeading = 0;
    std::optional<Filters> mNativeFilters;
    bool mRequiresRedraw = false;
    // Counts the passes of redraw, so that one nested in a listener is seen.
    std::uint64_t mRedrawPass = 0;
    bool mIsHtmlText = false;
    std::optional<Rect2D> mTextBounds;
    bool mBatchable = false;
    Rect2D mHitArea;
    // The parts the field made, held by it: the border sprite and the
    // content are ordinary children that user code may reach and change.
    std::shared_ptr<display::Sprite> mBorder;
    // Top, right, bottom, left; set exactly while mBorder is.
    std::array<std::shared_ptr<display::Quad>, 4> mBorderLines;
    std::shared_ptr<display::Image> mImage;
    std::shared_ptr<display::QuadBatch> mQuadBatch;
};

}  // namespace velmora::text
