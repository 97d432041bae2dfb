// A native resize that waits for a usable context: Velmora's input bridge
// makes one per resize that arrives without one, binds dispatch to the
// instance's "context3DCreate", and dispatch then sends a framework
// "resize" with the size of its own event over the instance's stage, once,
// and leaves the listeners.
//
//   using namespace velmora;
//   auto pending = std::make_shared<PendingResize>(instance, 1024, 768);
//   instance->addEventListener(velmora::events::Event::CONTEXT3D_CREATE,
//                              native::Function::bind(pending, &PendingResize::dispatch));
#pragma once

#include <cstdint>
#include <memory>

namespace velmora::core {

class Velmora;

class PendingResize {
public:
    PendingResize(std::weak_ptr<Velmora> owner, std::int32_t width, std::int32_t height);

    // Nothing once the instance is gone.
    void dispatch();

private:
    std::weak_ptr<Velmora> mOwner;
    std::int32_t mWidth;
    std::int32_t mHeight;
};

}  // namespace velmora::core
