#include "velmora/native/display3D/Program3D.h"

#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/detail/ContextCore.h"
#include "velmora/native/display3D/detail/GlProgram.h"

namespace velmora::native::display3D {

using detail::ContextCore;
using detail::ContextLink;

Program3D::Program3D(ContextLink link) : mLink(std::move(link)) {}

void Program3D::upload(const std::shared_ptr<utils::ByteArray>& vertexProgram,
                       const std::shared_ptr<utils::ByteArray>& fragmentProgram) {
    ContextCore& core = mLink.use("Program3D");
    if (!vertexProgram || !fragmentProgram) throw TypeError::nullReference();
    mLinked = core.programs().link(core.device(), core.gl(), vertexProgram->bytes(),
                                   fragmentProgram->bytes());
}

void Program3D::dispose() {
    // The compiled program stays in the context's cache for the next upload
    // of the same pair (while the cache is small; see ProgramCache).
    mLinked.reset();
    mLink.markDisposed();
}

}  // namespace velmora::native::display3D
