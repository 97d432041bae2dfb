// Base of the GPU context's textures: a width x height image in 8-bit RGBA
// with its mipmap levels, sampled through Context3D.setTextureAt and drawn
// into through Context3D.setRenderToTexture. It dispatches "textureReady"
// once an asynchronous upload has finished.
//
//   std::shared_ptr<TextureBase> texture = context->createTexture(64, 64, "bgra", true);
//   texture->addEventListener("textureReady", onReady);
//   texture->dispose();
//
// Sampling reads only levels that hold data: the levels from 0 up to the
// first one never written (by an upload, or by drawing into level 0). A
// mipmapped texture that was only drawn into, or whose small levels were
// never uploaded, therefore samples level 0 when minified.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/native/display3D/Context3DTextureFormat.h"
#include "velmora/native/display3D/detail/ContextLink.h"
#include "velmora/native/events/EventDispatcher.h"

namespace velmora::native::display {
class BitmapData;
}

namespace velmora::native::display3D {
namespace detail {
class ContextCore;
}
}  // namespace velmora::native::display3D

namespace velmora::native::display3D::textures {

class TextureBase : public events::EventDispatcher {
public:
    static constexpr const char* TEXTURE_READY = "textureReady";

    ~TextureBase() override;
    std::string qualifiedClassName() const override {
        return "native.display3D.textures::TextureBase";
    }

    // Releases the GPU memory; later uses raise an error. Safe to call twice.
    void dispose();
    // Disposed, or its context is (after a device loss): nothing can use it.
    bool isDisposed() const { return !mLink.holdsGlObjects(); }

    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }
    std::int32_t levels() const { return mLevels; }
    TextureFormat format() const { return mFormat; }
    const detail::ContextLink& link() const { return mLink; }
    unsigned int glTexture() const { return mGlTexture; }

    // --- As a render target (the context checked the call) ---------------------------
    // Binds the texture's framebuffer (made on first use) as the target of
    // draws and clears, drawing into level 0, with a depth and stencil
    // buffer of its own (kept with it) when asked and without one otherwise.
    void attachAsRenderTarget(bool depthAndStencil);
    // Whether the framebuffer, as last attached, has the depth and stencil buffer.
    bool hasDepthAndStencil() const { return mHasDepthAndStencil; }
    // The framebuffer; 0 before the first attach.
    unsigned int framebuffer() const { return mFramebuffer; }

protected:
    // Makes the GL texture with all its levels. The context checked the arguments.
    TextureBase(detail::ContextLink link, std::int32_t width, std::int32_t height,
                std::int32_t levels, TextureFormat format, const char* what);

    // Stores the level's size from the bitmap's top-left corner, colours
    // multiplied by alpha. A bitmap smaller than the level raises an error.
    void uploadBitmap(const std::shared_ptr<display::BitmapData>& source, std::uint32_t level,
                      const char* what);
    // Stores a whole level of 8-bit RGBA texels, rows from the top.
    void uploadTexels(detail::ContextCore& core, std::int32_t level, const std::uint8_t* rgba);
    std::int32_t levelWidth(std::int32_t level) const;
    std::int32_t levelHeight(std::int32_t level) const;

private:
    // Level `level` holds data now; sampling extends over the levels from 0
    // that all hold data.
    void markWritten(detail::ContextCore& core, std::int32_t level);

    detail::ContextLink mLink;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mLevels;
    TextureFormat mFormat;
    unsigned int mGlTexture = 0;
    // Bit n: level n holds data.
    std::uint32_t mLevelsWritten = 0;
    // The highest level that sampling reads, as GL has it.
    std::int32_t mMaxLevel = 0;
    // Made when the texture first becomes a render target.
    unsigned int mFramebuffer = 0;
    unsigned int mDepthStencil = 0;
    bool mHasDepthAndStencil = false;
};

}  // namespace velmora::native::display3D::textures
