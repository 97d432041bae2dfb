// What a GPU context has done, counted by kind. A context keeps two sets:
// since its creation and since its last present().
//
//   const auto& frame = context->frameCounters();
//   trace(frame.drawCalls, frame.triangles);
#pragma once

#include <cstdint>

namespace velmora::native::display3D {

struct Context3DCounters {
    // drawTriangles calls that were accepted (clear and present are no draws).
    std::uint64_t drawCalls = 0;
    std::uint64_t triangles = 0;
    // Accepted upload calls: uploadFromVector of vertex and index buffers,
    // and each bitmap or compressed upload of a texture.
    std::uint64_t vertexUploads = 0;
    std::uint64_t indexUploads = 0;
    std::uint64_t textureUploads = 0;
    // setProgram calls that set another program (or none), and target
    // changes between the back buffer and textures.
    std::uint64_t programChanges = 0;
    std::uint64_t targetChanges = 0;

    bool operator==(const Context3DCounters&) const = default;
};

}  // namespace velmora::native::display3D
