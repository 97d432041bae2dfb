// QuadBatch: reading and changing single quads and vertices of the batch
// (each call addresses vertex 4 x quadID + vertexID and marks the buffers for
// a new upload when it changes something).
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/native/Number.h"
#include "velmora/native/RangeError.h"

namespace velmora::display {

namespace {

// The indices are computed in 64 bits (or as doubles) and checked before the
// data sees them: 4 × quadID + vertexID in 32 bits would overflow for extreme ids.
[[noreturn, gnu::cold]] void raiseOutside(double first, double count, std::int32_t numVertices) {
    const std::string data = " the " + std::to_string(numVertices) + " vertices of the data";
    if (count == 1)
        throw native::RangeError("Vertex " + native::numberToString(first) + " lies outside" +
                                 data);
    throw native::RangeError("Vertices " + native::numberToString(first) + " to " +
                             native::numberToString(first + count - 1) + " lie outside" + data);
}

// Vertex 4 × quadID + vertexID; RangeError when the data does not hold it.
std::int32_t vertexAt(const utils::VertexData& data, std::int32_t quadID, std::int32_t vertexID) {
    const std::int64_t id = std::int64_t{quadID} * 4 + vertexID;
    if (id < 0 || id >= data.numVertices())
        raiseOutside(static_cast<double>(id), 1, data.numVertices());
    return static_cast<std::int32_t>(id);
}

// The first of quad quadID's four vertices; RangeError unless the data holds all four.
std::int32_t quadAt(const utils::VertexData& data, std::int32_t quadID) {
    const std::int64_t first = std::int64_t{quadID} * 4;
    if (first < 0 || first + 4 > data.numVertices())
        raiseOutside(static_cast<double>(first), 4, data.numVertices());
    return static_cast<std::int32_t>(first);
}

}  // namespace

void QuadBatch::transformQuad(std::int32_t quadID, const Matrix& matrix) {
    utils::VertexData& data = doubles();
    data.transformVertex(quadAt(data, quadID), matrix, 4);
    onVertexDataChanged();
}

std::uint32_t QuadBatch::getVertexColor(std::int32_t quadID, std::int32_t vertexID) const {
    const utils::VertexData& data = doubles();
    return data.getColor(vertexAt(data, quadID, vertexID));
}

void QuadBatch::setVertexColor(std::int32_t quadID, std::int32_t vertexID, std::uint32_t color) {
    utils::VertexData& data = doubles();
    data.setColor(vertexAt(data, quadID, vertexID), color);
    onVertexDataChanged();
}

double QuadBatch::getVertexAlpha(std::int32_t quadID, std::int32_t vertexID) const {
    const utils::VertexData& data = doubles();
    return data.getAlpha(vertexAt(data, quadID, vertexID));
}

void QuadBatch::setVertexAlpha(std::int32_t quadID, std::int32_t vertexID, double alpha) {
    utils::VertexData& data = doubles();
    data.setAlpha(vertexAt(data, quadID, vertexID), alpha);
    onVertexDataChanged();
}

std::uint32_t QuadBatch::getQuadColor(std::int32_t quadID) const {
    const utils::VertexData& data = doubles();
    return data.getColor(quadAt(data, quadID));
}

void QuadBatch::setQuadColor(std::int32_t quadID, std::uint32_t color) {
    utils::VertexData& data = doubles();
    const std::int32_t first = quadAt(data, quadID);
    for (std::int32_t i = 0; i < 4; ++i)
        data.setColor(first + i, color);
    onVertexDataChanged();
}

double QuadBatch::getQuadAlpha(std::int32_t quadID) const {
    const utils::VertexData& data = doubles();
    return data.getAlpha(quadAt(data, quadID));
}

void QuadBatch::setQuadAlpha(std::int32_t quadID, double alpha) {
    utils::VertexData& data = doubles();
    const std::int32_t first = quadAt(data, quadID);
    for (std::int32_t i = 0; i < 4; ++i)
        data.setAlpha(first + i, alpha);
    onVertexDataChanged();
}

void QuadBatch::setQuad(double quadID, Quad& quad) {
    utils::VertexData& data = doubles();
    // int(quadID × 4), truncated towards zero, is checked as a double: a huge
    // id wrapped into 32 bits would overwrite a quad that the caller did not
    // name, and NaN names none.
    const double first = std::trunc(quadID * 4);
    if (!(first >= 0 && first + 4 <= data.numVertices()))
        raiseOutside(first, 4, data.numVertices());
    const auto vertexID = static_cast<std::int32_t>(first);
    // The vertices a batch takes of a quad, as batching takes them.
    const Matrix2D matrix = quad.matrix();
    quad.batchVertexData().copyTransformedTo(data, vertexID, matrix, 0, 4);
    if (quad.alpha() != 1.0) data.scaleAlpha(vertexID, quad.alpha(), 4);
    onVertexDataChanged();
}

std::shared_ptr<DisplayObject::Rectangle> QuadBatch::getQuadBounds(
    std::int32_t quadID, const Matrix* transformationMatrix,
    const std::shared_ptr<Rectangle>& resultRect) const {
    const utils::VertexData& data = doubles();
    return data.getBounds(transformationMatrix, quadAt(data, quadID), 4, resultRect);
}

}  // namespace velmora::display
