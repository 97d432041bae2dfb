// QuadBatch: reading and changing single quads and vertices of the batch
// (each call addresses vertex 4 x quadID + vertexID and marks the buffers for
// a new upload when it changes something).
#include <cstdint>
#include <memory>

#include "native/Number.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"

namespace velmora::display {

void QuadBatch::transformQuad(std::int32_t quadID, const Matrix& matrix) {
    doubles().transformVertex(quadID * 4, matrix, 4);
    onVertexDataChanged();
}

std::uint32_t QuadBatch::getVertexColor(std::int32_t quadID, std::int32_t vertexID) const {
    return doubles().getColor(quadID * 4 + vertexID);
}

void QuadBatch::setVertexColor(std::int32_t quadID, std::int32_t vertexID, std::uint32_t color) {
    doubles().setColor(quadID * 4 + vertexID, color);
    onVertexDataChanged();
}

double QuadBatch::getVertexAlpha(std::int32_t quadID, std::int32_t vertexID) const {
    return doubles().getAlpha(quadID * 4 + vertexID);
}

void QuadBatch::setVertexAlpha(std::int32_t quadID, std::int32_t vertexID, double alpha) {
    doubles().setAlpha(quadID * 4 + vertexID, alpha);
    onVertexDataChanged();
}

std::uint32_t QuadBatch::getQuadColor(std::int32_t quadID) const {
    return doubles().getColor(quadID * 4);
}

void QuadBatch::setQuadColor(std::int32_t quadID, std::uint32_t color) {
    for (std::int32_t i = 0; i < 4; ++i)
        doubles().setColor(quadID * 4 + i, color);
    onVertexDataChanged();
}

double QuadBatch::getQuadAlpha(std::int32_t quadID) const {
    return doubles().getAlpha(quadID * 4);
}

void QuadBatch::setQuadAlpha(std::int32_t quadID, double alpha) {
    for (std::int32_t i = 0; i < 4; ++i)
        doubles().setAlpha(quadID * 4 + i, alpha);
    onVertexDataChanged();
}

void QuadBatch::setQuad(double quadID, Quad& quad) {
    const std::int32_t vertexID = native::toInt32(quadID * 4);
    utils::VertexData& data = doubles();
    quad.copyVertexDataTransformedTo(data, vertexID, &quad.transformationMatrix());
    if (quad.alpha() != 1.0) data.scaleAlpha(vertexID, quad.alpha(), 4);
    onVertexDataChanged();
}

std::shared_ptr<DisplayObject::Rectangle> QuadBatch::getQuadBounds(
    std::int32_t quadID, const Matrix* transformationMatrix,
    const std::shared_ptr<Rectangle>& resultRect) const {
    return doubles().getBounds(transformationMatrix, quadID * 4, 4, resultRect);
}

}  // namespace velmora::display
