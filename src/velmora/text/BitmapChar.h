// One glyph of a bitmap font: its sub-texture of the font texture, where the
// image lies relative to the pen, how far the pen moves after it, and the
// kerning amounts keyed by the character before it.
//
//   auto glyph = std::make_shared<BitmapChar>(65, region, 0, 2, 6);
//   glyph->addKerning(86, -1);            // "VA": A moves one unit left
//   auto image = glyph->createImage();
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "velmora/native/Object.h"

namespace velmora::textures {
class Texture;
}
namespace velmora::display {
class Image;
}

namespace velmora::text {

class BitmapChar : public native::Object {
public:
    BitmapChar(std::int32_t id, std::shared_ptr<textures::Texture> texture, double xOffset,
               double yOffset, double xAdvance);
    ~BitmapChar() override;
    std::string qualifiedClassName() const override { return "velmora.text::BitmapChar"; }

    // Stores amount for the pair (charID, this glyph), replacing an earlier one.
    virtual void addKerning(std::int32_t charID, double amount);
    // 0 for a pair that was never stored.
    virtual double getKerning(std::int32_t charID) const;
    // A new image of the glyph at the image's default smoothing.
    virtual std::shared_ptr<display::Image> createImage() const;

    virtual std::int32_t charID() const { return mCharID; }
    virtual double xOffset() const { return mXOffset; }
    virtual double yOffset() const { return mYOffset; }
    virtual double xAdvance() const { return mXAdvance; }
    virtual const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    // The glyph texture's size in points.
    virtual double width() const;
    virtual double height() const;

private:
    std::shared_ptr<textures::Texture> mTexture;
    std::int32_t mCharID;
    double mXOffset;
    double mYOffset;
    double mXAdvance;
    // Made on the first addKerning: most glyphs have none.
    std::unique_ptr<std::unordered_map<std::int32_t, double>> mKernings;
};

}  // namespace velmora::text
