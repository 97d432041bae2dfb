/*
 * Copies texture settings and settles the scale.
 */
#include "velmora/textures/TextureOptions.h"

#include "velmora/core/Velmora.h"

namespace velmora::textures {

TextureOptions::TextureOptions(double scale, bool mipMapping, std::string format, bool repeat)
    : mScale(scale), mFormat(std::move(format)), mMipMapping(mipMapping), mRepeat(repeat) {}

// The constructor takes four of the values; the other two are set by hand, so a new field needs a
// line here.
std::shared_ptr<TextureOptions> TextureOptions::clone() const {
    auto copy = std::make_shared<TextureOptions>(mScale, mMipMapping, mFormat, mRepeat);
    copy->mOptimizeForRenderToTexture = mOptimizeForRenderToTexture;
    copy->mOnReady = mOnReady;
    return copy;
}

void TextureOptions::setScale(double value) {
    // NaN fails the comparison too.
    mScale = value > 0 ? value : core::Velmora::currentContentScaleFactor();
}

}  // namespace velmora::textures
