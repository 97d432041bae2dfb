/*
 * Allocates an RGBA texture with its mipmap levels, fills them from bitmaps or raw texels, and
 * lets draws go into level 0 through a framebuffer made on demand. Bitmap uploads are converted to
 * premultiplied bytes and pass through uploadTexels. Uploads and target attachment both go through
 * markWritten, whose bit mask of filled levels decides how far sampling may reach.
 */
#include "velmora/native/display3D/textures/TextureBase.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <bit>

#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/detail/ContextCore.h"
#include "velmora/native/display3D/detail/DrawValidator.h"

namespace velmora::native::display3D::textures {

using detail::ContextCore;
using detail::ContextLink;
using detail::DrawValidator;
using detail::GlStateCache;

TextureBase::TextureBase(ContextLink link, std::int32_t width, std::int32_t height,
                         std::int32_t levels, TextureFormat format, const char* what)
    : mLink(std::move(link)), mWidth(width), mHeight(height), mLevels(levels), mFormat(format) {
    // The parameter has been moved from by now, so the link must be reached through the member.
    ContextCore& core = mLink.use(what);
    glGenTextures(1, &mGlTexture);
    core.gl().bindTextureForUpload(mGlTexture);
    // This fixes size and level count for good, so later uploads can only replace texels. Storage
    // is RGBA8 whatever mFormat says.
    glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
    // Nothing is written yet: sampling stays on level 0 until more levels are.
    if (levels > 1) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    core.gl().checkError("texture creation");
}

TextureBase::~TextureBase() {
    dispose();
}

void TextureBase::dispose() {
    // Once the link has let go of the GL objects, the names are not deleted again, as when the
    // destructor follows an explicit dispose().
    if (mLink.holdsGlObjects()) {
        mLink.makeDeviceCurrent();
        glDeleteTextures(1, &mGlTexture);
        if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
        if (mDepthStencil) glDeleteRenderbuffers(1, &mDepthStencil);
    }
    mLink.markDisposed();
}

std::int32_t TextureBase::levelWidth(std::int32_t level) const {
    // Halves per level but never reaches 0: a width of 16 gives 1 at level 4 and still 1 at level
    // 5.
    return std::max(1, mWidth >> level);
}

std::int32_t TextureBase::levelHeight(std::int32_t level) const {
    return std::max(1, mHeight >> level);
}

void TextureBase::attachAsRenderTarget(bool depthAndStencil) {
    ContextCore& core = mLink.use("texture");
    GlStateCache& gl = core.gl();
    const bool made = mFramebuffer == 0;
    if (made) glGenFramebuffers(1, &mFramebuffer);
    gl.bindTarget(mLink.serial(), mFramebuffer, mWidth, mHeight);
    // The colour attachment is kept by the framebuffer, so it is set once, after the bind that it
    // acts on.
    if (made) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mGlTexture,
                               0);
    }
    if (depthAndStencil && mDepthStencil == 0) {
        glGenRenderbuffers(1, &mDepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, mWidth, mHeight);
    }
    // The renderbuffer outlives a detach, so switching back only attaches it again.
    if (depthAndStencil != mHasDepthAndStencil) {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthAndStencil ? mDepthStencil : 0);
        mHasDepthAndStencil = depthAndStencil;
    }
    gl.checkTargetComplete();
    // Draws and clears fill level 0 from now on.
    markWritten(core, 0);
    gl.checkError("setRenderToTexture");
}

void TextureBase::uploadBitmap(const std::shared_ptr<display::BitmapData>& source,
                               std::uint32_t level, const char* what) {
    ContextCore& core = mLink.use(what);
    if (!source) throw TypeError::nullReference();
    // Comes before the level serves as a shift count, as shifting by 32 or more is undefined.
    DrawValidator::checkMipLevel(level, mLevels);
    const std::int32_t w = levelWidth(static_cast<std::int32_t>(level));
    const std::int32_t h = levelHeight(static_cast<std::int32_t>(level));
    const std::int32_t sourceWidth = source->width(), sourceHeight = source->height();
    DrawValidator::checkBitmapCoversLevel(sourceWidth, sourceHeight, level, w, h);
    const auto pixels = source->pixels();
    std::uint8_t* rgba = core.scratchBytes(std::size_t(w) * h * 4);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Source rows step by the bitmap's width and output rows by the level's, which crops a
            // larger bitmap.
            const std::uint32_t argb = pixels[std::size_t(y) * sourceWidth + x];
            const std::uint32_t a = argb >> 24;
            std::uint8_t* out = rgba + (std::size_t(y) * w + x) * 4;
            // Colours multiplied by alpha, rounded to the nearest.
            out[0] = static_cast<std::uint8_t>((((argb >> 16) & 0xFF) * a + 127) / 255);
            // For example, 150 at alpha 200 gives 30127 / 255 = 118, where plain division would
            // give 117.
            out[1] = static_cast<std::uint8_t>((((argb >> 8) & 0xFF) * a + 127) / 255);
            out[2] = static_cast<std::uint8_t>(((argb & 0xFF) * a + 127) / 255);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    core.count(&Context3DCounters::textureUploads);
    uploadTexels(core, static_cast<std::int32_t>(level), rgba);
}

// The buffer must hold levelWidth * levelHeight * 4 bytes without row padding.
void TextureBase::uploadTexels(ContextCore& core, std::int32_t level, const std::uint8_t* rgba) {
    core.gl().bindTextureForUpload(mGlTexture);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, levelWidth(level), levelHeight(level), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba);
    markWritten(core, level);
    core.gl().checkError("texture upload");
}

void TextureBase::markWritten(ContextCore& core, std::int32_t level) {
    mLevelsWritten |= 1u << level;
    // Counts the unbroken run of set bits from level 0: mask 1011 gives 1, and writing level 2
    // makes it 1111 and gives 3. With level 0 unwritten the run is 0, clamped to level 0.
    const std::int32_t maxLevel = std::max(0, std::countr_one(mLevelsWritten) - 1);
    if (maxLevel == mMaxLevel) return;
    core.gl().bindTextureForUpload(mGlTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    mMaxLevel = maxLevel;
}

}  // namespace velmora::native::display3D::textures
