/*
 * Holds vertex data as 32-bit floats in one GL buffer, with no CPU copy. uploadFromVector and
 * uploadFromFloats both end in upload, which checks the range, counts the upload and writes the
 * bytes; uploadFromVector first narrows its doubles into scratch memory of the context core.
 * Positions and counts are in vertices and become floats through mData32PerVertex, then bytes
 * through a factor of 4.
 */
#include "velmora/native/display3D/VertexBuffer3D.h"

#include <GLES3/gl3.h>

#include "velmora/native/display3D/detail/ContextCore.h"
#include "velmora/native/display3D/detail/DrawValidator.h"
#include "velmora/native/display3D/toFloat32.h"

namespace velmora::native::display3D {

using detail::ContextCore;
using detail::ContextLink;
using detail::DrawValidator;

namespace {
GLenum glUsage(BufferUsage usage) {
    return usage == BufferUsage::DYNAMIC_DRAW ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}
}  // namespace

VertexBuffer3D::VertexBuffer3D(ContextLink link, std::int32_t numVertices,
                               std::int32_t data32PerVertex, BufferUsage usage)
    : mLink(std::move(link)), mNumVertices(numVertices), mData32PerVertex(data32PerVertex) {
    ContextCore& core = mLink.use("VertexBuffer3D");
    glGenBuffers(1, &mGlBuffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, mGlBuffer);
    // Null data reserves the storage without filling it, so the contents are undefined until
    // uploaded. Widening the first factor keeps the product out of 32-bit arithmetic on 64-bit
    // platforms: 4 vertices of 5 floats take 80 bytes.
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr{numVertices} * data32PerVertex * 4, nullptr,
                 glUsage(usage));
    core.gl().checkError("createVertexBuffer");
}

VertexBuffer3D::~VertexBuffer3D() {
    dispose();
}

void VertexBuffer3D::uploadFromVector(const std::vector<double>& data, std::int32_t startVertex,
                                      std::int32_t numVertices) {
    ContextCore& core = mLink.use("VertexBuffer3D");
    // Checked here as well as in upload, because the loop below reads data[i] without a bounds
    // check.
    DrawValidator::checkVertexUpload(startVertex, numVertices, mNumVertices, mData32PerVertex,
                                     data.size());
    const std::size_t count = static_cast<std::size_t>(numVertices) * mData32PerVertex;
    float* floats = core.scratchFloats(count);
    for (std::size_t i = 0; i < count; ++i)
        floats[i] = toFloat32(data[i]);
    upload({floats, count}, startVertex, numVertices, "VertexBuffer3D.uploadFromVector");
}

void VertexBuffer3D::uploadFromFloats(std::span<const float> data, std::int32_t startVertex,
                                      std::int32_t numVertices) {
    upload(data, startVertex, numVertices, "VertexBuffer3D.uploadFromFloats");
}

void VertexBuffer3D::upload(std::span<const float> data, std::int32_t startVertex,
                            std::int32_t numVertices, const char* operation) {
    ContextCore& core = mLink.use("VertexBuffer3D");
    DrawValidator::checkVertexUpload(startVertex, numVertices, mNumVertices, mData32PerVertex,
                                     data.size());
    // Counting here covers both entry points once per call, including accepted uploads of zero
    // vertices.
    core.count(&Context3DCounters::vertexUploads);
    const std::size_t count = static_cast<std::size_t>(numVertices) * mData32PerVertex;
    if (count == 0) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, mGlBuffer);
    // With 5 floats per vertex, startVertex 2 begins at byte 40; floats in data beyond count are
    // not sent.
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(startVertex) * mData32PerVertex * 4,
                    static_cast<GLsizeiptr>(count * 4), data.data());
    core.gl().checkError(operation);
}

void VertexBuffer3D::dispose() {
    if (mLink.holdsGlObjects()) {
        mLink.makeDeviceCurrent();
        glDeleteBuffers(1, &mGlBuffer);
    }
    mLink.markDisposed();
}

}  // namespace velmora::native::display3D
