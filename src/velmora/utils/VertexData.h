// The store of vertices behind quads, images and quad batches: one flat vector
// of doubles, eight per vertex (x, y, red, green, blue, alpha, u, v), in the
// order in which a GPU vertex buffer takes them. The store is in straight or
// premultiplied alpha; in premultiplied alpha red, green and blue are kept
// multiplied by the vertex's alpha. Colours enter and leave as 0xRRGGBB.
//
//   using namespace velmora;
//   VertexData data(4, true);                     // 4 vertices at (0, 0), black, alpha 1
//   data.setPosition(3, 100, 50);
//   data.setColorAndAlpha(0, Color::RED, 0.5);    // stores 0.5, 0, 0, 0.5
//   native::geom::Rectangle bounds;
//   data.getBounds(&matrix, 0, -1, bounds);       // allocates nothing
//   buffer->uploadFromVector(data.rawData(), 0, data.numVertices());
//
// Every vertex index is checked: an index outside the store, or a range that
// does not fit, raises native::RangeError before anything changes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "velmora/geom/Matrix2D.h"
#include "velmora/native/Object.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/geom/Vector3D.h"

namespace velmora::utils {

class VertexData : public native::Object {
public:
    using Matrix = native::geom::Matrix;
    using Matrix3D = native::geom::Matrix3D;
    using Point = native::geom::Point;
    using Rectangle = native::geom::Rectangle;
    using Vector3D = native::geom::Vector3D;

    static constexpr std::int32_t ELEMENTS_PER_VERTEX = 8;
    static constexpr std::int32_t POSITION_OFFSET = 0;
    static constexpr std::int32_t COLOR_OFFSET = 2;
    static constexpr std::int32_t TEXCOORD_OFFSET = 6;
    // The largest vertex count, so that every value index fits an int.
    static constexpr std::int32_t MAX_NUM_VERTICES = 0x7fffffff / ELEMENTS_PER_VERTEX;

    // Vertices at (0, 0), black, alpha 1, texture coordinates (0, 0).
    // RangeError for a count below 0 or above MAX_NUM_VERTICES.
    explicit VertexData(std::int32_t numVertices, bool premultipliedAlpha = false);

    std::string qualifiedClassName() const override { return "velmora.utils::VertexData"; }

    // Ranges: a negative count, or one that runs past the end, means "up to the
    // last vertex"; the first vertex may be the count itself (an empty range).

    // A new store in this store's alpha mode holding a copy of the range.
    std::shared_ptr<VertexData> clone(std::int32_t vertexID = 0,
                                      std::int32_t numVertices = -1) const;
    // Writes the range into targetData from targetVertexID on; the target keeps
    // its count and mode and must already hold the vertices written. The values
    // arrive as stored here. The target may be this store, ranges overlapping.
    void copyTo(VertexData& targetData, std::int32_t targetVertexID = 0, std::int32_t vertexID = 0,
                std::int32_t numVertices = -1) const;
    // As copyTo, with each position transformed by the matrix when one is given.
    void copyTransformedTo(VertexData& targetData, std::int32_t targetVertexID = 0,
                           const Matrix* matrix = nullptr, std::int32_t vertexID = 0,
                           std::int32_t numVertices = -1) const;
    // With floats (laid out as targetData, and at least as long as the range
    // written), the written values also go there as 32-bit floats, the GPU's
    // layout: a batch's store and its upload copy filled in one pass.
    void copyTransformedTo(VertexData& targetData, std::int32_t targetVertexID,
                           const geom::Matrix2D& matrix, std::int32_t vertexID = 0,
                           std::int32_t numVertices = -1, std::span<float> floats = {}) const;
    // The same values into floats alone (laid out as a store, written from
    // targetVertexID on): for a store that is only drawn. RangeError when
    // floats is too short or targetVertexID is negative.
    void copyTransformedToFloats(std::span<float> floats, std::int32_t targetVertexID,
                                 const geom::Matrix2D& matrix, std::int32_t vertexID = 0,
                                 std::int32_t numVertices = -1) const;
    // copyTransformedToFloats of the first four vertices (a quad): what
    // batching calls for every quad. RangeError with fewer than four.
    void copyQuadTransformedToFloats(std::span<float> floats, std::int32_t targetVertexID,
                                     const geom::Matrix2D& matrix) const;
    // The range's values as 32-bit floats into floats at the same indices
    // (RangeError when floats is too short).
    void toFloats(std::span<float> floats, std::int32_t vertexID = 0,
                  std::int32_t numVertices = -1) const;
    // Adds every vertex of data at the end, values as stored there; data may be
    // this store, which then doubles.
    void append(const VertexData& data);

    void setPosition(std::int32_t vertexID, double x, double y);
    void getPosition(std::int32_t vertexID, Point& position) const;
    // The alpha is clamped to 0.001 … 1 in either mode.
    void setColorAndAlpha(std::int32_t vertexID, std::uint32_t color, double alpha);
    // Keeps the alpha; bits above 23 of the colour are ignored.
    void setColor(std::int32_t vertexID, std::uint32_t color);
    // Each channel (divided by the alpha in premultiplied mode) times 255,
    // truncated; a premultiplied vertex of alpha 0 reads as 0.
    std::uint32_t getColor(std::int32_t vertexID) const;
    // Premultiplied: the colour read back and written again with the clamped
    // alpha. Straight: the alpha stored as given.
    void setAlpha(std::int32_t vertexID, double alpha);
    double getAlpha(std::int32_t vertexID) const;
    void setTexCoords(std::int32_t vertexID, double u, double v);
    // u into x, v into y.
    void getTexCoords(std::int32_t vertexID, Point& texCoords) const;
    void translateVertex(std::int32_t vertexID, double deltaX, double deltaY);
    // The positions of numVertices vertices from vertexID (none for a count of 0
    // or less); the whole range must lie in the store.
    void transformVertex(std::int32_t vertexID, const Matrix& matrix, std::int32_t numVertices = 1);
    void setUniformColor(std::uint32_t color);
    void setUniformAlpha(double alpha);
    // Multiplies the alphas of a range; premultiplied colours follow. A factor
    // of exactly 1 changes nothing.
    void scaleAlpha(std::int32_t vertexID, double factor, std::int32_t numVertices = 1);

    // The smallest rectangle around the positions of a range, transformed by the
    // matrix when one is given. An empty range gives (0, 0, 0, 0), or the image
    // of the origin with a matrix. The by-reference form allocates nothing.
    Rectangle& getBounds(const Matrix* transformationMatrix, std::int32_t vertexID,
                         std::int32_t numVertices, Rectangle& resultRect) const;
    std::shared_ptr<Rectangle> getBounds(
        const Matrix* transformationMatrix = nullptr, std::int32_t vertexID = 0,
        std::int32_t numVertices = -1,
        const std::shared_ptr<Rectangle>& resultRect = nullptr) const;
    // As getBounds, with each position (at z 0) transformed by the 3D matrix and
    // projected from camPos onto the plane z = 0. ArgumentError "camPos must not
    // be null" first.
    Rectangle& getBoundsProjected(const Matrix3D* transformationMatrix, const Vector3D* camPos,
                                  std::int32_t vertexID, std::int32_t numVertices,
                                  Rectangle& resultRect) const;
    std::shared_ptr<Rectangle> getBoundsProjected(
        const Matrix3D* transformationMatrix, const Vector3D* camPos, std::int32_t vertexID = 0,
        std::int32_t numVertices = -1,
        const std::shared_ptr<Rectangle>& resultRect = nullptr) const;

    // "[VertexData \n  [Vertex 0: x=10.0, y=20.0, rgb=ffffff, a=1.00, u=0.5000, v=1.0000]\n]".
    std::string toString() const override;

    // Whether any stored red, green, blue or alpha differs from 1.
    bool tinted() const;
    // Switches the mode; with updateData the stored colours are converted (a
    // vertex whose old divisor is 0 keeps its values), without it only the flag
    // changes. Nothing happens when the mode is already the one asked for.
    void setPremultipliedAlpha(bool value, bool updateData = true);
    bool premultipliedAlpha() const { return mPremultipliedAlpha; }

    std::int32_t numVertices() const { return mNumVertices; }
    // Existing vertices keep their values; new ones start as the constructor's.
    // RangeError as the constructor's, with nothing changed.
    void setNumVertices(std::int32_t value);

    // All values, eight per vertex: what a vertex buffer uploads.
    const std::vector<double>& rawData() const { return mRawData; }
    // Asks the memory for the values (a hint; changes nothing).
    void prefetch() const noexcept {
        const auto* bytes = reinterpret_cast<const char*>(mRawData.data());
        const std::size_t size = mRawData.size() * sizeof(double);
        for (std::size_t line = 0; line < size; line += 64)
            __builtin_prefetch(bytes + line);
    }
    // The values to overwrite in place; the length stays the store's.
    std::span<double> writableRawData() { return mRawData; }

private:
    // RangeError unless 0 <= vertexID < numVertices.
    void checkVertex(std::int32_t vertexID) const;
    // RangeError unless 0 <= vertexID <= numVertices; then the count cut to the
    // vertices from vertexID to the end when it is negative or runs past it.
    std::int32_t normalizeRange(std::int32_t vertexID, std::int32_t numVertices) const;
    // The checks of a copy of numVertices (normalized in place) from vertexID
    // to targetVertexID of targetData; answers the count of values.
    std::size_t checkedCopy(const VertexData& targetData, std::int32_t targetVertexID,
                            std::int32_t vertexID, std::int32_t& numVertices) const;
    // Two neighbouring values of a vertex: x and y, or u and v.
    void setPair(std::int32_t vertexID, std::size_t offset, double first, double second);
    void getPair(std::int32_t vertexID, std::size_t offset, Point& result) const;
    void writeColor(std::size_t index, std::uint32_t color, double multiplier);

    std::vector<double> mRawData;
    bool mPremultipliedAlpha;
    std::int32_t mNumVertices = 0;
};

}  // namespace velmora::utils
