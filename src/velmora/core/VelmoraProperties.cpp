// Velmora: the properties whose setters do more than store a value.
#include "velmora/core/Velmora.h"

#include <utility>

#include "velmora/core/VelmoraClassWide.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Error.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/Context3D.h"

namespace velmora::core {

// Values are stored at once and pushed on only if there is a context; otherwise initialize applies
// the stored ones when a context arrives. The root class can be set once: another value is ignored
// while no root exists and raises after that.
void Velmora::setRootClass(std::shared_ptr<native::Class> value) {
    if (mRootClass && mRoot) {
        throw native::Error("Root class may not change after root has been instantiated");
    }
    if (mRootClass) return;
    mRootClass = std::move(value);
    if (mContext) initializeRoot();
}

// The pointer is borrowed from the class-wide map, which shares ownership of the data; it is null
// if this layer has no entry.
ContextData* Velmora::contextData() const {
    const auto& map = VelmoraClassWide::get().contextData;
    const auto entry = map.find(mStage3D);
    return entry == map.end() ? nullptr : entry->second.get();
}

void Velmora::setViewPort(const std::shared_ptr<Rectangle>& value) {
    if (!value) throw native::TypeError::nullReference();
    // Cloned, so later changes to the caller's rectangle have no effect. The next render notices
    // the difference and applies it.
    mViewPort = value->clone();
}

void Velmora::setAntiAliasing(std::int32_t value) {
    if (value == mAntiAliasing) return;
    mAntiAliasing = value;
    // Forced, because the viewport itself has not changed and the back buffer would otherwise keep
    // its old setting.
    if (contextValid()) updateViewPort(true);
}

void Velmora::setSupportHighResolutions(bool value) {
    if (value == mSupportHighResolutions) return;
    mSupportHighResolutions = value;
    if (contextValid()) updateViewPort(true);
}

void Velmora::setEnableErrorChecking(bool value) {
    mEnableErrorChecking = value;
    if (mContext) mContext->setEnableErrorChecking(value);
}

void Velmora::setSimulateMultitouch(bool value) {
    mSimulateMultitouch = value;
    if (mContext) processor()->setSimulateMultitouch(value);
}

void Velmora::setTouchProcessor(std::shared_ptr<events::TouchProcessor> value) {
    // Without this check, setting the same processor again would dispose the one in use.
    if (value == mTouchProcessor) return;
    // Replaced first: disposing the old one may raise (a "removed" listener of its marker).
    const auto old = std::exchange(mTouchProcessor, std::move(value));
    if (old) old->dispose();
}

}  // namespace velmora::core
