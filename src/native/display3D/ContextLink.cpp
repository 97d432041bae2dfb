/*
 * Checks a GPU resource's disposed flag, then its context and device, before making that device
 * current for GL calls.
 */
#include "native/display3D/ContextLink.h"

#include <string>

#include "native/IllegalOperationError.h"
#include "native/display3D/Context3D.h"
#include "native/display3D/GpuDevice.h"

namespace native::display3D {

namespace {
std::uint64_t nextSerial() {
    static std::uint64_t serial = 0;
    // The first serial is 1, so the 0 in Context3D's fresh applied-state records matches no
    // resource.
    return ++serial;
}
}  // namespace

ContextLink::ContextLink(std::weak_ptr<Context3D> context, std::shared_ptr<GpuDevice> device)
    : mContext(std::move(context)), mDevice(std::move(device)), mSerial(nextSerial()) {}

Context3D& ContextLink::use(const char* resource) const {
    if (mDisposed)
        throw IllegalOperationError(std::string("The ") + resource + " has been disposed.");
    auto context = mContext.lock();
    if (!context || !mDevice->alive()) {
        throw IllegalOperationError(std::string("The context of the ") + resource +
                                    " has been disposed.");
    }
    mDevice->makeCurrent();
    // The local lock ends here, so the returned reference does not keep the context alive.
    return *context;
}

bool ContextLink::holdsGlObjects() const {
    // The context is not consulted: GL objects can outlive it while the device is alive.
    return !mDisposed && mDevice->alive();
}

void ContextLink::makeDeviceCurrent() const {
    mDevice->makeCurrent();
}

}  // namespace native::display3D
