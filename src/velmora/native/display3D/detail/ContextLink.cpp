/*
 * Guards a resource's way to its context. The order in use matters: the resource's own disposed
 * flag, then the weak core and the device, and only then is the device made current.
 */
#include "velmora/native/display3D/detail/ContextLink.h"

#include <string>

#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/display3D/detail/ContextCore.h"
#include "velmora/native/display3D/detail/DrawValidator.h"
#include "velmora/native/display3D/detail/GpuDevice.h"

namespace velmora::native::display3D::detail {

namespace {
std::uint64_t nextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}
}  // namespace

// mState takes the pointer from mDevice because the parameter has been moved from, so mDevice must
// stay declared before mState.
ContextLink::ContextLink(std::weak_ptr<ContextCore> core, std::shared_ptr<GpuDevice> device)
    : mCore(std::move(core)), mDevice(std::move(device)), mState{mDevice.get(), nextSerial()} {}

ContextCore& ContextLink::use(const char* resource) const {
    DrawValidator::checkNotDisposed(mState, resource);
    auto core = mCore.lock();
    if (!core || !mDevice->alive()) {
        throw IllegalOperationError(std::string("The context of the ") + resource +
                                    " has been disposed.");
    }
    mDevice->makeCurrent();
    // The local lock ends here, so the reference is good only while the context keeps its core.
    return *core;
}

bool ContextLink::holdsGlObjects() const {
    return !mState.disposed && mDevice->alive();
}

void ContextLink::makeDeviceCurrent() const {
    mDevice->makeCurrent();
}

}  // namespace velmora::native::display3D::detail
