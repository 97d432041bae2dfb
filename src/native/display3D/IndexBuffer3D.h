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

#include "native/Object.h"
#include "native/display3D/ContextLink.h"

namespace native::display3D {

class IndexBuffer3D : public Object {
public:
    // Made by Context3D.createIndexBuffer, which checks the size. Every index
    // starts as 0.
    IndexBuffer3D(ContextLink link, std::int32_t numIndices, unsigned int glBuffer);
    ~IndexBuffer3D() override;

    std::string qualifiedClassName() const override { return "native.display3D::IndexBuffer3D"; }

    // Stores count indices from data at startOffset. RangeError when they do
    // not fit the buffer or data holds too few; the buffer is then unchanged.
    void uploadFromVector(const std::vector<std::uint32_t>& data, std::int32_t startOffset,
                          std::int32_t count);
    void dispose();

    std::int32_t numIndices() const { return mNumIndices; }
    // The largest index among count indices from first on (count > 0).
    std::uint32_t maxIndex(std::int32_t first, std::int32_t count) const;
    const ContextLink& link() const { return mLink; }
    unsigned int glBuffer() const { return mGlBuffer; }

private:
    // Largest index per block of BLOCK indices, so that a draw's check costs
    // a small part of its index count.
    static constexpr std::int32_t BLOCK = 256;
    void updateBlocks(std::int32_t first, std::int32_t count);

    ContextLink mLink;
    std::int32_t mNumIndices;
    unsigned int mGlBuffer;
    std::vector<std::uint32_t> mIndices;
    std::vector<std::uint32_t> mBlockMax;
};

}  // namespace native::display3D
