/*
 * Keeps vertex indices twice: in a GL buffer for drawing and in memory, where they can be checked.
 * An upload validates its range, changes the memory copy, refreshes the maxima of the blocks it
 * touched and then writes the GL buffer. maxIndex answers from those maxima and the copy, without
 * reading back from the GPU.
 */
#include "native/display3D/IndexBuffer3D.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "native/RangeError.h"
#include "native/display3D/Context3D.h"

namespace native::display3D {

// The block count rounds up: 600 indices give (600 + 255) / 256 = 3 blocks, the last covering only
// 512 to 599.
IndexBuffer3D::IndexBuffer3D(ContextLink link, std::int32_t numIndices, unsigned int glBuffer)
    : mLink(std::move(link)),
      mNumIndices(numIndices),
      mGlBuffer(glBuffer),
      mIndices(static_cast<std::size_t>(numIndices), 0),
      mBlockMax(static_cast<std::size_t>((numIndices + BLOCK - 1) / BLOCK), 0) {}

IndexBuffer3D::~IndexBuffer3D() {
    dispose();
}

void IndexBuffer3D::uploadFromVector(const std::vector<std::uint32_t>& data,
                                     std::int32_t startOffset, std::int32_t count) {
    Context3D& context = mLink.use("IndexBuffer3D");
    // Subtracting instead of adding startOffset and count keeps the test free of overflow.
    if (startOffset < 0 || count < 0 || startOffset > mNumIndices ||
        count > mNumIndices - startOffset) {
        throw RangeError("Indices " + std::to_string(startOffset) + " to " +
                         std::to_string(std::int64_t{startOffset} + count - 1) +
                         " do not fit a buffer of " + std::to_string(mNumIndices) + " indices");
    }
    if (data.size() < static_cast<std::size_t>(count)) {
        throw RangeError("The vector holds " + std::to_string(data.size()) + " indices; " +
                         std::to_string(count) + " are needed");
    }
    // updateBlocks needs a positive count, as it works out the last index touched.
    if (count == 0) return;
    std::copy_n(data.begin(), count, mIndices.begin() + startOffset);
    updateBlocks(startOffset, count);
    // The copy target leaves the element array binding, which belongs to the bound vertex array,
    // as it was.
    glBindBuffer(GL_COPY_WRITE_BUFFER, mGlBuffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(startOffset) * 4,
                    static_cast<GLsizeiptr>(count) * 4, data.data());
    context.checkGlError("IndexBuffer3D.uploadFromVector");
}

// Rescans whole blocks, since overwriting the largest index can lower a maximum. Indices 250 to
// 259 touch blocks 0 and 1.
void IndexBuffer3D::updateBlocks(std::int32_t first, std::int32_t count) {
    for (std::int32_t block = first / BLOCK; block <= (first + count - 1) / BLOCK; ++block) {
        const auto begin = mIndices.begin() + block * BLOCK;
        const auto end = mIndices.begin() + std::min(mNumIndices, (block + 1) * BLOCK);
        mBlockMax[block] = *std::max_element(begin, end);
    }
}

std::uint32_t IndexBuffer3D::maxIndex(std::int32_t first, std::int32_t count) const {
    std::uint32_t result = 0;
    std::int32_t i = first;
    const std::int32_t end = first + count;
    while (i < end) {
        // Only a block wholly inside the range may answer by its maximum. For first 200 and count
        // 400, 200 to 255 and 512 to 599 are read singly and block 1 is one step.
        if (i % BLOCK == 0 && i + BLOCK <= end) {
            result = std::max(result, mBlockMax[i / BLOCK]);
            i += BLOCK;
        } else {
            result = std::max(result, mIndices[i]);
            ++i;
        }
    }
    return result;
}

// Empties both vectors while numIndices keeps its value, so maxIndex must not be called
// afterwards.
void IndexBuffer3D::dispose() {
    if (mLink.holdsGlObjects()) {
        mLink.makeDeviceCurrent();
        glDeleteBuffers(1, &mGlBuffer);
    }
    mLink.markDisposed();
    mIndices = {};
    mBlockMax = {};
}

}  // namespace native::display3D
