// The checks of api_sequence_fuzz. After each frame that rendered cleanly
// and that no user code disturbed (by beginning a frame inside it, or by
// changing the stage colour, the viewport, the context or the instance) it
// checks what the frame drew against the tree of the instance that drew it
// (the instance's or the other one's): a tree that draws nothing leaves no draw call
// and only the stage's colour, and (where no filter, pixel mask, text field or
// flattened sprite may draw what the tree no longer holds, the geometry is
// plain enough for the GPU's precision and the viewport lies inside the
// native stage) every sampled pixel that no leaf of the tree covers shows the
// stage's colour. After every frame and advance that the calls begin, also
// one that raised, the instance it ran for is current. After every call each
// back-pointer of the world leads to a container that holds the object.
#pragma once

#include <memory>

namespace velmora::core {
class Velmora;
}

namespace api_sequence {

// A frame through the instance (held for it); checked when it went through.
void render(const std::shared_ptr<velmora::core::Velmora>& velmora);
// Around a frame, or an advance, that the calls begin: however it ends, by an
// error too, the instance that it ran for is current afterwards, unless its
// code disposed that instance or it had no context to run with.
class FrameOfCalls {
public:
    explicit FrameOfCalls(std::shared_ptr<velmora::core::Velmora> velmora);
    ~FrameOfCalls();
    FrameOfCalls(const FrameOfCalls&) = delete;
    FrameOfCalls& operator=(const FrameOfCalls&) = delete;

private:
    std::shared_ptr<velmora::core::Velmora> mInstance;
    bool mRuns;
};
// Whether the instance's last render presented a frame.
bool presented();
// Every back-pointer of the world still leads to a container that holds the object.
void checkParents();

}  // namespace api_sequence
