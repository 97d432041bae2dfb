#include "velmora/extensions/PixelMaskDisplayObject.h"

#include <cmath>

#include "velmora/core/Velmora.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/Image.h"
#include "velmora/events/Event.h"
#include "velmora/native/Error.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/utils/quietly.h"

namespace velmora::extensions {

namespace {
const std::string CONTEXT3D_CREATE = "context3DCreate";
constexpr const char* PIXEL_MASK_CYCLE =
    "An object cannot be masked by itself, by an object that contains it or by an object that it "
    "masks";
}  // namespace

PixelMaskDisplayObject::PixelMaskDisplayObject(double scaleFactor) : mScaleFactor(scaleFactor) {
    const auto& current = core::Velmora::current();
    if (!current || !current->stage3D()) throw native::TypeError::nullReference();
    display::BlendMode::register_(MASK_MODE_NORMAL, "zero", "sourceAlpha", true);
    display::BlendMode::register_(MASK_MODE_INVERTED, "zero", "oneMinusSourceAlpha", true);
    mDrawBlock = native::Function::of([this] { drawRenderTextures(); });
    mContextListener = std::make_shared<ContextListener>(ContextListener{this});
    mContextFunction =
        native::Function::bindWeak(mContextListener, &ContextListener::onContextCreated);
    // After the framework's own listener (priority 10), which sets the context up.
    current->stage3D()->addEventListener(CONTEXT3D_CREATE, mContextFunction, false, 0, true);
    mLayer = current->stage3D();
}

PixelMaskDisplayObject::~PixelMaskDisplayObject() {
    stopListening();
    // Pixel masks may be chained as deep as a tree.
    if (mMask) releaseNested(&mMask, 1);
}

void PixelMaskDisplayObject::ContextListener::onContextCreated() {
    if (owner) owner->refreshRenderTextures();
}

void PixelMaskDisplayObject::stopListening() {
    if (!mContextListener) return;
    mContextListener->owner = nullptr;
    if (const auto layer = mLayer.lock()) {
        layer->removeEventListener(CONTEXT3D_CREATE, mContextFunction);
    }
    mContextListener.reset();
}

void PixelMaskDisplayObject::dispose() {
    if (!core::Velmora::current()) throw native::TypeError::nullReference();
    clearRenderTextures();
    // From the layer it registered on, whichever instance is current now.
    stopListening();
    DisplayObjectContainer::dispose();
}

void PixelMaskDisplayObject::setMask(display::DisplayObjectRef value) {
    // Drawing the mask would draw this object again, without end.
    if (value) refuseMaskCycleFrom(value.get(), PIXEL_MASK_CYCLE);
    mMask = nullptr;
    if (!value) {
        clearRenderTextures();
        return;
    }
    const double width = value->width();
    const double height = value->height();
    // A size below 1 would make textures of 0 pixels; NaN is no size either.
    if (!(std::trunc(width) >= 1) || !(std::trunc(height) >= 1)) {
        clearRenderTextures();
        throw native::Error("Mask must have dimensions. Current dimensions are " +
                            native::numberToString(width) + "x" + native::numberToString(height) +
                            ".");
    }
    mMask = value->sharedSelf();
    refreshRenderTextures();
}

void PixelMaskDisplayObject::setInverted(bool value) {
    mInverted = value;
    refreshRenderTextures();
}

void PixelMaskDisplayObject::refreshRenderTextures() {
    if (!mMask) return;
    clearRenderTextures();
    const std::int32_t width = native::toInt32(std::trunc(mMask->width()));
    const std::int32_t height = native::toInt32(std::trunc(mMask->height()));
    try {
        mMaskRenderTexture =
            std::make_shared<textures::RenderTexture>(width, height, false, mScaleFactor);
        mRenderTexture =
            std::make_shared<textures::RenderTexture>(width, height, false, mScaleFactor);
        mImage = std::make_shared<display::Image>(mRenderTexture);
        mMaskImage = std::make_shared<display::Image>(mMaskRenderTexture);
        mMaskImage->setBlendMode(mInverted ? MASK_MODE_INVERTED : MASK_MODE_NORMAL);
    } catch (...) {
        clearRenderTextures();
        throw;
    }
}

void PixelMaskDisplayObject::clearRenderTextures() {
    // Each is disposed once and forgotten, so a second clear finds nothing.
    // A texture whose pass is running is disposed when the passes are over.
    for (auto* slot : {&mMaskRenderTexture, &mRenderTexture}) {
        if (const auto texture = std::move(*slot)) {
            if (mDrawingPasses) {
                mRetiredTextures.push_back(texture);
            } else {
                texture->dispose();
            }
        }
    }
    if (const auto image = std::move(mImage)) image->dispose();
    if (const auto image = std::move(mMaskImage)) image->dispose();
}

void PixelMaskDisplayObject::disposeRetiredTextures() noexcept {
    // The frame's own outcome is the one to report.
    for (const auto& texture : mRetiredTextures)
        utils::quietly([&] { texture->dispose(); });
    mRetiredTextures.clear();
}

void PixelMaskDisplayObject::render(core::RenderSupport& support, double parentAlpha) {
    // Without textures (a rebuild that failed) it draws as a plain container.
    // Drawn inside its own passes it is a plain container; the flag stays
    // set until the outer passes end, however often that happens.
    if (mSuperRenderFlag || !mMask || !mImage) {
        DisplayObjectContainer::render(support, parentAlpha);
        return;
    }
    // Held: the mask or a child may drop this object's last owner.
    const auto self = weak_from_this().lock();
    mSuperRenderFlag = true;
    mDrawingPasses = true;
    // Held while drawing: the mask or a child may drop or rebuild the mask
    // and the textures. Then the passes end in the textures they began in,
    // and this frame leaves the object out; the next one shows the change.
    const auto mask = mMask;
    const auto image = mImage;
    const auto maskTexture = mMaskRenderTexture;
    const auto texture = mRenderTexture;
    auto reset = native::utils::ScopeGuard([this]() noexcept {
        mSuperRenderFlag = false;
        mDrawingPasses = false;
        disposeRetiredTextures();
    });
    // A mask already being drawn as one further up leads back here: the
    // object is then drawn as a plain container.
    if (!mask->drawAsMask([&] { maskTexture->draw(mask); })) {
        DisplayObjectContainer::render(support, parentAlpha);
        return;
    }
    if (mRenderTexture != texture) return;
    texture->drawBundled(mDrawBlock);
    if (mImage == image) image->render(support, parentAlpha);
}

void PixelMaskDisplayObject::drawRenderTextures() {
    // The texture whose pass runs this block (render checked it is current).
    const auto texture = mRenderTexture;
    const double scaleX = this->scaleX();
    const double scaleY = this->scaleY();
    const double x = this->x();
    const double y = this->y();
    {
        auto restore = native::utils::ScopeGuard([&]() noexcept {
            setScaleX(scaleX);
            setScaleY(scaleY);
            setX(x);
            setY(y);
        });
        setY(0);
        setX(0);
        setScaleY(1);
        setScaleX(1);
        texture->draw(this);
    }
    if (mRenderTexture == texture) texture->draw(mMaskImage);
}

}  // namespace velmora::extensions
