// Base of the GPU context's textures: a width x height image in 8-bit RGBA
// with its mipmap levels, sampled through Context3D.setTextureAt and drawn
// into through Context3D.setRenderToTexture. It dispatches "textureReady"
// once an asynchronous upload has finished.
//
//   std::shared_ptr<TextureBase> texture = context->createTexture(64, 64, "bgra", true);
//   texture->addEventListener("textureReady", onReady);
//   texture->dispose();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "native/display3D/ContextLink.h"
#include "native/events/EventDispatcher.h"

namespace native::display {
class BitmapData;
}

namespace native::display3D::textures {

class TextureBase : public events::EventDispatcher {
public:
    static constexpr const char* TEXTURE_READY = "textureReady";

    ~TextureBase() override;
    std::string qualifiedClassName() const override {
        return "native.display3D.textures::TextureBase";
    }

    // Releases the GPU memory; later uses raise an error. Safe to call twice.
    void dispose();

    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }
    std::int32_t levels() const { return mLevels; }
    const std::string& format() const { return mFormat; }
    const ContextLink& link() const { return mLink; }
    unsigned int glTexture() const { return mGlTexture; }

protected:
    TextureBase(ContextLink link, std::int32_t width, std::int32_t height, std::int32_t levels,
                std::string format, unsigned int glTexture);

    // Stores the level's size from the bitmap's top-left corner, colours
    // multiplied by alpha. A bitmap smaller than the level raises an error.
    void uploadBitmap(const std::shared_ptr<display::BitmapData>& source, std::uint32_t level,
                      const char* what);
    // Stores a whole level of 8-bit RGBA texels, rows from the top.
    void uploadTexels(Context3D& context, std::int32_t level, const std::uint8_t* rgba);
    std::int32_t levelWidth(std::int32_t level) const;
    std::int32_t levelHeight(std::int32_t level) const;

private:
    friend class native::display3D::Context3D;

    ContextLink mLink;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mLevels;
    std::string mFormat;
    unsigned int mGlTexture;
    // Made when the texture first becomes a render target.
    unsigned int mFramebuffer = 0;
    unsigned int mDepthStencil = 0;
    bool mFramebufferHasDepth = false;
};

}  // namespace native::display3D::textures
