/*
 * Stores text attributes that may each be unset, and lets one format overlay another. Colour and
 * alignment pass through their setters, from the constructor as well, so that a stored colour has
 * no top byte and a stored alignment is an accepted name or unset.
 */
#include "velmora/native/text/TextFormat.h"

#include "velmora/native/ArgumentError.h"
#include "velmora/native/text/TextFormatAlign.h"

namespace velmora::native::text {

TextFormat::TextFormat(NullableString font, std::optional<double> size,
                       std::optional<std::uint32_t> color, std::optional<bool> bold,
                       std::optional<bool> italic, std::optional<bool> underline,
                       NullableString url, NullableString target, NullableString align)
    : mFont(std::move(font)),
      mSize(size),
      mBold(bold),
      mItalic(italic),
      mUnderline(underline),
      mUrl(std::move(url)),
      mTarget(std::move(target)) {
    setColor(color);
    // Throws for an unknown name, so no format is constructed with one. Kerning and leading start
    // unset.
    setAlign(std::move(align));
}

// Tests whether an attribute is set, not its value: a bold of false replaces true, while an unset
// bold leaves it. Merging therefore cannot unset anything.
void TextFormat::mergeFrom(const TextFormat& other) {
    if (other.mFont) mFont = other.mFont;
    if (other.mSize) mSize = other.mSize;
    if (other.mColor) mColor = other.mColor;
    if (other.mBold) mBold = other.mBold;
    if (other.mItalic) mItalic = other.mItalic;
    if (other.mUnderline) mUnderline = other.mUnderline;
    if (other.mUrl) mUrl = other.mUrl;
    if (other.mTarget) mTarget = other.mTarget;
    if (other.mAlign) mAlign = other.mAlign;
    if (other.mKerning) mKerning = other.mKerning;
    if (other.mLeading) mLeading = other.mLeading;
}

void TextFormat::setColor(std::optional<std::uint32_t> color) {
    // 0xFF112233 is stored as 0x112233; unset stays unset and does not become black.
    mColor = color ? std::optional<std::uint32_t>(*color & 0xFFFFFF) : std::nullopt;
}

void TextFormat::setAlign(NullableString align) {
    // Unset passes the check. A rejected name throws before the assignment, so the old alignment
    // stays.
    if (align && *align != TextFormatAlign::LEFT && *align != TextFormatAlign::CENTER &&
        *align != TextFormatAlign::RIGHT && *align != TextFormatAlign::JUSTIFY) {
        throw ArgumentError(
            "Error #2008: Parameter align must be one of the accepted values (got \"" + *align +
                "\").",
            2008);
    }
    mAlign = std::move(align);
}

}  // namespace velmora::native::text
