// A vertex buffer of the GPU context: numVertices vertices of data32PerVertex
// 32-bit values each. Made by Context3D.createVertexBuffer; attributes read
// it through Context3D.setVertexBufferAt.
//
//   auto buffer = context->createVertexBuffer(4, 8, "staticDraw");
//   buffer->uploadFromVector(rawData, 0, 4);   // doubles stored as 32-bit floats
//   buffer->uploadFromFloats(floats, 0, 4);    // already in that layout
//   buffer->dispose();
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "velmora/native/Object.h"
#include "velmora/native/display3D/Context3DBufferUsage.h"
#include "velmora/native/display3D/detail/ContextLink.h"

namespace velmora::native::display3D {

class VertexBuffer3D : public Object {
public:
    // Made by Context3D.createVertexBuffer, which checks the sizes; makes its
    // GL buffer.
    VertexBuffer3D(detail::ContextLink link, std::int32_t numVertices, std::int32_t data32PerVertex,
                   BufferUsage usage);
    ~VertexBuffer3D() override;

    std::string qualifiedClassName() const override { return "native.display3D::VertexBuffer3D"; }

    // Stores numVertices vertices from data (data32PerVertex values each, from
    // index 0) at startVertex. RangeError when the vertices do not fit the
    // buffer or data holds too few values; the buffer is then unchanged.
    void uploadFromVector(const std::vector<double>& data, std::int32_t startVertex,
                          std::int32_t numVertices);
    // The same for values already in the buffer's 32-bit float layout: no
    // conversion, one copy into the GPU memory.
    void uploadFromFloats(std::span<const float> data, std::int32_t startVertex,
                          std::int32_t numVertices);
    // Releases the GPU memory; later uses raise an error. Safe to call twice.
    void dispose();

    std::int32_t numVertices() const { return mNumVertices; }
    std::int32_t data32PerVertex() const { return mData32PerVertex; }
    const detail::ContextLink& link() const { return mLink; }
    unsigned int glBuffer() const { return mGlBuffer; }

private:
    // Checks, counts and stores the vertices; operation names GL errors.
    void upload(std::span<const float> data, std::int32_t startVertex, std::int32_t numVertices,
                const char* operation);

    detail::ContextLink mLink;
    std::int32_t mNumVertices;
    std::int32_t mData32PerVertex;
    unsigned int mGlBuffer = 0;
};

}  // namespace velmora::native::display3D
