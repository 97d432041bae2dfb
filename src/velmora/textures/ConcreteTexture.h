// The one kind of texture that owns a GPU texture: every texture's root. It
// uploads bitmap data (with a mipmap chain drawn by the host's smoothing
// filter), compressed data and video, clears itself to a colour, and after a
// lost context makes a new GPU texture of the same kind and size and runs
// its restore callback (clearing it to transparent when the callback
// uploaded nothing).
//
//   using namespace velmora;
//   auto base = context->createTexture(64, 64, "bgra", false);
//   auto texture = std::make_shared<ConcreteTexture>(base, "bgra", 64, 64, true, true);
//   texture->uploadBitmapData(bitmap);                       // levels 0 to 6
//   texture->setOnRestore(native::Function::of([bitmap, weak = std::weak_ptr(texture)] {
//       if (auto t = weak.lock()) t->uploadBitmapData(bitmap);
//   }));
//   texture->dispose();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/native/Function.h"
#include "velmora/native/Value.h"
#include "velmora/textures/Texture.h"

namespace velmora::core {
class Velmora;
}

namespace velmora::textures {

class ConcreteTexture : public Texture {
public:
    static constexpr const char* TEXTURE_READY = "textureReady";

    // Owns base, whose size in pixels is width × height. A scale of 0 or less
    // is 1; a scale that is not finite raises ArgumentError. No restore
    // callback, nothing uploaded yet.
    ConcreteTexture(std::shared_ptr<TextureBase> base, std::string format, std::int32_t width,
                    std::int32_t height, bool mipMapping, bool premultipliedAlpha,
                    bool optimizedForRenderTexture = false, double scale = 1, bool repeat = false);
    // Stops listening for new contexts; the GPU texture goes with its last owner.
    ~ConcreteTexture() override;

    std::string qualifiedClassName() const override { return "velmora.textures::ConcreteTexture"; }

    // Releases the GPU texture and the restore callback. Safe to call twice.
    void dispose() override;
    // Whether dispose ran: the GPU texture is gone and must not be sampled.
    bool disposed() const { return mDisposed; }
    bool repeat() const override { return mRepeat; }
    double width() const override { return mWidth / mScale; }
    double height() const override { return mHeight / mScale; }
    double nativeWidth() const override { return mWidth; }
    double nativeHeight() const override { return mHeight; }
    double scale() const override { return mScale; }
    const std::shared_ptr<TextureBase>& base() const override { return mBase; }
    std::shared_ptr<ConcreteTexture> root() const override;
    const std::string& format() const override { return mFormat; }
    bool mipMapping() const override { return mMipMapping; }
    bool premultipliedAlpha() const override { return mPremultipliedAlpha; }
    bool optimizedForRenderTexture() const { return mOptimizedForRenderTexture; }

    // --- Contents ---------------------------------------------------------------------------
    // Level 0 from the bitmap's top-left corner (a bitmap of another size is
    // first placed in a transparent one of the texture's size); on a
    // mipmapped power-of-two texture also each smaller level, drawn from the
    // bitmap at 0.5 to the power of the level with smoothing. The null-reference
    // error for null.
    virtual void uploadBitmapData(const std::shared_ptr<native::display::BitmapData>& data);
    virtual void uploadBitmap(const std::shared_ptr<native::display::Bitmap>& bitmap);
    // Compressed data from offset on, all its levels. async: a function (called
    // through execute with this texture once the GPU texture reports
    // "textureReady") or true makes the upload asynchronous. Error "This
    // texture type does not support ATF data" on a texture that is not a
    // power-of-two texture.
    virtual void uploadAtfData(const std::shared_ptr<native::utils::ByteArray>& data,
                               std::int32_t offset = 0, const native::Value& async = nullptr);
    virtual void attachNetStream(const std::shared_ptr<native::net::NetStream>& netStream,
                                 const native::Function& onComplete = nullptr);
    virtual void attachCamera(const std::shared_ptr<native::media::Camera>& camera,
                              const native::Function& onComplete = nullptr);
    // Attaches a video source: Error "This texture type does not support " +
    // type + " data" unless the GPU texture is a video texture (this host has
    // none).
    virtual void attachVideo(const std::string& type,
                             const std::shared_ptr<native::Object>& attachment,
                             const native::Function& onComplete = nullptr);
    // Fills the whole GPU texture with the colour (0xRRGGBB) and alpha, the
    // channels multiplied by alpha first on a premultiplied texture; drawing
    // then goes to the render target that was in force. MissingContextError
    // without a context.
    virtual void clear(std::uint32_t color = 0, double alpha = 0.0);

    // --- Lost context -------------------------------------------------------------------------
    // The callback that uploads the contents again after a lost context. While
    // lost-context handling is on, a callback is stored and the texture hears
    // the current instance's "context3DCreate" (the null-reference error
    // without a current instance); otherwise, and for null, nothing is stored.
    const native::Function& onRestore() const { return mOnRestore; }
    virtual void setOnRestore(const native::Function& value);
    // A new GPU texture of the kind and size of the present one, nothing
    // uploaded. NotSupportedError "Texture type not supported: " for a kind
    // this class cannot make.
    void createBase();

private:
    // This texture's owner; IllegalOperationError for a texture that no
    // shared_ptr owns (it cannot be listened to weakly).
    std::shared_ptr<ConcreteTexture> owned();
    void onContextCreated();
    void onTextureReady();
    void stopListening();

    std::shared_ptr<TextureBase> mBase;
    std::string mFormat;
    std::int32_t mWidth;
    std::int32_t mHeight;
    bool mMipMapping;
    bool mPremultipliedAlpha;
    bool mOptimizedForRenderTexture;
    double mScale;
    bool mRepeat;
    native::Function mOnRestore;
    bool mDataUploaded = false;
    native::Function mTextureReadyCallback;
    // The instance whose "context3DCreate" the texture hears.
    std::weak_ptr<core::Velmora> mListeningTo;
    bool mDisposed = false;
};

}  // namespace velmora::textures
