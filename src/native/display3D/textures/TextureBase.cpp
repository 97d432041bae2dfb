/*
 * Owns a GL texture, together with the framebuffer and depth-stencil buffer it may gain as a
 * render target, and fills its levels. Bitmaps pass through uploadBitmap, which checks them, crops
 * them to the level and converts them to premultiplied RGBA in scratch memory. uploadTexels then
 * does the GL write, also for subclasses that bring their own texels. The link to the context
 * guards uploads and decides whether there are GL objects left to delete.
 */
#include "native/display3D/textures/TextureBase.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "native/ArgumentError.h"
#include "native/RangeError.h"
#include "native/TypeError.h"
#include "native/display/BitmapData.h"
#include "native/display3D/Context3D.h"

namespace native::display3D::textures {

TextureBase::TextureBase(ContextLink link, std::int32_t width, std::int32_t height,
                         std::int32_t levels, std::string format, unsigned int glTexture)
    : mLink(std::move(link)),
      mWidth(width),
      mHeight(height),
      mLevels(levels),
      mFormat(std::move(format)),
      mGlTexture(glTexture) {}

TextureBase::~TextureBase() {
    dispose();
}

// Runs again from the destructor after an explicit call, so it relies on the link to tell whether
// GL objects are still held. The two optional names are 0 until they are made.
void TextureBase::dispose() {
    if (mLink.holdsGlObjects()) {
        mLink.makeDeviceCurrent();
        glDeleteTextures(1, &mGlTexture);
        if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
        if (mDepthStencil) glDeleteRenderbuffers(1, &mDepthStencil);
    }
    mLink.markDisposed();
}

// Halves per level but never falls below 1: a 64 x 16 texture is 2 x 1 at level 5, where 16 >> 5
// would give 0.
std::int32_t TextureBase::levelWidth(std::int32_t level) const {
    return std::max(1, mWidth >> level);
}

std::int32_t TextureBase::levelHeight(std::int32_t level) const {
    return std::max(1, mHeight >> level);
}

void TextureBase::uploadBitmap(const std::shared_ptr<display::BitmapData>& source,
                               std::uint32_t level, const char* what) {
    Context3D& context = mLink.use(what);
    if (!source) throw TypeError::nullReference();
    // Compared as unsigned before the cast, so a huge level cannot turn negative or reach the
    // shifts in levelWidth and levelHeight.
    if (level >= static_cast<std::uint32_t>(mLevels)) {
        throw RangeError("The texture has no mipmap level " + std::to_string(level) +
                         "; its levels are 0 to " + std::to_string(mLevels - 1));
    }
    const std::int32_t w = levelWidth(static_cast<std::int32_t>(level));
    const std::int32_t h = levelHeight(static_cast<std::int32_t>(level));
    const std::int32_t sourceWidth = source->width(), sourceHeight = source->height();
    if (sourceWidth < w || sourceHeight < h) {
        throw ArgumentError("A bitmap of " + std::to_string(sourceWidth) + " x " +
                            std::to_string(sourceHeight) + " is smaller than level " +
                            std::to_string(level) + " of " + std::to_string(w) + " x " +
                            std::to_string(h));
    }
    const auto pixels = source->pixels();
    std::uint8_t* rgba = context.scratchBytes(std::size_t(w) * h * 4);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Source rows are sourceWidth apart and target rows w apart; a larger bitmap loses its
            // right and bottom parts.
            const std::uint32_t argb = pixels[std::size_t(y) * sourceWidth + x];
            const std::uint32_t a = argb >> 24;
            std::uint8_t* out = rgba + (std::size_t(y) * w + x) * 4;
            // Colours multiplied by alpha, rounded to the nearest.
            out[0] = static_cast<std::uint8_t>((((argb >> 16) & 0xFF) * a + 127) / 255);
            // With alpha 128, a green of 64 becomes (64 * 128 + 127) / 255 = 32. The largest case,
            // 255 * 255 + 127, still divides to 255 and fits the byte.
            out[1] = static_cast<std::uint8_t>((((argb >> 8) & 0xFF) * a + 127) / 255);
            out[2] = static_cast<std::uint8_t>(((argb & 0xFF) * a + 127) / 255);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    uploadTexels(context, static_cast<std::int32_t>(level), rgba);
}

// Expects levelWidth * levelHeight * 4 bytes without gaps. It replaces texels only, so the level's
// storage must already exist.
void TextureBase::uploadTexels(Context3D& context, std::int32_t level, const std::uint8_t* rgba) {
    context.bindTextureForUpload(mGlTexture);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, levelWidth(level), levelHeight(level), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba);
    context.checkGlError("texture upload");
}

}  // namespace native::display3D::textures
