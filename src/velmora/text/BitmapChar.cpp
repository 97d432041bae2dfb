/*
 * Keeps one glyph's texture and metrics for the font's layout, which reads kerning and size to
 * place it and then draws it from the texture.
 */
#include "velmora/text/BitmapChar.h"

#include "velmora/display/Image.h"
#include "velmora/textures/Texture.h"

namespace velmora::text {

BitmapChar::BitmapChar(std::int32_t id, std::shared_ptr<textures::Texture> texture, double xOffset,
                       double yOffset, double xAdvance)
    : mTexture(std::move(texture)),
      mCharID(id),
      mXOffset(xOffset),
      mYOffset(yOffset),
      mXAdvance(xAdvance) {}

BitmapChar::~BitmapChar() = default;

void BitmapChar::addKerning(std::int32_t charID, double amount) {
    if (!mKernings) mKernings = std::make_unique<std::unordered_map<std::int32_t, double>>();
    (*mKernings)[charID] = amount;
}

// Layout passes -1 as the previous character at a line start, so the first glyph gets 0 unless a
// pair was stored under -1.
double BitmapChar::getKerning(std::int32_t charID) const {
    if (!mKernings) return 0;
    const auto found = mKernings->find(charID);
    return found == mKernings->end() ? 0 : found->second;
}

// Repeated letters get separate images over one shared texture, so createSprite can place each on
// its own.
std::shared_ptr<display::Image> BitmapChar::createImage() const {
    return std::make_shared<display::Image>(mTexture);
}

// Without a texture the size is 0, and arrangeChars then advances the pen but outputs nothing for
// the glyph.
double BitmapChar::width() const {
    return mTexture ? mTexture->width() : 0;
}
double BitmapChar::height() const {
    return mTexture ? mTexture->height() : 0;
}

}  // namespace velmora::text
