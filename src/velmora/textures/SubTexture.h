// A texture that shows a rectangular region of another texture, its parent,
// without a GPU texture of its own: optionally turned by a quarter turn
// ("rotated", the region's top-right corner being the sub-texture's top-left)
// and with a frame, the bounds of the full picture of which the region holds
// only the visible part. Sub-textures nest; texture coordinates map through
// each parent down to the concrete root.
//
//   using namespace velmora;
//   auto region = std::make_shared<native::geom::Rectangle>(32, 16, 64, 32);
//   auto glyph = std::make_shared<SubTexture>(atlas, region);
//   glyph->adjustVertexData(vertexData, 0, 4);   // coordinates into the atlas
//
// The parent is held by shared ownership; ownsParent decides only whether
// dispose disposes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/textures/Texture.h"

namespace velmora::textures {

class SubTexture : public Texture {
public:
    // region in the parent's points (a copy; null: the whole parent); frame
    // in this texture's points (a copy, or null). A frame that lies inside
    // the region is logged as unsupported and kept. The null-reference error
    // for a null parent.
    SubTexture(std::shared_ptr<Texture> parent, const std::shared_ptr<Rectangle>& region = nullptr,
               bool ownsParent = false, const std::shared_ptr<Rectangle>& frame = nullptr,
               bool rotated = false);

    std::string qualifiedClassName() const override { return "velmora.textures::SubTexture"; }

    // Disposes the parent when it owns it.
    void dispose() override;
    // Maps the texture coordinates of count vertices into the root and, with
    // a frame, pulls the four corners in to the region's place in the frame.
    // With a frame a count other than 4 raises ArgumentError "Textures with a
    // frame can only be used on quads" before anything changes; vertices
    // outside the data raise RangeError, also before anything changes.
    void adjustVertexData(utils::VertexData& vertexData, std::int32_t vertexID,
                          std::int32_t count) override;
    // RangeError, before anything changes, when a pair lies outside the array;
    // ArgumentError for a stride below -1 (pairs would not advance).
    void adjustTexCoords(std::span<double> texCoords, std::int32_t startIndex = 0,
                         std::int32_t stride = 0, std::int32_t count = -1) override;
    const std::shared_ptr<Rectangle>& frame() const override { return mFrame; }
    bool repeat() const override { return mParent->repeat(); }
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    double nativeWidth() const override { return mWidth * scale(); }
    double nativeHeight() const override { return mHeight * scale(); }
    double scale() const override { return mParent->scale(); }
    const std::shared_ptr<TextureBase>& base() const override { return mParent->base(); }
    std::shared_ptr<ConcreteTexture> root() const override { return mParent->root(); }
    const std::string& format() const override { return mParent->format(); }
    bool mipMapping() const override { return mParent->mipMapping(); }
    bool premultipliedAlpha() const override { return mParent->premultipliedAlpha(); }

    const std::shared_ptr<Texture>& parent() const { return mParent; }
    bool ownsParent() const { return mOwnsParent; }
    bool rotated() const { return mRotated; }
    // The stored objects themselves; callers do not change them.
    const std::shared_ptr<Rectangle>& region() const { return mRegion; }
    // Maps this texture's coordinates (0 to 1) into the parent's.
    const std::shared_ptr<native::geom::Matrix>& transformationMatrix() const {
        return mTransformationMatrix;
    }
    // The part of the parent's coordinate space that this texture covers; a new rectangle.
    std::shared_ptr<Rectangle> clipping() const;

private:
    std::shared_ptr<Texture> mParent;
    bool mOwnsParent;
    std::shared_ptr<Rectangle> mRegion;
    std::shared_ptr<Rectangle> mFrame;
    bool mRotated;
    double mWidth;
    double mHeight;
    std::shared_ptr<native::geom::Matrix> mTransformationMatrix;
};

}  // namespace velmora::textures
