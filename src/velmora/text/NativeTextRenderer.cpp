#include "velmora/text/NativeTextRenderer.h"

#include <cmath>
#include <vector>

#include "velmora/native/ClassState.h"
#include "velmora/native/Log.h"
#include "velmora/native/Number.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/filters/BitmapFilter.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFormat.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/VAlign.h"
#include "velmora/utils/deg2rad.h"

namespace velmora::text {

namespace {

// Shrink passes of native rendering before the bitmap is cropped instead.
constexpr int MAX_SHRINK_PASSES = 16;
// The smallest font size, in pixels, that the host draws (smaller sizes are
// drawn at it).
constexpr double MIN_FONT_PIXELS = 1;
// Font-size steps of native auto-scale taken one by one before the rest is searched.
constexpr int LINEAR_AUTO_SCALE_PASSES = 64;

// The content scale, where it can be one: 0, negative, infinite and NaN are 1.
double usableScale(double scale) {
    return scale > 0 && std::isfinite(scale) ? scale : 1;
}

// A side that the host's field accepts: NaN and negative sizes are 0, larger
// ones the host's largest.
double hostSide(double side) {
    if (!(side > 0)) return 0;
    return std::fmin(side, native::text::TextField::MAX_SIZE);
}

bool exceeds(const auto& layout, double limit) {
    return std::trunc(layout.width) > limit || std::trunc(layout.height) > limit;
}

// The longer side of a layout's bitmap, in whole pixels: what shrinking lowers.
double overflow(const auto& layout) {
    return std::fmax(std::trunc(layout.width), std::trunc(layout.height));
}

// Applies the size start - i for the smallest whole i from 0 whose size fits,
// or the last size above 4 when none does, where a size that fits is followed
// by smaller ones that fit. Offsets are exact integers.
void searchSize(double start, const auto& fits, const auto& apply) {
    const double last = std::ceil(start - 4) - 1;
    double applied = last;
    apply(start - last);
    if (!fits()) return;
    double low = 0;
    double high = last;  // fits
    for (double step = 1; low < high; step *= 2) {
        const double probe = std::fmax(low, high - step);
        applied = probe;
        apply(start - probe);
        if (!fits()) {
            low = probe + 1;
            break;
        }
        high = probe;
    }
    while (low < high) {
        // low + half the gap: middle never reaches high.
        const double middle = low + std::floor((high - low) / 2);
        applied = middle;
        apply(start - middle);
        if (fits()) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    if (applied != low) apply(start - low);
}

// The host fields that text fields render with, one per nesting depth: a
// rendering runs user code (the formatText hook, filters, text layouts)
// that may render another field, which must not reset the field this
// rendering has set up. Kept for later renderings, so a warm one makes none.
struct NativeFields {
    std::vector<std::shared_ptr<native::text::TextField>> byDepth;
    std::size_t depth = 0;
};

NativeFields& nativeFields() {
    static NativeFields fields;
    static const bool registered = native::ClassState::addResetHook([] { fields.byDepth.clear(); });
    (void)registered;
    return fields;
}

}  // namespace

NativeTextRenderer::FieldLease::FieldLease() {
    NativeFields& fields = nativeFields();
    if (fields.byDepth.size() <= fields.depth) fields.byDepth.resize(fields.depth + 1);
    auto& slot = fields.byDepth[fields.depth];
    if (!slot) slot = std::make_shared<native::text::TextField>();
    field = slot;
    ++fields.depth;
}

NativeTextRenderer::FieldLease::~FieldLease() {
    --nativeFields().depth;
}

NativeTextRenderer::Rendering NativeTextRenderer::renderFitted(double contentScale, double limit,
                                                               Rect2D& resultTextBounds) {
    double scale = usableScale(contentScale);
    const double floor = scaleFloor(scale, limit);
    // Each pass is measured before any bitmap exists, so no pass allocates
    // pixels beyond the limit. The passes are bounded: they end at the floor,
    // when a pass overflows no less than the best one before it (the text did
    // not shrink with the scale, so lower scales cannot help), or after
    // MAX_SHRINK_PASSES; what is still too large is cropped.
    Layout layout = layOut(scale);
    double bestScale = scale;
    double bestOverflow = overflow(layout);
    for (int k = 0; k < MAX_SHRINK_PASSES && exceeds(layout, limit); ++k) {
        const double next =
            std::fmax(floor, scale * std::fmin((limit - k) / std::trunc(layout.width),
                                               (limit - k) / std::trunc(layout.height)));
        if (!(next > 0 && next < scale)) break;
        scale = next;
        layout = layOut(scale);
        const double passOverflow = overflow(layout);
        if (!(passOverflow < bestOverflow)) break;
        bestScale = scale;
        bestOverflow = passOverflow;
    }
    // The pass that overflowed least is drawn, at the larger scale of equals.
    if (scale != bestScale) {
        scale = bestScale;
        layout = layOut(scale);
    }
    if (exceeds(layout, limit)) {
        native::trace(
            "[Velmora] Warning: text of " + native::numberToString(std::trunc(layout.width)) + "x" +
            native::numberToString(std::trunc(layout.height)) +
            " pixels cropped to the texture limit of " + native::numberToString(limit) + ".");
    }
    return {draw(layout, scale, limit, resultTextBounds), scale};
}

double NativeTextRenderer::scaleFloor(double scale, double limit) const {
    // A bitmap side within the limit stands for at most the host's largest
    // side in field units.
    double floor = std::fmin(limit / native::text::TextField::MAX_SIZE, scale);
    // A side of a pixel or more stays one: below that the bitmap's one pixel
    // would report the side as 1 / scale, wider than the box.
    const TextField::Box box = mField.layoutBox(1);
    for (const double side : {box.width, box.height}) {
        if (side * scale >= 1) floor = std::fmax(floor, 1 / side);
    }
    // Where the text sets a side, its font stays at the smallest size the
    // host draws: lower, glyphs stay as large while the lines' room narrows,
    // so the text grows longer, not smaller. A font already there keeps the
    // scale.
    const double size = mField.mFontSize;
    if ((mField.isHorizontalAutoSize() || mField.isVerticalAutoSize()) && size > 0 &&
        std::isfinite(size)) {
        floor = std::fmax(floor, std::fmin(MIN_FONT_PIXELS / size, scale));
    }
    return floor;
}

std::shared_ptr<native::display::BitmapData> NativeTextRenderer::render(double scale,
                                                                        Rect2D& resultTextBounds) {
    const Layout layout = layOut(scale);
    return draw(layout, scale, textures::Texture::maxSize(), resultTextBounds);
}

NativeTextRenderer::Layout NativeTextRenderer::layOut(double scale) {
    native::text::TextField& field = *mNativeField.field;
    Layout layout{mField.layoutBox(scale)};
    layout.width = hostSide(layout.width);
    layout.height = hostSide(layout.height);

    // A null name has no family of its own: the host's default, not the
    // family that the shared field kept from its last rendering.
    native::text::TextFormat format(
        mField.mFontName ? mField.mFontName
                         : native::NullableString(native::text::TextField::DEFAULT_FONT),
        mField.mFontSize * scale, mField.mColor, mField.mBold, mField.mItalic, mField.mUnderline,
        std::nullopt, std::nullopt, *layout.hAlign);
    format.setKerning(mField.mKerning);
    format.setLeading(mField.mLeading);

    field.setDefaultTextFormat(format);
    field.setWidth(layout.width);
    field.setHeight(layout.height);
    field.setAntiAliasType("advanced");
    field.setSelectable(false);
    field.setMultiline(true);
    field.setWordWrap(true);
    setNativeText(field);
    field.setEmbedFonts(true);
    field.setFilters(mField.mNativeFilters ? *mField.mNativeFilters : TextField::Filters());
    if (field.textWidth() == 0 || field.textHeight() == 0) field.setEmbedFonts(false);

    mField.formatText(field, format);
    if (mField.mAutoScale) autoScaleNativeTextField(field);

    layout.textWidth = field.textWidth();
    layout.textHeight = field.textHeight();
    if (mField.isHorizontalAutoSize()) {
        layout.width = hostSide(std::ceil(layout.textWidth + 5));
        field.setWidth(layout.width);
    }
    if (mField.isVerticalAutoSize()) {
        layout.height = hostSide(std::ceil(layout.textHeight + 4));
        field.setHeight(layout.height);
    }
    if (layout.width < 1) layout.width = 1;
    if (layout.height < 1) layout.height = 1;
    return layout;
}

std::shared_ptr<native::display::BitmapData> NativeTextRenderer::draw(const Layout& layout,
                                                                      double scale, double limit,
                                                                      Rect2D& resultTextBounds) {
    native::text::TextField& field = *mNativeField.field;
    const double width = layout.width;
    const double height = layout.height;
    const std::string& hAlign = *layout.hAlign;
    const std::string& vAlign = *layout.vAlign;

    double xOffset = 2;
    if (hAlign == utils::HAlign::CENTER) {
        xOffset = (width - layout.textWidth) / 2;
    } else if (hAlign == utils::HAlign::RIGHT) {
        xOffset = width - layout.textWidth - 2;
    }
    double yOffset = 2;
    if (vAlign == utils::VAlign::CENTER) {
        yOffset = (height - layout.textHeight) / 2;
    } else if (vAlign == utils::VAlign::BOTTOM) {
        yOffset = height - layout.textHeight - 2;
    }
    const Point2D filterOffset = calculateFilterOffset(field, hAlign, vAlign);

    const auto bitmap = std::make_shared<native::display::BitmapData>(
        static_cast<std::int32_t>(std::fmin(std::trunc(width), limit)),
        static_cast<std::int32_t>(std::fmin(std::trunc(height), limit)), true, 0);
    // The field aligns the text horizontally itself.
    const auto matrix = std::make_shared<native::geom::Matrix>(
        1, 0, 0, 1, filterOffset.x, filterOffset.y + native::toInt32(yOffset) - 2);
    bitmap->draw(mNativeField.field, matrix);
    field.setText("");

    resultTextBounds = {(xOffset + filterOffset.x) / scale, (yOffset + filterOffset.y) / scale,
                        layout.textWidth / scale, layout.textHeight / scale};
    return bitmap;
}

void NativeTextRenderer::setNativeText(native::text::TextField& textField) const {
    if (mField.mIsHtmlText) {
        textField.setHtmlText(*mField.mText);
    } else {
        textField.setText(*mField.mText);
    }
}

void NativeTextRenderer::autoScaleNativeTextField(native::text::TextField& textField) {
    double size = textField.defaultTextFormat().size().value_or(NAN);
    const double maxWidth = native::toInt32(textField.width() - 4);
    const double maxHeight = native::toInt32(textField.height() - 4);
    const auto fits = [&] {
        return !(textField.textWidth() > maxWidth || textField.textHeight() > maxHeight);
    };
    const auto apply = [&](double applied) {
        native::text::TextFormat format = textField.defaultTextFormat();
        format.setSize(applied);
        textField.setDefaultTextFormat(format);
        setNativeText(textField);
    };
    // Applies size, size - 1, ... while the text does not fit and the size
    // is above 4. Past a few passes, or once a step changed nothing of the
    // measure (the host caps the size), the remaining whole steps are
    // searched (the text takes less room at a smaller size): from the
    // smallest up by doubling steps while it fits, then by halving, so that
    // a huge size ends after some dozens of layouts and text that fits at
    // no size after one. Above 2^53 one less is the same number; the steps
    // would reach the same whole sizes below it, so the search starts there.
    // An infinite size, which the steps never lower, is applied once.
    constexpr double EXACT_LIMIT = 9007199254740992.0;
    double measuredWidth = NAN;
    double measuredHeight = NAN;
    for (int pass = 0; !fits() && size > 4; ++pass) {
        if (!std::isfinite(size)) {
            apply(size);
            return;
        }
        // The first pass applies the starting size again: from the third on,
        // each measure is of a size one below the one before.
        const bool unchanged = pass >= 2 && textField.textWidth() == measuredWidth &&
                               textField.textHeight() == measuredHeight;
        if (pass == LINEAR_AUTO_SCALE_PASSES || unchanged) {
            searchSize(std::fmin(size, EXACT_LIMIT), fits, apply);
            return;
        }
        measuredWidth = textField.textWidth();
        measuredHeight = textField.textHeight();
        apply(size);
        size -= 1;
    }
}

NativeTextRenderer::Point2D NativeTextRenderer::calculateFilterOffset(
    native::text::TextField& textField, const std::string& hAlign, const std::string& vAlign) {
    Point2D result{0, 0};
    // Held: a filter's properties are user code that may set the field's filters.
    const auto filterList = textField.filterList();
    const auto& filters = *filterList;
    if (filters.empty()) return result;

    const double textWidth = textField.textWidth();
    const double textHeight = textField.textHeight();
    native::geom::Rectangle bounds;
    for (const auto& filter : filters) {
        const double blurX = filter->property("blurX").value_or(0);
        const double blurY = filter->property("blurY").value_or(0);
        const double angle = utils::deg2rad(filter->property("angle").value_or(0));
        const double distance = filter->property("distance").value_or(0);
        const double marginX = blurX * 1.33;
        const double marginY = blurY * 1.33;
        const native::geom::Rectangle area(distance * std::cos(angle) - marginX / 2,
                                           distance * std::sin(angle) - marginY / 2,
                                           textWidth + marginX, textHeight + marginY);
        bounds = *bounds.union_(area);
    }
    if (hAlign == utils::HAlign::LEFT && bounds.x < 0) {
        result.x = -bounds.x;
    } else if (hAlign == utils::HAlign::RIGHT && bounds.x > 0) {
        result.x = -(bounds.right() - textWidth);
    }
    if (vAlign == utils::VAlign::TOP && bounds.y < 0) {
        result.y = -bounds.y;
    } else if (vAlign == utils::VAlign::BOTTOM && bounds.y > 0) {
        result.y = -(bounds.bottom() - textHeight);
    }
    return result;
}

}  // namespace velmora::text
