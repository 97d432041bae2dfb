// An index buffer of the GPU context: numIndices vertex indices, three per
// triangle. Made by Context3D.createIndexBuffer and drawn by
// Context3D.drawTriangles, which checks every index it draws against the
// vertex buffers in use.
//
//   auto indices = context->createIndexBuffer(6, "staticDraw");
//   indices->uploadFromVector({0, 1, 2, 1, 3, 2}, 0, 6);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/Object.h"
#include "velmora/native/display3D/Context3DBufferUsage.h"
#include "velmora/native/display3D/detail/ContextLink.h"
#include "velmora/native/display3D/detail/IndexList.h"

namespace velmora::native::display3D {

class IndexBuffer3D : public Object {
public:
    // Made by Context3D.createIndexBuffer, which checks the size; makes its
    // GL buffer. Every index starts as 0.
    IndexBuffer3D(detail::ContextLink link, std::int32_t numIndices, BufferUsage usage);
    ~IndexBuffer3D() override;

    std::string qualifiedClassName() const override { return "native.display3D::IndexBuffer3D"; }

    // Stores count indices from data at startOffset. RangeError when they do
    // not fit the buffer or data holds too few; the buffer is then unchanged.
    void uploadFromVector(const std::vector<std::uint32_t>& data, std::int32_t startOffset,
                          std::int32_t count);
    void dispose();

    std::int32_t numIndices() const { return mNumIndices; }
    // The indices as the CPU keeps them, for the draw checks.
    const detail::IndexList& indices() const { return mIndices; }
    const detail::ContextLink& link() const { return mLink; }
    unsigned int glBuffer() const { return mGlBuffer; }

private:
    detail::ContextLink mLink;
    std::int32_t mNumIndices;
    unsigned int mGlBuffer = 0;
    detail::IndexList mIndices;
};

}  // namespace velmora::native::display3D
