/*
 * Draws a texture on a quad by handing the quad, the texture and the smoothing mode to the render
 * support's batch. Vertices exist twice: the setters change mVertexData, and batchVertexData
 * copies it into a cache and has the texture adjust that copy when the cache is marked invalid.
 * Changes to mVertexData after construction are followed by onVertexDataChanged.
 */
#include "velmora/display/Image.h"

#include "velmora/core/RenderSupport.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/TypeError.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureSmoothing.h"

namespace velmora::display {

namespace {

// Runs while the base class's arguments are evaluated, so a null texture raises the error before
// any part of the image is built.
const textures::Texture& checked(const std::shared_ptr<textures::Texture>& texture) {
    if (!texture) throw native::ArgumentError("Texture cannot be null");
    return *texture;
}

// The size an image of the texture takes: its frame's, else its own.
double widthOf(const textures::Texture& texture) {
    const auto& frame = texture.frame();
    return frame ? frame->width : texture.width();
}

double heightOf(const textures::Texture& texture) {
    const auto& frame = texture.frame();
    return frame ? frame->height : texture.height();
}

}  // namespace

// The base reads the parameter before it is moved into mTexture. The cache has to read mTexture
// instead, which must therefore be declared ahead of it.
Image::Image(std::shared_ptr<textures::Texture> texture)
    : Quad(widthOf(checked(texture)), heightOf(checked(texture)), 0xffffff,
           checked(texture).premultipliedAlpha()),
      mTexture(std::move(texture)),
      mSmoothing(textures::TextureSmoothing::BILINEAR),
      mVertexDataCache(4, mTexture->premultipliedAlpha()) {
    mVertexData.setTexCoords(0, 0, 0);
    mVertexData.setTexCoords(1, 1, 0);
    mVertexData.setTexCoords(2, 0, 1);
    mVertexData.setTexCoords(3, 1, 1);
    mVertexDataCacheInvalid = true;
}

std::shared_ptr<Image> Image::fromBitmap(const std::shared_ptr<native::display::Bitmap>& bitmap,
                                         bool generateMipMaps, double scale) {
    return std::make_shared<Image>(
        textures::Texture::fromBitmap(bitmap, generateMipMaps, false, scale, "bgra", false));
}

void Image::render(core::RenderSupport& support, double parentAlpha) {
    support.batchQuad(*this, parentAlpha, mTexture, mSmoothing);
}

const utils::VertexData& Image::batchVertexData() const {
    if (mVertexDataCacheInvalid) {
        mVertexDataCacheInvalid = false;
        // The texture adjusts only the copy. Adjusting mVertexData itself would apply the change
        // again on every rebuild.
        mVertexData.copyTo(mVertexDataCache, 0, 0, 4);
        mTexture->adjustVertexData(mVertexDataCache, 0, 4);
    }
    return mVertexDataCache;
}

// Overwrites all four corner positions, in the same order as the constructor's texture
// coordinates: top left, top right, bottom left, bottom right.
void Image::readjustSize() {
    const auto& texture = this->texture();
    const double width = widthOf(*texture);
    const double height = heightOf(*texture);
    mVertexData.setPosition(0, 0, 0);
    mVertexData.setPosition(1, width, 0);
    mVertexData.setPosition(2, 0, height);
    mVertexData.setPosition(3, width, height);
    onVertexDataChanged();
}

void Image::setTexCoords(std::int32_t vertexID, const Point& coords) {
    setTexCoordsTo(vertexID, coords.x, coords.y);
}

void Image::setTexCoordsTo(std::int32_t vertexID, double u, double v) {
    mVertexData.setTexCoords(vertexID, u, v);
    onVertexDataChanged();
}

// Reads the coordinates as they were set, not those the texture has adjusted in the cache.
std::shared_ptr<Image::Point> Image::getTexCoords(std::int32_t vertexID,
                                                  const std::shared_ptr<Point>& resultPoint) const {
    auto point = resultPoint ? resultPoint : std::make_shared<Point>();
    mVertexData.getTexCoords(vertexID, *point);
    return point;
}

// The corner positions stay as they are, so a texture of another size is stretched to the old quad
// until readjustSize is called.
void Image::setTexture(const std::shared_ptr<textures::Texture>& value) {
    if (!value) throw native::ArgumentError("Texture cannot be null");
    if (value == mTexture) return;
    mTexture = value;
    const bool premultiplied = value->premultipliedAlpha();
    mVertexData.setPremultipliedAlpha(premultiplied, true);
    mVertexDataCache.setPremultipliedAlpha(premultiplied, false);
    onVertexDataChanged();
}

// An invalid mode raises the error before the assignment, so the former one stays in force.
void Image::setSmoothing(const std::string& value) {
    if (!textures::TextureSmoothing::isValid(value)) {
        throw native::ArgumentError("Invalid smoothing mode: " + value);
    }
    *mSmoothing = value;
}

}  // namespace velmora::display
