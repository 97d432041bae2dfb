/*
 * Reduces region and rotation to one matrix, built once in the constructor, that carries
 * coordinates from 0 to 1 into the parent's. Mapping combines these matrices up the chain of
 * parents and rewrites the caller's numbers in place, so mapping the same data twice applies the
 * region twice. Vertex data goes through the coordinate mapping first, and its range check also
 * covers the vertex moves that a frame then needs.
 */
#include "velmora/textures/SubTexture.h"

#include <cstddef>
#include <numbers>

#include "velmora/geom/Matrix2D.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Log.h"
#include "velmora/native/Number.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/RectangleUtil.h"
#include "velmora/utils/VertexData.h"

namespace velmora::textures {

namespace {

const std::shared_ptr<Texture>& checked(const std::shared_ptr<Texture>& parent) {
    if (!parent) throw native::TypeError::nullReference();
    return parent;
}

}  // namespace

// Members are initialized in the order in which the class declares them, and that order matters:
// mRegion may read mParent, and mWidth and mHeight read mRegion. A rotated 64 x 32 region gives a
// texture 32 wide and 64 high.
SubTexture::SubTexture(std::shared_ptr<Texture> parent, const std::shared_ptr<Rectangle>& region,
                       bool ownsParent, const std::shared_ptr<Rectangle>& frame, bool rotated)
    : mParent(checked(parent)),
      mOwnsParent(ownsParent),
      mRegion(region ? region->clone()
                     : std::make_shared<Rectangle>(0, 0, mParent->width(), mParent->height())),
      mFrame(frame ? frame->clone() : nullptr),
      mRotated(rotated),
      mWidth(rotated ? mRegion->height : mRegion->width),
      mHeight(rotated ? mRegion->width : mRegion->height),
      mTransformationMatrix(std::make_shared<native::geom::Matrix>()) {
    const double parentWidth = mParent->width();
    const double parentHeight = mParent->height();
    native::geom::Matrix& matrix = *mTransformationMatrix;
    if (rotated) {
        // Together these two steps take (x, y) to (1 - y, x), so (0, 0) lands on (1, 0). They must
        // come before the scaling, while the region is still the unit square.
        matrix.translate(0, -1);
        matrix.rotate(std::numbers::pi / 2.0);
    }
    // In a 256 x 128 parent the region (32, 16, 64, 32) scales by 0.25 both ways and shifts by
    // 0.125, so (1, 1) becomes (0.375, 0.375).
    matrix.scale(mRegion->width / parentWidth, mRegion->height / parentHeight);
    matrix.translate(mRegion->x / parentWidth, mRegion->y / parentHeight);

    if (mFrame && (mFrame->x > 0 || mFrame->y > 0 || mFrame->right() < mWidth ||
                   mFrame->bottom() < mHeight)) {
        native::trace("[Velmora] Warning: frames inside the texture's region are unsupported.");
    }
}

void SubTexture::dispose() {
    if (mOwnsParent) mParent->dispose();
    Texture::dispose();
}

void SubTexture::adjustVertexData(utils::VertexData& vertexData, std::int32_t vertexID,
                                  std::int32_t count) {
    // Refused before the coordinates are mapped, so that nothing changes.
    if (mFrame && count != 4) {
        throw native::ArgumentError("Textures with a frame can only be used on quads");
    }
    adjustTexCoords(
        vertexData.writableRawData(),
        static_cast<std::int32_t>(std::int64_t{vertexID} * utils::VertexData::ELEMENTS_PER_VERTEX +
                                  utils::VertexData::TEXCOORD_OFFSET),
        utils::VertexData::ELEMENTS_PER_VERTEX - 2, count);
    if (mFrame) {
        // The four vertices exist: their coordinates were just mapped.
        const double deltaRight = mFrame->width + mFrame->x - mWidth;
        const double deltaBottom = mFrame->height + mFrame->y - mHeight;
        // A frame (-10, -4, 80, 40) around a 64 x 32 texture gives deltaRight 6 and deltaBottom 4,
        // so an 80 x 40 quad shrinks to 64 x 32 at (10, 4). This relies on the vertex order top
        // left, top right, bottom left, bottom right.
        vertexData.translateVertex(vertexID, -mFrame->x, -mFrame->y);
        vertexData.translateVertex(vertexID + 1, -deltaRight, -mFrame->y);
        vertexData.translateVertex(vertexID + 2, -mFrame->x, -deltaBottom);
        vertexData.translateVertex(vertexID + 3, -deltaRight, -deltaBottom);
    }
}

void SubTexture::adjustTexCoords(std::span<double> texCoords, std::int32_t startIndex,
                                 std::int32_t stride, std::int32_t count) {
    if (stride < -1) throw native::ArgumentError("Invalid stride: " + std::to_string(stride));
    const std::int64_t step = std::int64_t{stride} + 2;
    const auto length = static_cast<std::int64_t>(texCoords.size());
    std::int64_t pairs = count;
    if (count < 0) {
        // A length of 32 with start 6 and stride 6 gives 24 / 8 + 1 = 4 pairs.
        pairs = native::toInt32(
            static_cast<double>(length - startIndex - 2) / static_cast<double>(step) + 1);
    }
    if (pairs <= 0) return;
    const std::int64_t last = std::int64_t{startIndex} + (pairs - 1) * step + 1;
    if (startIndex < 0 || last >= length) {
        throw native::RangeError("Texture coordinates beyond the end of the data");
    }

    // This texture's matrix first, then its parent's, down to the root.
    geom::Matrix2D matrix;
    for (const Texture* texture = this; texture;) {
        const auto* sub = dynamic_cast<const SubTexture*>(texture);
        if (!sub) break;
        matrix.concat(geom::Matrix2D::of(*sub->mTransformationMatrix));
        texture = sub->mParent.get();
    }
    for (std::int64_t i = startIndex; i < startIndex + pairs * step; i += step) {
        const auto index = static_cast<std::size_t>(i);
        // Both numbers are read before either is written, since under rotation each result depends
        // on the other number.
        const geom::Point2D mapped =
            utils::MatrixUtil::transformCoords(matrix, texCoords[index], texCoords[index + 1]);
        texCoords[index] = mapped.x;
        texCoords[index + 1] = mapped.y;
    }
}

std::shared_ptr<native::geom::Rectangle> SubTexture::clipping() const {
    const geom::Point2D topLeft =
        utils::MatrixUtil::transformCoords(geom::Matrix2D::of(*mTransformationMatrix), 0, 0);
    const geom::Point2D bottomRight =
        utils::MatrixUtil::transformCoords(geom::Matrix2D::of(*mTransformationMatrix), 1, 1);
    // Rotated, (0, 0) maps to the region's top right and (1, 1) to its bottom left, so the width
    // is negative here until normalize runs.
    auto clipping = std::make_shared<Rectangle>(topLeft.x, topLeft.y, bottomRight.x - topLeft.x,
                                                bottomRight.y - topLeft.y);
    utils::RectangleUtil::normalize(*clipping);
    return clipping;
}

}  // namespace velmora::textures
