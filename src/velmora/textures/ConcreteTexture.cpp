/*
 * Moves pixels into one owned GPU texture and rebuilds that texture when a new context is created.
 * Uploads choose their path by the dynamic type of mBase and set mDataUploaded once the GPU
 * texture has accepted the data. setOnRestore is what registers for the context event, so a
 * texture without a stored callback is not rebuilt here. On that event onContextCreated calls
 * createBase, which resets mDataUploaded, then the restore callback, and clears the texture if the
 * flag is still false.
 */
#include "velmora/textures/ConcreteTexture.h"

#include <algorithm>
#include <cmath>

#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/events/Event.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Log.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Bitmap.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/textures/RectangleTexture.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/media/Camera.h"
#include "velmora/native/net/NetStream.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/Color.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/NotSupportedError.h"
#include "velmora/utils/execute.h"

namespace velmora::textures {

namespace {

using core::Velmora;
using native::display::BitmapData;
namespace gpu = native::display3D::textures;

// Compared for exact equality with qualifiedClassName() in createBase and attachVideo, whereas the
// uploads test the type with dynamic_cast.
constexpr const char* POWER_OF_TWO_KIND = "native.display3D.textures::Texture";
constexpr const char* RECTANGLE_KIND = "native.display3D.textures::RectangleTexture";
constexpr const char* VIDEO_KIND = "native.display3D.textures::VideoTexture";

double checkedScale(double scale) {
    // Tested before the comparison below, because NaN > 0 is false and NaN would otherwise quietly
    // become 1. The result is always finite and above 0, so width() and height() can divide by it;
    // a scale of -2 or 0 gives 1.
    if (!std::isfinite(scale)) {
        throw native::ArgumentError("Texture scale must be a finite number: " +
                                    native::numberToString(scale));
    }
    return scale > 0 ? scale : 1.0;
}

// A colour channel times alpha, cut to an integer.
std::int32_t scaledChannel(std::int32_t channel, double alpha) {
    // Channel 255 at alpha 0.5 is 127.5 and becomes 127. The lower bound matters for a negative
    // alpha, which yields 0.
    return std::clamp(native::toInt32(channel * alpha), 0, 255);
}

}  // namespace

ConcreteTexture::ConcreteTexture(std::shared_ptr<TextureBase> base, std::string format,
                                 std::int32_t width, std::int32_t height, bool mipMapping,
                                 bool premultipliedAlpha, bool optimizedForRenderTexture,
                                 double scale, bool repeat)
    : mBase(std::move(base)),
      mFormat(std::move(format)),
      mWidth(width),
      mHeight(height),
      mMipMapping(mipMapping),
      mPremultipliedAlpha(premultipliedAlpha),
      mOptimizedForRenderTexture(optimizedForRenderTexture),
      mScale(checkedScale(scale)),
      mRepeat(repeat) {}

ConcreteTexture::~ConcreteTexture() {
    // No shared_ptr owns the texture any more at this point, so stopListening identifies the
    // listener by the raw this pointer instead of through owned().
    stopListening();
}

std::shared_ptr<ConcreteTexture> ConcreteTexture::root() const {
    // Null when no shared_ptr owns this texture, because the weak pointer then has nothing to
    // lock; owned() turns that case into an error.
    return std::static_pointer_cast<ConcreteTexture>(
        std::const_pointer_cast<native::Object>(weak_from_this().lock()));
}

std::shared_ptr<ConcreteTexture> ConcreteTexture::owned() {
    auto self = root();
    if (!self) throw native::IllegalOperationError("Texture not owned by a shared_ptr");
    return self;
}

void ConcreteTexture::dispose() {
    if (mDisposed) return;
    // Set before the releases so that a nested call returns at once. onContextCreated also reads
    // it after the restore callback, which may have disposed the texture.
    mDisposed = true;
    if (mBase) {
        mBase->removeEventListener(TEXTURE_READY,
                                   native::Function::bind(this, &ConcreteTexture::onTextureReady));
        mBase->dispose();
    }
    // A null callback takes the branch that stores nothing, so this needs neither a current
    // instance nor a shared owner; it removes the context listener and drops the callback.
    setOnRestore(nullptr);
    mTextureReadyCallback = nullptr;
}

// --- Contents -------------------------------------------------------------------------------

void ConcreteTexture::uploadBitmap(const std::shared_ptr<native::display::Bitmap>& bitmap) {
    if (!bitmap) throw native::TypeError::nullReference();
    uploadBitmapData(bitmap->bitmapData());
}

void ConcreteTexture::uploadBitmapData(const std::shared_ptr<BitmapData>& data) {
    if (!data) throw native::TypeError::nullReference();
    std::shared_ptr<BitmapData> source = data;
    std::shared_ptr<BitmapData> copy;
    // Captures copy by reference, so it sees the bitmap made below and releases it even when an
    // upload raises. The caller's own bitmap is never disposed here.
    const auto disposeCopy = native::utils::ScopeGuard([&] {
        if (copy) copy->dispose();
    });
    // A 100 × 50 bitmap for a 128 × 64 texture leaves the right and bottom margins transparent,
    // and a larger one is cropped. Everything below then works from a source of exactly the
    // texture's size.
    if (data->width() != mWidth || data->height() != mHeight) {
        copy = std::make_shared<BitmapData>(mWidth, mHeight, true, 0);
        copy->copyPixels(data, *data->rect(), native::geom::Point(0, 0));
        source = copy;
    }

    if (auto* texture = dynamic_cast<gpu::Texture*>(mBase.get())) {
        texture->uploadFromBitmapData(source, 0);
        if (mMipMapping && source->width() > 1 && source->height() > 1) {
            std::int32_t w = source->width() >> 1;
            std::int32_t h = source->height() >> 1;
            std::uint32_t level = 1;
            // One canvas of level 1's size; level n is its top-left w × h.
            const auto canvas = std::make_shared<BitmapData>(w, h, true, 0);
            const auto disposeCanvas = native::utils::ScopeGuard([&] { canvas->dispose(); });
            // Maps the full-size source onto level 1 and is halved after each upload, so level 3
            // is drawn at 0.125. Each level is drawn from the source, not from the level before
            // it.
            const auto matrix = std::make_shared<native::geom::Matrix>(0.5, 0, 0, 0.5, 0, 0);
            native::geom::Rectangle bounds;
            // Runs until both sides have reached 0, so the longer side decides the number of
            // levels. For 8 × 2 the uploads are 4 × 1, 2 × 1 and 1 × 1 as levels 1 to 3.
            while (w >= 1 || h >= 1) {
                // A side that halved to 0 is still one pixel of the level, so
                // the previous level's pixels there are cleared too.
                bounds.setTo(0, 0, std::max(w, 1), std::max(h, 1));
                canvas->fillRect(bounds, 0);
                canvas->draw(source, matrix, nullptr, std::nullopt, nullptr, true);
                texture->uploadFromBitmapData(canvas, level);
                ++level;
                matrix->scale(0.5, 0.5);
                w >>= 1;
                h >>= 1;
            }
        }
    } else if (auto* rectangle = dynamic_cast<gpu::RectangleTexture*>(mBase.get())) {
        rectangle->uploadFromBitmapData(source);
    } else {
        // Also reached when mBase is null, since both casts then give null.
        throw native::Error("This texture type does not support bitmap data");
    }
    mDataUploaded = true;
}

void ConcreteTexture::uploadAtfData(const std::shared_ptr<native::utils::ByteArray>& data,
                                    std::int32_t offset, const native::Value& async) {
    const native::Function callback = async.asFunction();
    // A function means asynchronous with a notification, true means asynchronous without one, and
    // other values, null included, upload synchronously.
    const bool isAsync =
        callback || (async.kind() == native::Value::Kind::Boolean && async.toBoolean());
    auto* texture = dynamic_cast<gpu::Texture*>(mBase.get());
    if (!texture) throw native::Error("This texture type does not support ATF data");
    texture->uploadCompressedTextureFromByteArray(data, static_cast<std::uint32_t>(offset),
                                                  isAsync);
    // "textureReady" comes on a later turn, so listening after a refused
    // upload's check leaves nothing behind.
    if (callback) {
        // One callback is held at a time: a second upload with a function before the event
        // replaces the first. The weak binding keeps the GPU texture's listener from holding this
        // texture alive, and requires that a shared_ptr owns it.
        mTextureReadyCallback = callback;
        mBase->addEventListener(TEXTURE_READY,
                                native::Function::bindWeak(
                                    std::static_pointer_cast<ConcreteTexture>(shared_from_this()),
                                    &ConcreteTexture::onTextureReady));
    }
    // Set as soon as the upload is accepted, even an asynchronous one, so a restore callback that
    // starts one is not followed by a clear.
    mDataUploaded = true;
}

void ConcreteTexture::onTextureReady() {
    if (mBase) {
        mBase->removeEventListener(TEXTURE_READY,
                                   native::Function::bind(this, &ConcreteTexture::onTextureReady));
    }
    // Taken out of the member before the call, so that the callback can start another upload with
    // its own function without losing it afterwards.
    const native::Function callback = std::move(mTextureReadyCallback);
    mTextureReadyCallback = nullptr;
    utils::execute(callback, root());
}

void ConcreteTexture::attachNetStream(const std::shared_ptr<native::net::NetStream>& netStream,
                                      const native::Function& onComplete) {
    attachVideo("NetStream", netStream, onComplete);
}

void ConcreteTexture::attachCamera(const std::shared_ptr<native::media::Camera>& camera,
                                   const native::Function& onComplete) {
    attachVideo("Camera", camera, onComplete);
}

// Both paths raise, so the source and the completion function are left unnamed. The type only
// fills in the message, as in "does not support Camera data".
void ConcreteTexture::attachVideo(const std::string& type, const std::shared_ptr<native::Object>&,
                                  const native::Function&) {
    // This host makes no video textures, so no GPU texture can take a source.
    if (!mBase || mBase->qualifiedClassName() != VIDEO_KIND) {
        throw native::Error("This texture type does not support " + type + " data");
    }
    throw utils::NotSupportedError("Video Textures are not supported on this platform");
}

void ConcreteTexture::clear(std::uint32_t color, double alpha) {
    const auto& context = Velmora::currentContext();
    if (!context) throw utils::MissingContextError();
    // On a premultiplied texture 0xFF8040 at alpha 0.5 becomes 0x7F4020 (127, 64, 32), while alpha
    // itself is passed on unchanged. From alpha 1 up the colour is used as given.
    if (mPremultipliedAlpha && alpha < 1.0) {
        color = utils::Color::rgb(scaledChannel(utils::Color::getRed(color), alpha),
                                  scaledChannel(utils::Color::getGreen(color), alpha),
                                  scaledChannel(utils::Color::getBlue(color), alpha));
    }
    context->setRenderToTexture(mBase, false, 0, 0, 0);
    try {
        core::RenderSupport::clear(color, alpha);
    } catch (const native::Error&) {
        // A clear the context refuses leaves the texture as it was.
    }
    // A clear during a pass into a render target leaves that target in force.
    core::RenderSupport::restoreRenderTarget();
    mDataUploaded = true;
}

// --- Lost context -------------------------------------------------------------------------

void ConcreteTexture::setOnRestore(const native::Function& value) {
    // With lost-context handling off, a callback counts as null: it is not kept, and an earlier
    // one is dropped too.
    const bool store = Velmora::handleLostContext() && value;
    const auto& current = Velmora::current();
    // Checked first, so that a refused call changes nothing.
    if (store && !current) throw native::TypeError::nullReference();
    // Built before stopListening because owned() can raise, and the earlier registration must then
    // still be in place.
    const auto listener =
        store ? native::Function::bindWeak(owned(), &ConcreteTexture::onContextCreated) : nullptr;
    // Removes the earlier registration first, so replacing the callback leaves one listener even
    // if the current instance has changed since.
    stopListening();
    if (!store) {
        mOnRestore = nullptr;
        return;
    }
    mOnRestore = value;
    current->addEventListener(events::Event::CONTEXT3D_CREATE, listener);
    mListeningTo = current;
}

void ConcreteTexture::stopListening() {
    // The instance is held weakly; once it is gone there is no listener left to remove.
    if (auto instance = mListeningTo.lock()) {
        instance->removeEventListener(
            events::Event::CONTEXT3D_CREATE,
            native::Function::bind(this, &ConcreteTexture::onContextCreated));
    }
    mListeningTo.reset();
}

void ConcreteTexture::createBase() {
    const auto& context = Velmora::currentContext();
    if (!context) throw utils::MissingContextError();
    // The old GPU texture is the only record of which kind to make, so it is read before mBase is
    // replaced. If creation raises, mBase still holds the old one.
    const std::string kind = mBase ? mBase->qualifiedClassName() : "null";
    if (kind == POWER_OF_TWO_KIND) {
        mBase = context->createTexture(mWidth, mHeight, mFormat, mOptimizedForRenderTexture, 0);
    } else if (kind == RECTANGLE_KIND) {
        mBase =
            context->createRectangleTexture(mWidth, mHeight, mFormat, mOptimizedForRenderTexture);
    } else {
        throw utils::NotSupportedError("Texture type not supported: " + kind);
    }
    // Only uploads made after this point count, which is how onContextCreated can tell whether the
    // restore callback supplied contents.
    mDataUploaded = false;
}

void ConcreteTexture::onContextCreated() {
    try {
        createBase();
    } catch (const native::Error& e) {
        native::trace("[Velmora] A texture could not be restored:", e.message());
        return;
    }
    if (mOnRestore) {
        // A copy: a one-time callback may let go of itself (setOnRestore(nullptr)
        // or dispose) while it runs.
        const native::Function onRestore = mOnRestore;
        // One texture whose contents cannot be made again (its bitmap was
        // disposed, say) must not keep the others from being restored.
        try {
            onRestore.call({});
        } catch (const native::Error& e) {
            native::trace("[Velmora] Texture restore failed, cleared to transparent:",
                          e.toString());
            // The callback may have finished an upload before raising; resetting the flag makes
            // the clear below run regardless.
            mDataUploaded = false;
        }
        // Disposed by the callback: there is no GPU texture left to clear.
        if (mDisposed) return;
    }
    if (!mDataUploaded) clear();
}

}  // namespace velmora::textures
