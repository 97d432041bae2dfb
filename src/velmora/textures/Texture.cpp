/*
 * Creates textures from bitmaps, ATF data, embedded assets, plain colors or other textures, and
 * supplies the neutral defaults that subclasses override. Bitmaps and colors go through empty,
 * which picks the GPU size and may wrap the concrete texture in a SubTexture; the content is then
 * uploaded to the root. ATF data brings its own size and format and so makes its concrete texture
 * directly. Factories that fill a texture also give its root a callback that produces the same
 * content again on restore, and a guard disposes the texture if a step before the return throws.
 * Making a GPU texture needs a current context, while fromTexture only wraps an existing texture.
 */
#include "velmora/textures/Texture.h"

#include <cmath>
#include <string_view>

#include "velmora/core/Velmora.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Class.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Bitmap.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/textures/RectangleTexture.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/media/Camera.h"
#include "velmora/native/net/NetStream.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/getQualifiedClassName.h"
#include "velmora/textures/AtfData.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/SubTexture.h"
#include "velmora/textures/TextureOptions.h"
#include "velmora/utils/Color.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/NotSupportedError.h"
#include "velmora/utils/SystemUtil.h"
#include "velmora/utils/getNextPowerOfTwo.h"

namespace velmora::textures {

namespace {

using core::Velmora;

// A scale that is not finite would give sizes that are not either.
double finiteScale(double scale) {
    // Left unchecked, NaN would fail the "> 0" test in resolvedScale and quietly pass for the
    // default scale, while infinity would go through as it is.
    if (!std::isfinite(scale)) {
        throw native::ArgumentError("Texture scale must be a finite number: " +
                                    native::numberToString(scale));
    }
    return scale;
}

// A scale of 0 or less means the content scale factor.
double resolvedScale(double scale) {
    return finiteScale(scale) > 0 ? scale : Velmora::currentContentScaleFactor();
}

// Without a current instance or a known profile the answer is false for every name, so callers
// treat an unknown profile as none of the named ones.
bool currentProfileIs(std::string_view name) {
    const auto& current = Velmora::current();
    return current && current->profile() && *current->profile() == name;
}

// Disposes a texture made by a factory whose later step failed, so that
// neither its GPU texture nor its restore listener stays behind.
auto disposeOnFailure(const std::shared_ptr<Texture>& texture) {
    // The captured pointer keeps the texture alive until the guard is done with it. Callers
    // dismiss the guard as their last step before returning. For a SubTexture made by empty,
    // dispose reaches the concrete texture too, because that SubTexture owns its parent.
    return native::utils::ScopeGuard([texture] { texture->dispose(); });
}

// The client that a stream gets when it is its own client: it takes the
// stream's metadata and does nothing with it.
class MetaDataClient : public native::Object {
public:
    native::Function onMetaData = native::Function::of([](const native::Value&) {});
};

// The restore callback of an embedded asset: a new instance of the class,
// uploaded as what it is.
native::Function uploadNewAsset(const std::shared_ptr<ConcreteTexture>& root,
                                std::shared_ptr<native::Class> assetClass) {
    // The callback is handed to the root itself, so a strong pointer in it would make the root
    // keep itself alive. The class is held strongly, since each restore needs it for a new
    // instance.
    return native::Function::of([weakRoot = std::weak_ptr(root),
                                 assetClass = std::move(assetClass)] {
        const auto texture = weakRoot.lock();
        // Checked before the asset is created, so that no instance is made for a texture that is
        // gone.
        if (!texture) return;
        const auto asset = assetClass->newInstance();
        if (const auto bitmap = std::dynamic_pointer_cast<native::display::Bitmap>(asset)) {
            texture->uploadBitmap(bitmap);
        } else if (const auto bytes = std::dynamic_pointer_cast<native::utils::ByteArray>(asset)) {
            texture->uploadAtfData(bytes, 0);
        } else {
            throw native::ArgumentError("Invalid asset type: " +
                                        native::utils::getQualifiedClassName(asset));
        }
    });
}

// The restore callback of an uploaded bitmap: the same bitmap again.
native::Function uploadAgain(const std::shared_ptr<ConcreteTexture>& root,
                             std::shared_ptr<native::display::BitmapData> data) {
    // The bitmap data is shared, not copied: it stays in memory as long as this callback does, and
    // pixels changed in the meantime show up after a restore.
    return native::Function::of([weakRoot = std::weak_ptr(root), data = std::move(data)] {
        if (auto texture = weakRoot.lock()) texture->uploadBitmapData(data);
    });
}

// "Invalid texture size: 5000 x 10; the largest that the profile
// "baselineConstrained" draws is 2048 x 2048 pixels", with the pixels asked
// for when the scale is not 1.
std::string tooLargeMessage(double width, double height, double scale,
                            const native::display3D::Context3D& context) {
    std::string message = "Invalid texture size: " + native::numberToString(width) + " x " +
                          native::numberToString(height);
    // A size of 1500 x 10 at scale 2 adds " at scale 2 (3000 x 20 pixels)". The size in points
    // alone would look as if it fitted a limit of 2048.
    if (scale != 1) {
        message += " at scale " + native::numberToString(scale) + " (" +
                   native::numberToString(width * scale) + " x " +
                   native::numberToString(height * scale) + " pixels)";
    }
    const auto& current = Velmora::current();
    const std::string drawer = current && current->profile()
                                   ? "the profile \"" + *current->profile() + "\""
                                   : std::string("the GPU context");
    const std::string side = std::to_string(context.maxTextureSize());
    return message + "; the largest that " + drawer + " draws is " + side + " x " + side +
           " pixels";
}

}  // namespace

Texture::~Texture() = default;

// The defaults leave the data as it is, for textures whose coordinates need no mapping; SubTexture
// overrides both methods.
void Texture::adjustVertexData(utils::VertexData&, std::int32_t, std::int32_t) {}

void Texture::adjustTexCoords(std::span<double>, std::int32_t, std::int32_t, std::int32_t) {}

// The accessor returns a reference, so the null pointer needs storage that outlives the call;
// hence the static. The same holds for base and format below.
const std::shared_ptr<native::geom::Rectangle>& Texture::frame() const {
    static const std::shared_ptr<Rectangle> none;
    return none;
}

const std::shared_ptr<Texture::TextureBase>& Texture::base() const {
    static const std::shared_ptr<TextureBase> none;
    return none;
}

const std::string& Texture::format() const {
    static const std::string bgra = "bgra";
    return bgra;
}

// --- Factories ------------------------------------------------------------------------------

std::shared_ptr<Texture> Texture::fromData(const native::Value& data,
                                           const std::shared_ptr<TextureOptions>& options) {
    const auto settings = options ? options : std::make_shared<TextureOptions>();
    // A Bitmap stands for its bitmap data.
    native::Value subject = data;
    if (const auto bitmap = data.as<native::display::Bitmap>()) subject = bitmap->bitmapData();
    // A null object stays null through each cast below and so ends in the ArgumentError.
    const auto object = subject.asObject();
    if (const auto cls = std::dynamic_pointer_cast<native::Class>(object)) {
        return fromEmbeddedAsset(cls, settings->mipMapping(),
                                 settings->optimizeForRenderToTexture(), settings->scale(),
                                 settings->format(), settings->repeat());
    }
    if (const auto bitmapData = std::dynamic_pointer_cast<native::display::BitmapData>(object)) {
        return fromBitmapData(bitmapData, settings->mipMapping(),
                              settings->optimizeForRenderToTexture(), settings->scale(),
                              settings->format(), settings->repeat());
    }
    if (const auto bytes = std::dynamic_pointer_cast<native::utils::ByteArray>(object)) {
        // The format and render-to-texture options are not passed on, because fromAtfData takes
        // the format from the data and makes no render target. Of the branches here, this one
        // alone uses onReady.
        return fromAtfData(bytes, settings->scale(), settings->mipMapping(), settings->onReady(),
                           settings->repeat());
    }
    throw native::ArgumentError("Unsupported 'data' type: " +
                                native::utils::getQualifiedClassName(subject));
}

std::shared_ptr<Texture> Texture::fromEmbeddedAsset(
    const std::shared_ptr<native::Class>& assetClass, bool mipMapping,
    bool optimizeForRenderToTexture, double scale, const std::string& format, bool repeat) {
    if (!assetClass) throw native::TypeError::nullReference();
    std::shared_ptr<Texture> texture;
    {
        // Dropped before returning: restores make new instances of the class.
        const auto asset = assetClass->newInstance();
        if (const auto bitmap = std::dynamic_pointer_cast<native::display::Bitmap>(asset)) {
            texture =
                fromBitmap(bitmap, mipMapping, optimizeForRenderToTexture, scale, format, repeat);
        } else if (const auto bytes = std::dynamic_pointer_cast<native::utils::ByteArray>(asset)) {
            // No async callback is given, as this factory has no parameter for one.
            texture = fromAtfData(bytes, scale, mipMapping, nullptr, repeat);
        } else {
            throw native::ArgumentError("Invalid asset type: " +
                                        native::utils::getQualifiedClassName(asset));
        }
    }
    auto guard = disposeOnFailure(texture);
    const auto root = texture->root();
    // Takes the place of the callback that the bitmap or ATF factory has just set. That one holds
    // the pixels or bytes of the first instance, which would otherwise stay in memory with the
    // texture.
    root->setOnRestore(uploadNewAsset(root, assetClass));
    guard.dismiss();
    return texture;
}

std::shared_ptr<Texture> Texture::fromBitmap(const std::shared_ptr<native::display::Bitmap>& bitmap,
                                             bool generateMipMaps, bool optimizeForRenderToTexture,
                                             double scale, const std::string& format, bool repeat) {
    if (!bitmap) throw native::TypeError::nullReference();
    return fromBitmapData(bitmap->bitmapData(), generateMipMaps, optimizeForRenderToTexture, scale,
                          format, repeat);
}

std::shared_ptr<Texture> Texture::fromBitmapData(
    const std::shared_ptr<native::display::BitmapData>& data, bool generateMipMaps,
    bool optimizeForRenderToTexture, double scale, const std::string& format, bool repeat) {
    if (!data) throw native::TypeError::nullReference();
    // Divided by the scale that empty would use, never by 0 or a negative one.
    const double pixelsPerPoint = resolvedScale(scale);
    // The size is given in points, and empty multiplies it by the same scale again: 300 x 200
    // pixels at scale 2 become 150 x 100 points and then 300 x 200 pixels once more.
    auto texture =
        empty(data->width() / pixelsPerPoint, data->height() / pixelsPerPoint, true,
              generateMipMaps, optimizeForRenderToTexture, pixelsPerPoint, format, repeat);
    auto guard = disposeOnFailure(texture);
    const auto root = texture->root();
    // The pixels go to the root, not to the SubTexture that empty may return. Its region starts at
    // (0, 0), so the bitmap's top left corner is the same in both.
    root->uploadBitmapData(data);
    // Replaces the callback from empty, which would only clear the texture on a restore.
    root->setOnRestore(uploadAgain(root, data));
    guard.dismiss();
    return texture;
}

std::shared_ptr<Texture> Texture::fromAtfData(const std::shared_ptr<native::utils::ByteArray>& data,
                                              double scale, bool useMipMaps,
                                              const native::Function& async, bool repeat) {
    const auto& context = Velmora::currentContext();
    if (!context) throw utils::MissingContextError::tooEarly();
    // The scale is only checked here, before the data is parsed and anything is created on the
    // GPU; the value itself is passed on unchanged.
    finiteScale(scale);
    const AtfData atfData(data);
    // Exponents of 31 and more give sides that no texture can have.
    if (atfData.width() < 1 || atfData.height() < 1) {
        throw native::ArgumentError("Invalid ATF texture size: " + std::to_string(atfData.width()) +
                                    " x " + std::to_string(atfData.height()));
    }
    std::shared_ptr<TextureBase> base =
        context->createTexture(atfData.width(), atfData.height(), atfData.format(), false, 0);
    // Mipmaps count only when they are asked for and the data holds more than one texture; with a
    // single one the flag is false whatever useMipMaps says. The two false arguments say that the
    // alpha is not premultiplied and that the texture is no render target.
    auto texture = std::make_shared<ConcreteTexture>(
        std::move(base), atfData.format(), atfData.width(), atfData.height(),
        useMipMaps && atfData.numTextures() > 1, false, false, scale, repeat);
    auto guard = disposeOnFailure(texture);
    texture->uploadAtfData(data, 0, async);
    // The restore upload leaves out async, so the caller's callback belongs to the first upload
    // alone. The bytes are shared with the caller and read again on each restore, so they must
    // keep their content while the texture is in use.
    texture->setOnRestore(native::Function::of([weakTexture = std::weak_ptr(texture), data] {
        if (auto texture = weakTexture.lock()) texture->uploadAtfData(data, 0);
    }));
    guard.dismiss();
    return texture;
}

std::shared_ptr<Texture> Texture::fromNetStream(
    const std::shared_ptr<native::net::NetStream>& stream, double scale,
    const native::Function& onComplete) {
    if (!stream) throw native::TypeError::nullReference();
    // A stream that is its own client gets one that takes its metadata.
    const auto client = stream->client().asObject();
    // Compares identity: a client that the caller has set is a different object and stays in
    // place.
    if (client && client == stream) {
        stream->setClient(std::make_shared<MetaDataClient>());
    }
    return fromVideoAttachment("NetStream", stream, scale, onComplete);
}

std::shared_ptr<Texture> Texture::fromCamera(const std::shared_ptr<native::media::Camera>& camera,
                                             double scale, const native::Function& onComplete) {
    return fromVideoAttachment("Camera", camera, scale, onComplete);
}

std::shared_ptr<Texture> Texture::fromVideoAttachment(const std::string&,
                                                      const std::shared_ptr<native::Object>&,
                                                      double, const native::Function&) {
    // Platform support is tested before the context, so an unsupported platform is reported as
    // such even when there is no context yet. Each path through this method throws, and none of
    // the arguments is read.
    if (!utils::SystemUtil::supportsVideoTexture()) {
        throw utils::NotSupportedError("Video Textures are not supported on this platform");
    }
    if (!Velmora::currentContext()) throw utils::MissingContextError::tooEarly();
    // The host's context makes no video textures to attach a source to.
    throw utils::NotSupportedError("Video Textures are not supported on this platform");
}

std::shared_ptr<Texture> Texture::fromColor(double width, double height, std::uint32_t color,
                                            bool optimizeForRenderToTexture, double scale,
                                            const std::string& format) {
    auto texture =
        empty(width, height, true, false, optimizeForRenderToTexture, scale, format, false);
    auto guard = disposeOnFailure(texture);
    const auto root = texture->root();
    // Brings the alpha from 0 to 255 into the range 0 to 1: 128 becomes about 0.502.
    const double alpha = utils::Color::getAlpha(color) / 255.0;
    root->clear(color, alpha);
    // The color and alpha are captured by value, since the callback set by empty calls clear
    // without them and would lose the fill.
    root->setOnRestore(native::Function::of([weakRoot = std::weak_ptr(root), color, alpha] {
        if (auto texture = weakRoot.lock()) texture->clear(color, alpha);
    }));
    guard.dismiss();
    return texture;
}

std::shared_ptr<Texture> Texture::empty(double width, double height, bool premultipliedAlpha,
                                        bool mipMapping, bool optimizeForRenderToTexture,
                                        double scale, const std::string& format, bool repeat) {
    const double pixelsPerPoint = resolvedScale(scale);
    const auto& context = Velmora::currentContext();
    if (!context) throw utils::MissingContextError::tooEarly();
    const double pixelWidth = width * pixelsPerPoint;
    const double pixelHeight = height * pixelsPerPoint;
    // Beyond an int a size would wrap to one that nobody asked for.
    constexpr double LARGEST = 2147483647.0;
    // The comparisons are negated on purpose: NaN compares false with everything, so it is refused
    // here too, while "> LARGEST" would let it pass.
    if (!(std::abs(pixelWidth) <= LARGEST) || !(std::abs(pixelHeight) <= LARGEST)) {
        throw native::ArgumentError("Invalid texture size: " + native::numberToString(width) +
                                    " x " + native::numberToString(height));
    }
    // Rectangle textures may have sides that are not powers of two but support neither mipmaps nor
    // repeating, so each condition must hold. An image of 300 x 200 pixels then takes exactly that
    // size, and otherwise 512 x 256.
    const bool useRectangle = !mipMapping && !repeat && !currentProfileIs("baselineConstrained") &&
                              native::system::HostFeatures::current().rectangleTextures &&
                              format.find("compressed") == std::string::npos;

    std::int32_t gpuWidth = 0;
    std::int32_t gpuHeight = 0;
    std::shared_ptr<TextureBase> base;
    if (useRectangle) {
        // The small subtraction absorbs floating-point noise: 100.0000000001 gives 100 and not
        // 101, while a real fraction such as 100.2 still rounds up to 101.
        gpuWidth = native::toInt32(std::ceil(pixelWidth - 0.000000001));
        gpuHeight = native::toInt32(std::ceil(pixelHeight - 0.000000001));
    } else {
        gpuWidth = utils::getNextPowerOfTwo(pixelWidth);
        gpuHeight = utils::getNextPowerOfTwo(pixelHeight);
    }
    // The context would name the GPU size, which nobody asked for.
    if (gpuWidth > context->maxTextureSize() || gpuHeight > context->maxTextureSize()) {
        throw native::ArgumentError(tooLargeMessage(width, height, pixelsPerPoint, *context));
    }
    if (useRectangle) {
        base = context->createRectangleTexture(gpuWidth, gpuHeight, format,
                                               optimizeForRenderToTexture);
    } else {
        base = context->createTexture(gpuWidth, gpuHeight, format, optimizeForRenderToTexture, 0);
    }

    // The concrete texture gets the GPU size, which may be larger than the size asked for; the
    // SubTexture below hides the difference.
    auto concrete = std::make_shared<ConcreteTexture>(
        std::move(base), format, gpuWidth, gpuHeight, mipMapping, premultipliedAlpha,
        optimizeForRenderToTexture, pixelsPerPoint, repeat);
    auto guard = disposeOnFailure(concrete);
    // An empty texture has no content to upload again, so a restore just clears it. Factories that
    // build on this method set their own callback afterwards.
    concrete->setOnRestore(native::Function::of([weakTexture = std::weak_ptr(concrete)] {
        if (auto texture = weakTexture.lock()) texture->clear();
    }));
    std::shared_ptr<Texture> result = concrete;
    // Wraps only when the GPU texture is really larger: 300 pixels in 512 leave 212 unused, while
    // differences below 0.001 count as rounding. The region is in points, so width and height are
    // passed without the scale. The SubTexture owns its parent, because the caller gets just the
    // wrapper and disposing it must release the GPU texture as well.
    if (gpuWidth - pixelWidth >= 0.001 || gpuHeight - pixelHeight >= 0.001) {
        result = std::make_shared<SubTexture>(
            concrete, std::make_shared<native::geom::Rectangle>(0, 0, width, height), true);
    }
    guard.dismiss();
    return result;
}

std::shared_ptr<Texture> Texture::fromTexture(const std::shared_ptr<Texture>& texture,
                                              const std::shared_ptr<Rectangle>& region,
                                              const std::shared_ptr<Rectangle>& frame,
                                              bool rotated) {
    // The parent is not owned, so several regions can share one texture and disposing one of them
    // leaves the others usable. A null texture is refused by the constructor.
    return std::make_shared<SubTexture>(texture, region, false, frame, rotated);
}

std::int32_t Texture::maxSize() {
    const auto& current = Velmora::current();
    if (!current) return 2048;
    // A current instance whose profile is not known yet gets 4096, whereas no instance at all gets
    // 2048. The check in empty does not use this value but asks the context for its own limit.
    return currentProfileIs("baseline") || currentProfileIs("baselineConstrained") ? 2048 : 4096;
}

}  // namespace velmora::textures
