/*
 * Turns a field's text or markup into an immutable StyledText and keeps the layout that the
 * current engine makes of it. Setters that affect the layout end in changed(), which marks it
 * stale; it is made anew when a measure or the renderer asks through textLayout(), or at once if
 * the field fits its size to its text. Engine code may call back into the field during a layout,
 * so layOut() holds what it works on and counts changes to tell whether its result still fits.
 */
#include "velmora/native/text/TextField.h"

#include <algorithm>
#include <cmath>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Number.h"
#include "velmora/native/text/HtmlTextParser.h"
#include "velmora/native/text/TextFieldAutoSize.h"
#include "velmora/native/text/TextFormatAlign.h"
#include "velmora/native/text/validUtf8.h"

namespace velmora::native::text {

// Gives every attribute of the default format a value, so that defaultTextFormat() returns a copy
// with none unset; kerning and leading have no constructor parameter and are set in the body.
TextField::TextField()
    : mStyled(std::make_shared<StyledText>()),
      mDefaultFormat(DEFAULT_FONT, DEFAULT_SIZE, 0x000000, false, false, false, "", "",
                     TextFormatAlign::LEFT),
      mAutoSize(TextFieldAutoSize::NONE),
      mFilters(std::make_shared<FilterList>()) {
    mDefaultFormat.setKerning(false);
    mDefaultFormat.setLeading(0);
}

std::uint64_t TextField::revision() const {
    // Both stamps come from one counter, so the larger is the later change.
    return std::max(DisplayObject::revision(), TextEngine::generation());
}

StyledText::Style TextField::baseStyle() const {
    StyledText::Style style;
    style.font = mDefaultFormat.font().value_or(DEFAULT_FONT);
    style.size = mDefaultFormat.size().value_or(DEFAULT_SIZE);
    style.color = mDefaultFormat.color().value_or(0);
    style.bold = mDefaultFormat.bold().value_or(false);
    style.italic = mDefaultFormat.italic().value_or(false);
    style.underline = mDefaultFormat.underline().value_or(false);
    style.kerning = mDefaultFormat.kerning().value_or(false);
    return style;
}

void TextField::setText(std::string text) {
    StyledText styled;
    styled.text = validUtf8(text);
    if (!styled.text.empty()) styled.runs.push_back({0, baseStyle()});
    // Added even for empty text, which gets a paragraph but no run.
    styled.paragraphs.push_back({0, mDefaultFormat.align().value_or(TextFormatAlign::LEFT)});
    styled.leading = mDefaultFormat.leading().value_or(0);
    mStyled = std::make_shared<const StyledText>(std::move(styled));
    // Moved only after validUtf8 has read it. text() returns the string as it was given, while the
    // layout uses the valid UTF-8 form.
    mText = std::move(text);
    // Without markup, htmlText() escapes mText instead.
    mHtml.reset();
    changed();
}

std::string TextField::htmlText() const {
    if (mHtml) return *mHtml;
    std::string escaped;
    for (char c : mText) {
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void TextField::setHtmlText(std::string html) {
    StyledText styled =
        HtmlTextParser::parse(validUtf8(html), baseStyle(),
                              mDefaultFormat.align().value_or(TextFormatAlign::LEFT), mMultiline);
    styled.leading = mDefaultFormat.leading().value_or(0);
    // Copied before styled is moved from in the next statement.
    mText = styled.text;
    mStyled = std::make_shared<const StyledText>(std::move(styled));
    mHtml = std::move(html);
    changed();
}

void TextField::setDefaultTextFormat(const TextFormat& format) {
    // No changed() here: the styles were copied into mStyled when the text was set, so a new
    // format shows only in text set later.
    mDefaultFormat.mergeFrom(format);
}

double TextField::checkedSize(const char* what, double value) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(value >= 0 && value <= MAX_SIZE)) {
        throw ArgumentError(std::string("Invalid text field ") + what + " " +
                            numberToString(value) + ": it must lie from 0 to " +
                            numberToString(MAX_SIZE) + " pixels");
    }
    return value;
}

void TextField::setWidth(double width) {
    mWidth = checkedSize("width", width);
    changed();
}

void TextField::setHeight(double height) {
    mHeight = checkedSize("height", height);
    changed();
}

void TextField::setWordWrap(bool wordWrap) {
    mWordWrap = wordWrap;
    changed();
}

void TextField::setMultiline(bool multiline) {
    mMultiline = multiline;
    // The layout stays valid, as mMultiline is read only when markup is parsed.
    touch();
}

void TextField::setAutoSize(const std::string& autoSize) {
    if (autoSize != TextFieldAutoSize::NONE && autoSize != TextFieldAutoSize::LEFT &&
        autoSize != TextFieldAutoSize::CENTER && autoSize != TextFieldAutoSize::RIGHT) {
        throw ArgumentError(
            "Error #2008: Parameter autoSize must be one of the accepted values (got \"" +
                autoSize + "\").",
            2008);
    }
    mAutoSize = autoSize;
    changed();
}

void TextField::setBackground(bool background) {
    mBackground = background;
    touch();
}

void TextField::setBackgroundColor(std::uint32_t color) {
    mBackgroundColor = color & 0xFFFFFF;
    touch();
}

void TextField::setAntiAliasType(const std::string& type) {
    if (type != "normal" && type != "advanced") {
        throw ArgumentError(
            "Error #2008: Parameter antiAliasType must be one of the accepted values (got \"" +
                type + "\").",
            2008);
    }
    mAntiAliasType = type;
}

void TextField::setEmbedFonts(bool embedFonts) {
    mEmbedFonts = embedFonts;
    changed();
}

std::vector<std::shared_ptr<filters::BitmapFilter>> TextField::filters() const {
    // Our own reference: a clone may set the field's filters.
    const auto list = mFilters;
    std::vector<std::shared_ptr<filters::BitmapFilter>> copies;
    for (const auto& filter : *list)
        copies.push_back(filter->clone());
    return copies;
}

void TextField::setFilters(const std::vector<std::shared_ptr<filters::BitmapFilter>>& filters) {
    // Filled aside and swapped in at the end, so that a null entry or a clone that throws leaves
    // the stored list as it was.
    auto copies = std::make_shared<FilterList>();
    for (std::size_t i = 0; i < filters.size(); ++i) {
        if (!filters[i]) {
            throw ArgumentError("Error #2005: Parameter " + std::to_string(i) +
                                    " of the filters is not a filter (null).",
                                2005);
        }
        copies->push_back(filters[i]->clone());
    }
    mFilters = std::move(copies);
    touch();
}

void TextField::changed() {
    mLayoutStale = true;
    // Raised before any new layout, so that a layOut() already running further up the stack sees
    // that its input is outdated.
    ++mChanges;
    touch();
    // An auto-sized field takes its size (and, without wrap, its place) now,
    // held: the engine that measures it may drop its last other owner.
    if (mAutoSize == TextFieldAutoSize::NONE) return;
    // Null if no shared_ptr owns the field; the fitting then runs without the hold.
    const auto self = weak_from_this().lock();
    fitSize();
}

void TextField::layOut() const {
    if (!mLayoutStale && mLayout && mLayoutGeneration == TextEngine::generation()) return;
    static const StyledText empty;
    // A width of 100 wraps at 96 and a width of 3 at 0, not below, because a negative value means
    // no wrapping.
    const double wrapWidth = mWordWrap ? std::max(mWidth - 4, 0.0) : -1;
    // Held for the call: the engine may make another engine current, or set
    // this field's text, and the next read then lays out again.
    const std::shared_ptr<TextEngine> engine = TextEngine::current();
    // Read before the engine runs: if the engine is switched during the call, the stored stamp is
    // the old one and the check at the top fails on the next read.
    const std::uint64_t generation = TextEngine::generation();
    const std::shared_ptr<const StyledText> styled = mStyled;
    const std::uint64_t changes = mChanges;
    std::shared_ptr<const TextLayout> laidOut =
        engine->layout(mEmbedFonts ? empty : *styled, wrapWidth);
    // Equal counts mean that no setter called changed() during the layout. Otherwise a nested call
    // may have stored a newer layout, which is kept if it is not stale.
    if (changes == mChanges) {
        mLayout = std::move(laidOut);
        mLayoutStale = false;
        mLayoutGeneration = generation;
    } else if (mLayoutStale || !mLayout) {
        // Changed meanwhile and not laid out since: this layout serves the
        // caller, and stays stale.
        mLayout = std::move(laidOut);
    }
}

std::shared_ptr<const TextLayout> TextField::textLayout() const {
    // Held while the engine lays out: it may drop the field's last other owner.
    const auto self = weak_from_this().lock();
    layOut();
    return mLayout;
}

double TextField::reported(double extent) {
    // NaN is tested first because std::clamp would pass it through. The upper bound leaves room
    // for the 4 pixels of margin that fitSize() adds.
    return std::isnan(extent) ? 0 : std::clamp(extent, 0.0, MAX_SIZE - 4);
}

double TextField::textWidth() const {
    return reported(textLayout()->width());
}

double TextField::textHeight() const {
    return reported(textLayout()->height());
}

void TextField::fitSize() {
    mHeight = textHeight() + 4;
    // A wrapping field keeps its width, since the lines were broken to it.
    if (mWordWrap) return;
    const double width = textWidth() + 4;
    // Shrinking from 100 to 60 moves x by 20 for CENTER and by 40 for RIGHT. mWidth must still
    // hold the old width here, so it is assigned last.
    if (mAutoSize == TextFieldAutoSize::CENTER) setX(x() + (mWidth - width) / 2);
    if (mAutoSize == TextFieldAutoSize::RIGHT) setX(x() + (mWidth - width));
    // Leaves the layout valid: without wrapping it does not depend on the width.
    mWidth = width;
}

}  // namespace velmora::native::text
