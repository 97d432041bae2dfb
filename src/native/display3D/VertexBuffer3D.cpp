/*
 * Fills a GL buffer with vertices of mData32PerVertex floats each, converted from doubles. An
 * upload checks the vertex range and the vector's size, converts into scratch memory of the
 * context and writes from there. Unlike the index buffer it keeps no copy in memory, so the GL
 * buffer is the only place that holds the values.
 */
#include "native/display3D/VertexBuffer3D.h"

#include <GLES3/gl3.h>

#include "native/RangeError.h"
#include "native/display3D/Context3D.h"
#include "native/display3D/toFloat32.h"

namespace native::display3D {

VertexBuffer3D::VertexBuffer3D(ContextLink link, std::int32_t numVertices,
                               std::int32_t data32PerVertex, unsigned int glBuffer)
    : mLink(std::move(link)),
      mNumVertices(numVertices),
      mData32PerVertex(data32PerVertex),
      mGlBuffer(glBuffer) {}

VertexBuffer3D::~VertexBuffer3D() {
    dispose();
}

void VertexBuffer3D::uploadFromVector(const std::vector<double>& data, std::int32_t startVertex,
                                      std::int32_t numVertices) {
    Context3D& context = mLink.use("VertexBuffer3D");
    // With startVertex known to lie in 0 to mNumVertices, the subtraction cannot overflow as a sum
    // could.
    if (startVertex < 0 || numVertices < 0 || startVertex > mNumVertices ||
        numVertices > mNumVertices - startVertex) {
        throw RangeError("Vertices " + std::to_string(startVertex) + " to " +
                         std::to_string(std::int64_t{startVertex} + numVertices - 1) +
                         " do not fit a buffer of " + std::to_string(mNumVertices) + " vertices");
    }
    // Counts floats, not vertices: 3 vertices of 5 floats need 15 values. Surplus values in the
    // vector are ignored.
    const std::size_t count = static_cast<std::size_t>(numVertices) * mData32PerVertex;
    if (data.size() < count) {
        throw RangeError("The vector holds " + std::to_string(data.size()) + " values; " +
                         std::to_string(count) + " are needed");
    }
    if (count == 0) return;
    float* floats = context.scratchFloats(count);
    for (std::size_t i = 0; i < count; ++i)
        floats[i] = toFloat32(data[i]);
    glBindBuffer(GL_COPY_WRITE_BUFFER, mGlBuffer);
    // Offsets are in bytes: vertex 10 of 5 floats starts at 10 * 5 * 4 = 200. GL copies the floats
    // before returning, so the scratch memory is free for reuse.
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(startVertex) * mData32PerVertex * 4,
                    static_cast<GLsizeiptr>(count * 4), floats);
    context.checkGlError("VertexBuffer3D.uploadFromVector");
}

void VertexBuffer3D::dispose() {
    if (mLink.holdsGlObjects()) {
        // GL deletes names in the current context, so the owning device has to be made current
        // first.
        mLink.makeDeviceCurrent();
        glDeleteBuffers(1, &mGlBuffer);
    }
    mLink.markDisposed();
}

}  // namespace native::display3D
