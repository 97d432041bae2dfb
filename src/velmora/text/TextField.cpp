#include "velmora/text/TextField.h"

#include <cmath>
#include <optional>

#include "native/ArgumentError.h"
#include "native/ClassState.h"
#include "native/Function.h"
#include "native/Log.h"
#include "native/Number.h"
#include "native/TypeError.h"
#include "native/display/BitmapData.h"
#include "native/filters/BitmapFilter.h"
#include "native/geom/Matrix.h"
#include "native/geom/Rectangle.h"
#include "native/system/HostFeatures.h"
#include "native/text/TextField.h"
#include "native/text/TextFormat.h"
#include "velmora/core/ContextData.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/events/Event.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextFieldAutoSize.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/RectangleUtil.h"
#include "velmora/utils/VAlign.h"
#include "velmora/utils/deg2rad.h"

namespace velmora::text {

namespace {

// The largest 32-bit integer: a side without limit.
constexpr double UNBOUNDED = 2147483647;

const std::string& leftAlign() {
    static const std::string name = utils::HAlign::LEFT;
    return name;
}

const std::string& topAlign() {
    static const std::string name = utils::VAlign::TOP;
    return name;
}

core::BitmapFontRegistry& registry() {
    const auto& current = core::Velmora::current();
    core::ContextData* data = current ? current->contextData() : nullptr;
    if (!data) throw native::TypeError::nullReference();
    return data->bitmapFonts;
}

// The registry's key for a name: ASCII letters lowered, into one reused
// string, so a lookup allocates nothing once the string has grown.
const std::string& lowerCase(const std::string& name) {
    static std::string key;
    key.assign(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// Shrink passes of native rendering before the bitmap is cropped instead.
constexpr int MAX_SHRINK_PASSES = 16;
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

// The one host field that every text field renders with.
native::text::TextField& nativeTextField() {
    static std::shared_ptr<native::text::TextField> field;
    static const bool registered = native::ClassState::addResetHook([] { field.reset(); });
    (void)registered;
    if (!field) field = std::make_shared<native::text::TextField>();
    return *field;
}

std::optional<std::string>& defaultFormat() {
    static std::optional<std::string> format;
    static const bool registered = native::ClassState::addResetHook([] { format.reset(); });
    (void)registered;
    return format;
}

}  // namespace

// --- Construction -------------------------------------------------------------------------

TextField::TextField(std::int32_t width, std::int32_t height, const native::NullableString& text,
                     const native::NullableString& fontName, double fontSize, std::uint32_t color,
                     bool bold)
    : mFontSize(fontSize),
      mColor(color),
      mText(text.value_or(std::string())),
      mBold(bold),
      mHitArea{0, 0, static_cast<double>(width), static_cast<double>(height)} {
    setFontName(fontName);
    addEventListener(events::Event::FLATTEN, native::Function::bind(this, &TextField::onFlatten));
}

TextField::~TextField() = default;

void TextField::dispose() {
    removeEventListener(events::Event::FLATTEN,
                        native::Function::bind(this, &TextField::onFlatten));
    if (mImage) mImage->texture()->dispose();
    if (mQuadBatch) mQuadBatch->dispose();
    DisplayObjectContainer::dispose();
}

void TextField::onFlatten() {
    if (mRequiresRedraw) redraw();
}

// --- Display object -----------------------------------------------------------------------

display::DisplayObject::Rect2D TextField::boundsIn(display::DisplayObjectRef targetSpace) {
    if (mRequiresRedraw) redraw();
    if (targetSpace.get() == this) return mHitArea;
    return utils::RectangleUtil::getBounds(mHitArea, transformationTo(targetSpace));
}

display::DisplayObject* TextField::hitTestAt(Point2D localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    return mHitArea.contains(localPoint) && hitTestMaskAt(localPoint) ? this : nullptr;
}

void TextField::render(core::RenderSupport& support, double parentAlpha) {
    if (mRequiresRedraw) redraw();
    DisplayObjectContainer::render(support, parentAlpha);
}

void TextField::setWidth(double value) {
    mHitArea.width = value;
    markRedraw();
}

void TextField::setHeight(double value) {
    mHitArea.height = value;
    markRedraw();
}

// --- Content ------------------------------------------------------------------------------

void TextField::redraw() {
    if (!mRequiresRedraw) return;
    if (const auto font = getBitmapFont(mFontName)) {
        createComposedContents(*font);
    } else {
        createRenderedContents();
    }
    updateBorder();
    mRequiresRedraw = false;
}

void TextField::disposeImage() {
    if (!mImage) return;
    mImage->removeFromParent(true);
    mImage->texture()->dispose();
    mImage.reset();
}

void TextField::createComposedContents(BitmapFont& font) {
    disposeImage();
    if (!mQuadBatch) {
        mQuadBatch = std::make_shared<display::QuadBatch>();
        mQuadBatch->setTouchable(false);
        addChild(mQuadBatch);
    } else {
        mQuadBatch->reset();
    }

    const NativeLayout box = layoutBox(1);
    font.fillQuadBatch(*mQuadBatch, box.width, box.height, mText, mFontSize, mColor, *box.hAlign,
                       *box.vAlign, mAutoScale, mKerning, mLeading);
    mQuadBatch->setBatchable(mBatchable);

    if (mAutoSize != TextFieldAutoSize::NONE) {
        mTextBounds = mQuadBatch->boundsIn(mQuadBatch.get());
        if (isHorizontalAutoSize()) mHitArea.width = mTextBounds->right();
        if (isVerticalAutoSize()) mHitArea.height = mTextBounds->bottom();
    } else {
        mTextBounds.reset();
    }
}

void TextField::createRenderedContents() {
    if (mQuadBatch) {
        mQuadBatch->removeFromParent(true);
        mQuadBatch.reset();
    }
    if (!mTextBounds) mTextBounds = Rect2D{};

    const auto self = sharedSelf();
    double scale = usableScale(core::Velmora::currentContentScaleFactor());
    const double limit = textures::Texture::maxSize();
    // Each pass is measured before any bitmap exists, so no pass allocates
    // pixels beyond the limit. The passes are bounded (a measurement need not
    // shrink with the scale); what is still too large is cropped.
    NativeLayout layout = layOutNativeText(scale);
    for (int k = 0; k < MAX_SHRINK_PASSES && exceeds(layout, limit); ++k) {
        const double next = scale * std::fmin((limit - k) / std::trunc(layout.width),
                                              (limit - k) / std::trunc(layout.height));
        if (!(next > 0)) break;
        scale = next;
        layout = layOutNativeText(scale);
    }
    if (exceeds(layout, limit)) {
        native::trace(
            "[Velmora] Warning: text of " + native::numberToString(std::trunc(layout.width)) + "x" +
            native::numberToString(std::trunc(layout.height)) +
            " pixels cropped to the texture limit of " + native::numberToString(limit) + ".");
    }
    const auto bitmap = drawNativeText(layout, scale, limit, *mTextBounds);
    mHitArea.width = bitmap->width() / scale;
    mHitArea.height = bitmap->height() / scale;

    const auto texture =
        textures::Texture::fromBitmapData(bitmap, false, false, scale, defaultTextureFormat());
    const auto root = texture->root();
    // Weak both ways: the field owns the texture, which keeps the callback.
    root->setOnRestore(native::Function::of(
        [field = std::weak_ptr<DisplayObject>(self), weakRoot = std::weak_ptr(root), scale] {
            const auto owner = std::static_pointer_cast<TextField>(field.lock());
            const auto target = weakRoot.lock();
            if (owner && target) owner->restoreTexture(*target, scale);
        }));
    bitmap->dispose();

    if (!mImage) {
        mImage = std::make_shared<display::Image>(texture);
        mImage->setTouchable(false);
        addChild(mImage);
    } else {
        mImage->texture()->dispose();
        mImage->setTexture(texture);
        mImage->readjustSize();
    }
}

void TextField::restoreTexture(textures::ConcreteTexture& root, double scale) {
    if (!mTextBounds) mTextBounds = Rect2D{};
    const auto bitmap = renderText(scale, *mTextBounds);
    root.uploadBitmapData(bitmap);
    bitmap->dispose();
}

std::shared_ptr<native::display::BitmapData> TextField::renderText(double scale,
                                                                   Rect2D& resultTextBounds) {
    const NativeLayout layout = layOutNativeText(scale);
    return drawNativeText(layout, scale, textures::Texture::maxSize(), resultTextBounds);
}

TextField::NativeLayout TextField::layoutBox(double scale) const {
    NativeLayout box;
    box.width = mHitArea.width * scale;
    box.height = mHitArea.height * scale;
    box.hAlign = &mHAlign;
    box.vAlign = &mVAlign;
    if (isHorizontalAutoSize()) {
        box.width = UNBOUNDED;
        box.hAlign = &leftAlign();
    }
    if (isVerticalAutoSize()) {
        box.height = UNBOUNDED;
        box.vAlign = &topAlign();
    }
    return box;
}

TextField::NativeLayout TextField::layOutNativeText(double scale) {
    native::text::TextField& field = nativeTextField();
    NativeLayout layout = layoutBox(scale);
    layout.width = hostSide(layout.width);
    layout.height = hostSide(layout.height);

    // A null name has no family of its own: the host's default, not the
    // family that the shared field kept from its last rendering.
    native::text::TextFormat format(
        mFontName ? mFontName : native::NullableString(native::text::TextField::DEFAULT_FONT),
        mFontSize * scale, mColor, mBold, mItalic, mUnderline, std::nullopt, std::nullopt,
        *layout.hAlign);
    format.setKerning(mKerning);
    format.setLeading(mLeading);

    field.setDefaultTextFormat(format);
    field.setWidth(layout.width);
    field.setHeight(layout.height);
    field.setAntiAliasType("advanced");
    field.setSelectable(false);
    field.setMultiline(true);
    field.setWordWrap(true);
    setNativeText(field);
    field.setEmbedFonts(true);
    field.setFilters(mNativeFilters ? *mNativeFilters : Filters());
    if (field.textWidth() == 0 || field.textHeight() == 0) field.setEmbedFonts(false);

    formatText(field, format);
    if (mAutoScale) autoScaleNativeTextField(field);

    layout.textWidth = field.textWidth();
    layout.textHeight = field.textHeight();
    if (isHorizontalAutoSize()) {
        layout.width = hostSide(std::ceil(layout.textWidth + 5));
        field.setWidth(layout.width);
    }
    if (isVerticalAutoSize()) {
        layout.height = hostSide(std::ceil(layout.textHeight + 4));
        field.setHeight(layout.height);
    }
    if (layout.width < 1) layout.width = 1;
    if (layout.height < 1) layout.height = 1;
    return layout;
}

std::shared_ptr<native::display::BitmapData> TextField::drawNativeText(const NativeLayout& layout,
                                                                       double scale, double limit,
                                                                       Rect2D& resultTextBounds) {
    native::text::TextField& field = nativeTextField();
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
    bitmap->draw(std::static_pointer_cast<native::Object>(field.shared_from_this()), matrix);
    field.setText("");

    resultTextBounds = {(xOffset + filterOffset.x) / scale, (yOffset + filterOffset.y) / scale,
                        layout.textWidth / scale, layout.textHeight / scale};
    return bitmap;
}

void TextField::setNativeText(native::text::TextField& textField) const {
    if (mIsHtmlText) {
        textField.setHtmlText(*mText);
    } else {
        textField.setText(*mText);
    }
}

void TextField::autoScaleNativeTextField(native::text::TextField& textField) {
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
    // is above 4. Past a few passes the remaining whole steps are searched
    // by halving (the text takes less room at a smaller size), so a huge
    // size ends after some dozens of layouts. Above 2^53 one less is the same
    // number; the steps would reach the same whole sizes below it, so the
    // search starts there. An infinite size, which the steps never lower, is
    // applied once.
    constexpr double EXACT_LIMIT = 9007199254740992.0;
    for (int pass = 0; !fits() && size > 4; ++pass) {
        if (!std::isfinite(size)) {
            apply(size);
            return;
        }
        if (pass == LINEAR_AUTO_SCALE_PASSES) {
            const double start = std::fmin(size, EXACT_LIMIT);
            double low = 0;
            double high = std::ceil(start - 4) - 1;  // the last size is above 4
            while (low < high) {
                // low + half the gap: both exact integers, so middle never reaches high.
                const double middle = low + std::floor((high - low) / 2);
                apply(start - middle);
                if (fits()) {
                    high = middle;
                } else {
                    low = middle + 1;
                }
            }
            apply(start - low);
            return;
        }
        apply(size);
        size -= 1;
    }
}

display::DisplayObject::Point2D TextField::calculateFilterOffset(native::text::TextField& textField,
                                                                 const std::string& hAlign,
                                                                 const std::string& vAlign) const {
    Point2D result{0, 0};
    const auto& filters = textField.filterList();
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

void TextField::formatText(native::text::TextField&, native::text::TextFormat&) {}

void TextField::updateBorder() {
    if (!mBorder) return;
    const double w = mHitArea.width;
    const double h = mHitArea.height;
    // Top, right, bottom, left, all inside the box.
    const Rect2D lines[] = {{0, 0, w, 1}, {w - 1, 0, 1, h}, {0, h - 1, w, 1}, {0, 0, 1, h}};
    for (int i = 0; i < 4; ++i) {
        auto& line = static_cast<display::Quad&>(*mBorder->getChildAt(i));
        line.setWidth(lines[i].width);
        line.setHeight(lines[i].height);
        line.setX(lines[i].x);
        line.setY(lines[i].y);
        line.setColor(mColor);
    }
}

std::shared_ptr<native::geom::Rectangle> TextField::textBounds() {
    if (mRequiresRedraw) redraw();
    if (!mTextBounds) mTextBounds = mQuadBatch ? mQuadBatch->boundsIn(mQuadBatch.get()) : Rect2D{};
    return std::make_shared<native::geom::Rectangle>(mTextBounds->x, mTextBounds->y,
                                                     mTextBounds->width, mTextBounds->height);
}

bool TextField::isHorizontalAutoSize() const {
    return mAutoSize == TextFieldAutoSize::HORIZONTAL ||
           mAutoSize == TextFieldAutoSize::BOTH_DIRECTIONS;
}

bool TextField::isVerticalAutoSize() const {
    return mAutoSize == TextFieldAutoSize::VERTICAL ||
           mAutoSize == TextFieldAutoSize::BOTH_DIRECTIONS;
}

// --- Properties ---------------------------------------------------------------------------

void TextField::setText(const native::NullableString& value) {
    static const std::string empty;
    const std::string& text = value ? *value : empty;
    if (*mText != text) {
        mText = text;
        markRedraw();
    }
}

void TextField::setFontName(const native::NullableString& value) {
    if (value && *value == BitmapFont::MINI && !getBitmapFont(*value))
        registerBitmapFont(std::make_shared<BitmapFont>());
    if (mFontName != value) {
        mFontName = value;
        markRedraw();
    }
}

void TextField::setFontSize(double value) {
    if (mFontSize != value) {
        mFontSize = value;
        markRedraw();
    }
}

void TextField::setColor(std::uint32_t value) {
    if (mColor != value) {
        mColor = value;
        markRedraw();
    }
}

void TextField::setHAlign(const native::NullableString& value) {
    if (!utils::HAlign::isValid(value))
        throw native::ArgumentError("Invalid horizontal align: " + value.value_or("null"));
    if (mHAlign != *value) {
        mHAlign = *value;
        markRedraw();
    }
}

void TextField::setVAlign(const native::NullableString& value) {
    if (!utils::VAlign::isValid(value))
        throw native::ArgumentError("Invalid vertical align: " + value.value_or("null"));
    if (mVAlign != *value) {
        mVAlign = *value;
        markRedraw();
    }
}

void TextField::setBorder(bool value) {
    if (value && !mBorder) {
        mBorder = std::make_shared<display::Sprite>();
        addChild(mBorder);
        for (int i = 0; i < 4; ++i)
            mBorder->addChild(std::make_shared<display::Quad>(1, 1, 0xFFFFFF, true));
        updateBorder();
    } else if (!value && mBorder) {
        mBorder->removeFromParent(true);
        mBorder.reset();
    }
}

namespace {

template <typename T>
bool store(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

void TextField::setBold(bool value) {
    if (store(mBold, value)) markRedraw();
}

void TextField::setItalic(bool value) {
    if (store(mItalic, value)) markRedraw();
}

void TextField::setUnderline(bool value) {
    if (store(mUnderline, value)) markRedraw();
}

void TextField::setKerning(bool value) {
    if (store(mKerning, value)) markRedraw();
}

void TextField::setAutoScale(bool value) {
    if (store(mAutoScale, value)) markRedraw();
}

void TextField::setAutoSize(const std::string& value) {
    if (store(mAutoSize, value)) markRedraw();
}

void TextField::setBatchable(bool value) {
    mBatchable = value;
    if (mQuadBatch) mQuadBatch->setBatchable(value);
}

void TextField::setNativeFilters(const std::optional<Filters>& value) {
    mNativeFilters = value;
    markRedraw();
}

void TextField::setIsHtmlText(bool value) {
    if (store(mIsHtmlText, value)) markRedraw();
}

void TextField::setLeading(double value) {
    if (mLeading != value) {
        mLeading = value;
        markRedraw();
    }
}

// --- Font registry ------------------------------------------------------------------------

std::string TextField::registerBitmapFont(const std::shared_ptr<BitmapFont>& bitmapFont,
                                          const native::NullableString& name) {
    if (!bitmapFont) throw native::TypeError::nullReference();
    const std::string& given = name ? *name : bitmapFont->name();
    auto& fonts = registry();
    const std::string& key = lowerCase(given);
    const auto found = fonts.find(key);
    if (found != fonts.end()) {
        found->second = bitmapFont;
    } else {
        fonts.emplace(key, bitmapFont);
    }
    return given;
}

void TextField::unregisterBitmapFont(const native::NullableString& name, bool dispose) {
    auto& fonts = registry();
    if (!name) return;
    const auto found = fonts.find(lowerCase(*name));
    if (found == fonts.end()) return;
    // Out of the registry before its dispose runs, so a throwing dispose
    // leaves no half-disposed font registered.
    const auto font = std::move(found->second);
    fonts.erase(found);
    if (dispose) font->dispose();
}

std::shared_ptr<BitmapFont> TextField::getBitmapFont(const native::NullableString& name) {
    auto& fonts = registry();
    if (!name) return nullptr;
    const auto found = fonts.find(lowerCase(*name));
    return found == fonts.end() ? nullptr : found->second;
}

const std::string& TextField::defaultTextureFormat() {
    auto& format = defaultFormat();
    if (!format)
        format =
            native::system::HostFeatures::current().packedTextureFormat ? "bgraPacked4444" : "bgra";
    return *format;
}

void TextField::setDefaultTextureFormat(const std::string& value) {
    defaultFormat() = value;
}

}  // namespace velmora::text
