// The checks of api_sequence_fuzz. After each frame that rendered cleanly
// and that no user code disturbed (by beginning a frame inside it, or by
// changing the stage colour, the viewport, the context or the instance) it
// checks what the frame drew against the tree of the instance that drew it
// (the instance's or the other one's): a tree that draws nothing leaves no draw call
// and only the stage's colour, and (where no filter, pixel mask, text field or
// flattened sprite may draw what the tree no longer holds, the geometry is
// plain enough for the GPU's precision and the viewport lies inside the
// native stage) every sampled pixel that no leaf of the tree covers shows the
// stage's colour. After every call each back-pointer of the world leads to a
// container that holds the object.
#pragma once

#include <memory>

namespace velmora::core {
class Velmora;
}

namespace api_sequence {

// A frame through the instance (held for it); checked when it went through.
void render(const std::shared_ptr<velmora::core::Velmora>& velmora);
// Whether the instance's last render presented a frame.
bool presented();
// Every back-pointer of the world still leads to a container that holds the object.
void checkParents();

}  // namespace api_sequence
