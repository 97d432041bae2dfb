// A bitmap font: one texture holding every glyph plus a description (XML)
// of where each glyph lies and how far the pen moves after it. Lays text out
// in a box and feeds the glyphs to a quad batch or into a sprite.
//
//   auto mini = std::make_shared<BitmapFont>();             // the built-in mini font
//   auto font = std::make_shared<BitmapFont>(atlas, native::xml::XML::parse(text));
//   font->fillQuadBatch(batch, 200, 40, "Hello", BitmapFont::NATIVE_SIZE);
//   font->dispose();                                        // disposes atlas
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "velmora/native/Object.h"
#include "velmora/native/Value.h"
#include "velmora/text/CharLocation.h"

namespace velmora::native::xml {
class XML;
}
namespace velmora::textures {
class Texture;
}
namespace velmora::display {
class Image;
class QuadBatch;
class Sprite;
}  // namespace velmora::display

namespace velmora::text {

class BitmapChar;

class BitmapFont : public native::Object {
public:
    static constexpr std::int32_t NATIVE_SIZE = -1;
    static constexpr const char* MINI = "mini";
    static constexpr std::int32_t CHAR_SPACE = 32;
    static constexpr std::int32_t CHAR_TAB = 9;
    static constexpr std::int32_t CHAR_NEWLINE = 10;
    static constexpr std::int32_t CHAR_CARRIAGE_RETURN = 13;

    // Neither argument: the mini font. A texture without a description raises
    // ArgumentError "fontXml cannot be null!"; a description without a
    // texture the image's "Texture cannot be null". The font owns texture.
    explicit BitmapFont(std::shared_ptr<textures::Texture> texture = nullptr,
                        std::shared_ptr<native::xml::XML> fontXml = nullptr);
    ~BitmapFont() override;
    std::string qualifiedClassName() const override { return "velmora.text::BitmapFont"; }

    // Disposes the font texture; the glyphs share it, so the font is not
    // drawn again afterwards (fillQuadBatch and createSprite refuse).
    virtual void dispose();
    // Null when the font has no glyph for the code.
    virtual std::shared_ptr<BitmapChar> getChar(std::int32_t charID) const;
    virtual void addChar(std::int32_t charID, std::shared_ptr<BitmapChar> bitmapChar);
    // Appends every glyph code (in no particular order) to result, or to a new vector.
    virtual std::shared_ptr<std::vector<std::int32_t>> getCharIDs(
        std::shared_ptr<std::vector<std::int32_t>> result = nullptr) const;
    // Whether every character but space, tab, LF and CR has a glyph; true for null.
    virtual bool hasChars(const native::NullableString& text) const;

    // One image per visible glyph, at the images' default smoothing.
    virtual std::shared_ptr<display::Sprite> createSprite(
        double width, double height, const native::NullableString& text, double fontSize = -1,
        std::uint32_t color = 0xFFFFFF, const std::string& hAlign = "center",
        const std::string& vAlign = "center", bool autoScale = true, bool kerning = true);
    // Appends one quad per visible glyph to quadBatch (not cleared first).
    virtual void fillQuadBatch(display::QuadBatch& quadBatch, double width, double height,
                               const native::NullableString& text, double fontSize = -1,
                               std::uint32_t color = 0xFFFFFF, const std::string& hAlign = "center",
                               const std::string& vAlign = "center", bool autoScale = true,
                               bool kerning = true, double leading = 0);

    virtual const std::string& name() const { return mName; }
    virtual double size() const { return mSize; }
    virtual double lineHeight() const { return mLineHeight; }
    virtual void setLineHeight(double value) { mLineHeight = value; }
    virtual const std::string& smoothing() const;
    virtual void setSmoothing(const std::string& value);
    virtual double baseline() const { return mBaseline; }
    virtual void setBaseline(double value) { mBaseline = value; }
    virtual double offsetX() const { return mOffsetX; }
    virtual void setOffsetX(double value) { mOffsetX = value; }
    virtual double offsetY() const { return mOffsetY; }
    virtual void setOffsetY(double value) { mOffsetY = value; }
    virtual const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }

    // Layout attempts made so far by every font (a size tried by auto-scale
    // is one); bounds the cost of a layout.
    static std::uint64_t layoutAttempts();

private:
    void parseFontXml(const native::xml::XML& fontXml);
    // The placed glyphs, on loan from the pools until the caller takes back
    // what it lent since its mark.
    CharLocationVector* arrangeChars(double width, double height,
                                     const native::NullableString& text, double fontSize,
                                     const std::string& hAlign, const std::string& vAlign,
                                     bool autoScale, bool kerning, double leading);
    // One attempt at fontSize; whether all of the text was laid out.
    bool arrangeAttempt(double width, double height, double fontSize, bool autoScale, bool kerning,
                        double leading, const std::vector<std::int32_t>& codes,
                        std::vector<CharLocationVector*>& lines, double& currentY);
    void refuseDisposedTexture() const;

    std::shared_ptr<textures::Texture> mTexture;
    std::unordered_map<std::int32_t, std::shared_ptr<BitmapChar>> mChars;
    std::string mName;
    double mSize;
    double mLineHeight;
    double mBaseline;
    double mOffsetX = 0;
    double mOffsetY = 0;
    std::shared_ptr<display::Image> mHelperImage;
};

}  // namespace velmora::text
