// A shader program of the GPU context: a vertex and a fragment program in
// the shader bytecode format, uploaded together. Made by
// Context3D.createProgram and set with Context3D.setProgram.
//
//   auto program = context->createProgram();
//   program->upload(vertexBytes, fragmentBytes);   // native::Error for bad bytecode
//   context->setProgram(program);
#pragma once

#include <memory>
#include <string>

#include "velmora/native/Object.h"
#include "velmora/native/display3D/detail/ContextLink.h"
#include "velmora/native/utils/ByteArray.h"

namespace velmora::native::display3D {

namespace detail {
class GlProgram;
}

class Program3D : public Object {
public:
    // Made by Context3D.createProgram.
    explicit Program3D(detail::ContextLink link);

    std::string qualifiedClassName() const override { return "native.display3D::Program3D"; }

    // Checks both programs completely (see ShaderDecoder) and only then
    // translates and compiles them; identical pairs share one compiled
    // program. A refused upload raises native::Error and leaves the program
    // as it was. Null arguments raise the null-reference error.
    void upload(const std::shared_ptr<utils::ByteArray>& vertexProgram,
                const std::shared_ptr<utils::ByteArray>& fragmentProgram);
    // Later uses raise an error. Safe to call twice.
    void dispose();

    // The compiled program of the last successful upload, or null.
    const std::shared_ptr<detail::GlProgram>& linked() const { return mLinked; }
    const detail::ContextLink& link() const { return mLink; }

private:
    detail::ContextLink mLink;
    std::shared_ptr<detail::GlProgram> mLinked;
};

}  // namespace velmora::native::display3D
