#include "velmora/text/TextField.h"

#include <optional>
#include <utility>

#include "velmora/core/ContextData.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/events/Event.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Function.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/NativeTextRenderer.h"
#include "velmora/text/TextFieldAutoSize.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/RectangleUtil.h"
#include "velmora/utils/VAlign.h"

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

void TextField::appendKeptParts(std::vector<DisplayObject*>& parts) const {
    // Held also once user code took them out: the field put into one of them
    // (or made its mask) would own itself.
    DisplayObject* const held[] = {
        mBorder.get(),         mImage.get(),          mQuadBatch.get(),     mBorderLines[0].get(),
        mBorderLines[1].get(), mBorderLines[2].get(), mBorderLines[3].get()};
    for (DisplayObject* part : held) {
        if (part) parts.push_back(part);
    }
}

void TextField::onFlatten() {
    if (mRequiresRedraw) redraw();
}

// --- Display object -----------------------------------------------------------------------

display::DisplayObject::Rect2D TextField::boundsIn(display::DisplayObjectRef targetSpace) {
    // Held while a redraw runs user code that may drop the last other owner
    // of the field or of the target space (its parent, say).
    const auto self = mRequiresRedraw ? weak_from_this().lock() : nullptr;
    const auto keepTarget =
        mRequiresRedraw && targetSpace ? targetSpace->weak_from_this().lock() : nullptr;
    if (mRequiresRedraw) redraw();
    if (targetSpace.get() == this) return mHitArea;
    return utils::RectangleUtil::getBounds(mHitArea, transformationTo(targetSpace));
}

display::DisplayObject* TextField::hitTestAt(Point2D localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    return mHitArea.contains(localPoint) && hitTestMaskAt(localPoint) ? this : nullptr;
}

void TextField::render(core::RenderSupport& support, double parentAlpha) {
    const auto self = mRequiresRedraw ? weak_from_this().lock() : nullptr;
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
    // The contents leave and join the field with "removed" and "added", whose
    // listeners may drop the last other reference to it, or change and redraw
    // it: such a redraw is a pass of its own, and this one stops once it finds
    // itself superseded, leaving what the later pass built. Clean from the
    // start, so that a change made meanwhile stays pending.
    const auto self = weak_from_this().lock();
    mRequiresRedraw = false;
    const std::uint64_t pass = ++mRedrawPass;
    // A rebuild that raises stays pending, unless a later pass took over.
    native::utils::ScopeGuard pending([this, pass]() noexcept {
        if (!superseded(pass)) mRequiresRedraw = true;
    });
    const auto font = getBitmapFont(mFontName);
    const bool built = font ? createComposedContents(*font, pass) : createRenderedContents(pass);
    pending.dismiss();
    if (built) updateBorder();
}

// The field lets go of the part before it leaves (and is disposed): a
// listener that runs meanwhile finds the field without it, and what the
// listener builds in its place stays. A listener that raises leaves the part
// a child, and the field's own again (regain restores what goes with it),
// unless the listener built another.
template <class Part, class Regain>
void TextField::removePart(std::shared_ptr<Part>& slot, Regain regain) {
    const std::shared_ptr<Part> part = std::move(slot);
    native::utils::ScopeGuard keep([&]() noexcept {
        if (slot || part->parent() != this) return;
        slot = part;
        regain();
    });
    part->removeFromParent(true);
    keep.dismiss();
}

void TextField::disposeImage() {
    if (!mImage) return;
    const auto image = mImage;
    removePart(mImage, [] {});
    image->texture()->dispose();
}

bool TextField::createComposedContents(BitmapFont& font, std::uint64_t pass) {
    disposeImage();
    if (superseded(pass)) return false;
    if (!mQuadBatch) {
        mQuadBatch = std::make_shared<display::QuadBatch>();
        mQuadBatch->setTouchable(false);
        addChild(mQuadBatch);
        if (superseded(pass)) return false;
    } else {
        mQuadBatch->reset();
    }

    const Box box = layoutBox(1);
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
    return true;
}

bool TextField::createRenderedContents(std::uint64_t pass) {
    if (mQuadBatch) {
        removePart(mQuadBatch, [] {});
        if (superseded(pass)) return false;
    }

    const auto self = sharedSelf();
    // Not written in place: the formatText hook may redraw the field meanwhile.
    Rect2D textBounds;
    const NativeTextRenderer::Rendering rendering = NativeTextRenderer(*this).renderFitted(
        core::Velmora::currentContentScaleFactor(), textures::Texture::maxSize(), textBounds);
    const auto& bitmap = rendering.bitmap;
    if (superseded(pass)) {
        bitmap->dispose();
        return false;
    }
    mTextBounds = textBounds;
    const double scale = rendering.scale;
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
        return !superseded(pass);
    }
    mImage->texture()->dispose();
    mImage->setTexture(texture);
    mImage->readjustSize();
    return true;
}

void TextField::restoreTexture(textures::ConcreteTexture& root, double scale) {
    // As in createRenderedContents: the formatText hook may redraw the field
    // meanwhile, and then its content and bounds stand, not this rendering.
    const std::uint64_t pass = mRedrawPass;
    Rect2D textBounds;
    const auto bitmap = renderText(scale, textBounds);
    const auto release = native::utils::ScopeGuard([&bitmap]() noexcept { bitmap->dispose(); });
    if (superseded(pass)) return;
    mTextBounds = textBounds;
    root.uploadBitmapData(bitmap);
}

std::shared_ptr<native::display::BitmapData> TextField::renderText(double scale,
                                                                   Rect2D& resultTextBounds) {
    return NativeTextRenderer(*this).render(scale, resultTextBounds);
}

TextField::Box TextField::layoutBox(double scale) const {
    Box box;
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

void TextField::formatText(native::text::TextField&, native::text::TextFormat&) {}

void TextField::updateBorder() {
    if (!mBorder) return;
    const double w = mHitArea.width;
    const double h = mHitArea.height;
    // Top, right, bottom, left, all inside the box.
    const Rect2D lines[] = {{0, 0, w, 1}, {w - 1, 0, 1, h}, {0, h - 1, w, 1}, {0, 0, 1, h}};
    // The lines the field made, wherever user code moved them in the border
    // sprite or whatever it put there.
    for (std::size_t i = 0; i < mBorderLines.size(); ++i) {
        display::Quad& line = *mBorderLines[i];
        line.setWidth(lines[i].width);
        line.setHeight(lines[i].height);
        line.setX(lines[i].x);
        line.setY(lines[i].y);
        line.setColor(mColor);
    }
}

std::shared_ptr<native::geom::Rectangle> TextField::textBounds() {
    const auto self = mRequiresRedraw ? weak_from_this().lock() : nullptr;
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
        // Made whole before it joins the field, whose listeners may then do
        // anything: no half-made border is ever seen or left behind.
        const auto border = std::make_shared<display::Sprite>();
        decltype(mBorderLines) lines;
        for (auto& line : lines) {
            line = std::make_shared<display::Quad>(1, 1, 0xFFFFFF, true);
            border->addChild(line);
        }
        mBorder = border;
        mBorderLines = std::move(lines);
        updateBorder();
        addChild(border);
    } else if (!value && mBorder) {
        removePart(mBorder, [this, lines = std::exchange(mBorderLines, {})]() noexcept {
            mBorderLines = lines;
        });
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
