// A quad that shows a texture. Its vertices map the whole texture onto the
// quad by default; the image takes its size from the texture (from its frame
// when it has one), and the texture adjusts the vertices that go to a batch
// (a sub-texture maps them into its region and pulls them into its frame).
// The adjusted vertices are kept in a cache that only a change rebuilds, so
// a steady image costs one copy of four vertices per frame.
//
//   auto image = std::make_shared<Image>(Texture::fromBitmapData(bitmap));
//   image->setSmoothing(TextureSmoothing::NONE);
//   image->setTexture(other);          // keeps the size
//   image->readjustSize();             // takes the new texture's size
//
// The image holds its texture by shared ownership and never disposes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/display/Quad.h"
#include "velmora/native/NullableString.h"
#include "velmora/utils/VertexData.h"

namespace velmora::native::display {
class Bitmap;
}
namespace velmora::textures {
class Texture;
}

namespace velmora::display {

class Image : public Quad {
public:
    // ArgumentError "Texture cannot be null" for null; the quad's size error
    // for a texture (or frame) of width or height 0.
    explicit Image(std::shared_ptr<textures::Texture> texture);

    std::string qualifiedClassName() const override { return "velmora.display::Image"; }

    // A new image of a texture made from the bitmap (not optimised for
    // rendering into, "bgra", no repeat); the texture is the image's to keep,
    // not to dispose.
    static std::shared_ptr<Image> fromBitmap(const std::shared_ptr<native::display::Bitmap>& bitmap,
                                             bool generateMipMaps = true, double scale = 1);

    // Hands the image to the support's batching with its texture and smoothing.
    void render(core::RenderSupport& support, double parentAlpha) override;
    // The texture-adjusted vertices (refreshed first when something changed):
    // what the copies and batches take.
    const utils::VertexData& batchVertexData() const override;
    void prefetchRenderData() const noexcept override { mVertexDataCache.prefetch(); }

    // The four positions at the current texture's size (its frame's when it
    // has one); no check for a size of 0.
    virtual void readjustSize();
    // Texture coordinates as set on the image, relative to its texture (0 to 1).
    virtual void setTexCoords(std::int32_t vertexID, const Point& coords);
    virtual void setTexCoordsTo(std::int32_t vertexID, double u, double v);
    // Into resultPoint (allocating nothing), or a new point when it is null.
    virtual std::shared_ptr<Point> getTexCoords(
        std::int32_t vertexID, const std::shared_ptr<Point>& resultPoint = nullptr) const;

    virtual const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    // Another texture keeps the size and the coordinates; the stored colours
    // follow its premultiplied-alpha flag. ArgumentError "Texture cannot be
    // null" for null, with nothing changed.
    virtual void setTexture(const std::shared_ptr<textures::Texture>& value);
    virtual const std::string& smoothing() const { return *mSmoothing; }
    // "none", "bilinear" or "trilinear"; ArgumentError "Invalid smoothing
    // mode: " and the name for anything else, with nothing changed.
    virtual void setSmoothing(const std::string& value);

protected:
    void onVertexDataChanged() override { mVertexDataCacheInvalid = true; }

private:
    std::shared_ptr<textures::Texture> mTexture;
    // Never empty; optional only because batching takes a nullable name.
    native::NullableString mSmoothing;
    // The quad's vertices with the texture's adjustment applied.
    mutable utils::VertexData mVertexDataCache;
    mutable bool mVertexDataCacheInvalid = true;
};

}  // namespace velmora::display
