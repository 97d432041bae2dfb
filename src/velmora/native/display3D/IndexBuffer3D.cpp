/*
 * Keeps vertex indices twice: in a GL buffer for drawing and in mIndices, which the draw checks
 * read on the CPU. The constructor sizes and zeroes the GL copy, and uploadFromVector writes the
 * same range to both after one check. dispose, also run by the destructor, deletes the GL buffer
 * and clears the list.
 */
#include "velmora/native/display3D/IndexBuffer3D.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <span>

#include "velmora/native/display3D/detail/ContextCore.h"
#include "velmora/native/display3D/detail/DrawValidator.h"

namespace velmora::native::display3D {

using detail::ContextCore;
using detail::ContextLink;
using detail::DrawValidator;

IndexBuffer3D::IndexBuffer3D(ContextLink link, std::int32_t numIndices, BufferUsage usage)
    : mLink(std::move(link)), mNumIndices(numIndices), mIndices(numIndices) {
    ContextCore& core = mLink.use("IndexBuffer3D");
    glGenBuffers(1, &mGlBuffer);
    // The copy-write target leaves the element array binding of the current vertex array object
    // untouched.
    glBindBuffer(GL_COPY_WRITE_BUFFER, mGlBuffer);
    // Every index starts as 0, in GL as in the list.
    std::uint8_t* zeros = core.scratchBytes(std::size_t(numIndices) * 4);
    std::memset(zeros, 0, std::size_t(numIndices) * 4);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr{numIndices} * 4, zeros,
                 usage == BufferUsage::DYNAMIC_DRAW ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    core.gl().checkError("createIndexBuffer");
}

IndexBuffer3D::~IndexBuffer3D() {
    dispose();
}

void IndexBuffer3D::uploadFromVector(const std::vector<std::uint32_t>& data,
                                     std::int32_t startOffset, std::int32_t count) {
    ContextCore& core = mLink.use("IndexBuffer3D");
    DrawValidator::checkIndexUpload(startOffset, count, mNumIndices, data.size());
    // Counted before the empty return, so an accepted upload of zero indices still counts.
    core.count(&Context3DCounters::indexUploads);
    if (count == 0) return;
    mIndices.store(std::span(data.data(), static_cast<std::size_t>(count)), startOffset);
    glBindBuffer(GL_COPY_WRITE_BUFFER, mGlBuffer);
    // Offsets are in bytes, four per index: startOffset 3 with count 6 writes bytes 12 to 35.
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(startOffset) * 4,
                    static_cast<GLsizeiptr>(count) * 4, data.data());
    core.gl().checkError("IndexBuffer3D.uploadFromVector");
}

void IndexBuffer3D::dispose() {
    if (mLink.holdsGlObjects()) {
        mLink.makeDeviceCurrent();
        glDeleteBuffers(1, &mGlBuffer);
    }
    mLink.markDisposed();
    mIndices.clear();
}

}  // namespace velmora::native::display3D
