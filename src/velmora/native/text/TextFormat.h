// Character and paragraph attributes of text. Each attribute may be unset
// (std::nullopt): a field's default format falls back to the host's default
// for it (see TextField).
//
//   native::text::TextFormat format("Verdana", 14, 0xFFFFFF);
//   format.setAlign(native::text::TextFormatAlign::CENTER);
//   field->setDefaultTextFormat(format);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "velmora/native/NullableString.h"

namespace velmora::native::text {

class TextFormat {
public:
    explicit TextFormat(NullableString font = std::nullopt,
                        std::optional<double> size = std::nullopt,
                        std::optional<std::uint32_t> color = std::nullopt,
                        std::optional<bool> bold = std::nullopt,
                        std::optional<bool> italic = std::nullopt,
                        std::optional<bool> underline = std::nullopt,
                        NullableString url = std::nullopt, NullableString target = std::nullopt,
                        NullableString align = std::nullopt);

    const NullableString& font() const { return mFont; }
    void setFont(NullableString font) { mFont = std::move(font); }
    // The font size in pixels.
    std::optional<double> size() const { return mSize; }
    void setSize(std::optional<double> size) { mSize = size; }
    // RGB; the top byte is dropped.
    std::optional<std::uint32_t> color() const { return mColor; }
    void setColor(std::optional<std::uint32_t> color);
    std::optional<bool> bold() const { return mBold; }
    void setBold(std::optional<bool> bold) { mBold = bold; }
    std::optional<bool> italic() const { return mItalic; }
    void setItalic(std::optional<bool> italic) { mItalic = italic; }
    std::optional<bool> underline() const { return mUnderline; }
    void setUnderline(std::optional<bool> underline) { mUnderline = underline; }
    const NullableString& url() const { return mUrl; }
    void setUrl(NullableString url) { mUrl = std::move(url); }
    const NullableString& target() const { return mTarget; }
    void setTarget(NullableString target) { mTarget = std::move(target); }
    // One of the TextFormatAlign names; anything else is an ArgumentError.
    const NullableString& align() const { return mAlign; }
    void setAlign(NullableString align);
    // Whether pairs of letters move by the font's kerning.
    std::optional<bool> kerning() const { return mKerning; }
    void setKerning(std::optional<bool> kerning) { mKerning = kerning; }
    // Extra pixels between lines (may be negative).
    std::optional<double> leading() const { return mLeading; }
    void setLeading(std::optional<double> leading) { mLeading = leading; }

    // The attributes that `other` sets replace this format's.
    void mergeFrom(const TextFormat& other);

private:
    NullableString mFont;
    std::optional<double> mSize;
    std::optional<std::uint32_t> mColor;
    std::optional<bool> mBold;
    std::optional<bool> mItalic;
    std::optional<bool> mUnderline;
    NullableString mUrl;
    NullableString mTarget;
    NullableString mAlign;
    std::optional<bool> mKerning;
    std::optional<double> mLeading;
};

}  // namespace velmora::native::text
