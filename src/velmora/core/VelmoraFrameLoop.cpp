// Velmora: the frame loop (start, stop, nextFrame, advanceTime, render) and
// the viewport with its back buffer and native overlay.
#include "velmora/core/Velmora.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "velmora/animation/Juggler.h"
#include "velmora/core/FrameGiveBack.h"
#include "velmora/core/FrameMark.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/StatsDisplay.h"
#include "velmora/core/VelmoraClassWide.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/getTimer.h"
#include "velmora/utils/SystemUtil.h"
#include "velmora/utils/execute.h"

namespace velmora::core {

namespace {

// One frame at a time, of any instance. A nested frame of the same instance
// would reset the render support under the frame being drawn (its masks,
// matrices, batches and render target), which the outer frame's scopes then
// restore into a state that no longer exists. One of another instance would
// leave that instance current, so the rest of the outer frame, which reaches
// its context through current(), would draw into the other back buffer and
// give its batches buffers of the other context for good.
void refuseNestedFrame(const Velmora& instance) {
    const Velmora* const rendering = VelmoraClassWide::get().rendering;
    if (!rendering) return;
    if (rendering == &instance) {
        throw native::IllegalOperationError(
            "A frame cannot begin while a frame of the same Velmora instance is being rendered");
    }
    throw native::IllegalOperationError(
        "A frame cannot begin while a frame of another Velmora instance is being rendered; "
        "render the instances one after the other");
}

}  // namespace

void Velmora::start() {
    refuseOtherThread();
    mStarted = mRendering = mEverRun = true;
    mLastFrameTimestamp = timerSeconds();
}

std::string Velmora::neverStarted(std::string_view picture) {
    const auto& all = VelmoraClassWide::get().all;
    const auto count = std::count_if(all.begin(), all.end(), [](const auto& instance) {
        return !instance->mEverRun && !instance->mShareContext;
    });
    if (count == 0) return {};
    if (count == 1) {
        return "A Velmora instance was created but never started, so nothing of its stage shows "
               "in " +
               std::string(picture) + ": call start() on it after Velmora::create";
    }
    return std::to_string(count) +
           " Velmora instances were created but never started, so nothing of their stages "
           "shows in " +
           std::string(picture) + ": call start() on each after Velmora::create";
}

void Velmora::stop(bool suspendRendering) {
    refuseOtherThread();
    mStarted = false;
    mRendering = !suspendRendering;
}

void Velmora::onEnterFrame() {
    if (!mShareContext) {
        if (mStarted) {
            nextFrame();
        } else if (mRendering) {
            render();
        }
    }
    updateNativeOverlay();
}

void Velmora::nextFrame() {
    refuseOtherThread();
    // Refused before anything advances: half a frame would be worse.
    refuseNestedFrame(*this);
    // Held for the frame: user code in either step may dispose the instance
    // and let go of it (all() and current() drop it then).
    const auto keep = weak_from_this().lock();
    // A frame that does its work at the top level leaves this instance
    // current, as its drawing does (FrameMark), also when its advance raised
    // after code there made another one current: the caller reaches its
    // context through current().
    const bool leaves = !VelmoraClassWide::get().route && contextValid();
    const auto leaveCurrent = native::utils::ScopeGuard([this, leaves] {
        if (const auto* self = leaves ? listedInstance(this) : nullptr)
            VelmoraClassWide::get().current = *self;
    });
    const double now = timerSeconds();
    const double passedTime = std::min(now - mLastFrameTimestamp, 1.0);
    mLastFrameTimestamp = now;
    advanceTime(passedTime);
    render();
}

void Velmora::advanceTime(double passedTime) {
    refuseOtherThread();
    if (!contextValid()) return;
    // Held for the call: a listener or an animation may let go of the instance.
    const auto keep = weak_from_this().lock();
    const FrameGiveBack giveBack(*this);
    makeCurrent();
    processor()->advanceTime(passedTime);
    mStage->advanceTime(passedTime);
    mJuggler->advanceTime(passedTime);
}

void Velmora::render() {
    refuseOtherThread();
    if (!contextValid()) return;
    refuseNestedFrame(*this);
    mEverRun = true;
    // Held for the frame: a listener or a drawing may let go of the instance.
    const auto keep = weak_from_this().lock();
    // Drawn from inside another instance's code (its delayed call, say), the
    // frame leaves that instance current for the rest of its code.
    const FrameGiveBack giveBack(*this);
    const FrameMark frame(*this);
    makeCurrent();
    updateViewPort(false);
    dispatchEventWith(events::Event::RENDER);
    // A side of 0 has no back buffer and would put NaN into the projection;
    // a listener may have disposed the instance, and with it the context.
    if (!drawable() || !contextValid()) return;

    const double scaleX = mViewPort->width / mStage->stageWidth();
    const double scaleY = mViewPort->height / mStage->stageHeight();

    mContext->setDepthTest(false, "always");
    mContext->setCulling("none");

    mSupport->nextFrame();
    mSupport->setStencilReferenceValue(0);
    mSupport->setRenderTarget(nullptr);
    mSupport->setProjectionMatrix(mViewPort->x < 0 ? -mViewPort->x / scaleX : 0,
                                  mViewPort->y < 0 ? -mViewPort->y / scaleY : 0,
                                  mClippedViewPort->width / scaleX,
                                  mClippedViewPort->height / scaleY, mStage->stageWidth(),
                                  mStage->stageHeight(), mStage->cameraPosition());

    if (!mShareContext) RenderSupport::clear(mStage->color(), 1.0);
    mStage->render(*mSupport, 1.0);
    // A drawing may have disposed the instance, and with it the context.
    if (!contextValid()) return;
    mSupport->finishQuadBatch();
    if (mStatsDisplay) mStatsDisplay->setDrawCount(mSupport->drawCount());
    if (!mShareContext) mContext->present();
}

bool Velmora::drawable() const {
    const auto positive = [](double side) { return std::isfinite(side) && side > 0; };
    return mClippedViewPort && native::toInt32(mClippedViewPort->width) > 0 &&
           native::toInt32(mClippedViewPort->height) > 0 && positive(mViewPort->width) &&
           positive(mViewPort->height) && mStage->stageWidth() > 0 && mStage->stageHeight() > 0;
}

void Velmora::updateViewPort(bool forceUpdate) {
    // A NaN never compares equal, so such a viewport is applied every time.
    if (!forceUpdate && !mViewPortPending && mPreviousViewPort->width == mViewPort->width &&
        mPreviousViewPort->height == mViewPort->height && mPreviousViewPort->x == mViewPort->x &&
        mPreviousViewPort->y == mViewPort->y) {
        return;
    }
    mPreviousViewPort->setTo(mViewPort->x, mViewPort->y, mViewPort->width, mViewPort->height);
    mClippedViewPort = mViewPort->intersection(
        Rectangle(0, 0, mNativeStage->stageWidth(), mNativeStage->stageHeight()));
    // With a side of 0 no back buffer can be set up; the next frame looks
    // again, since the native stage or the stage may have grown meanwhile.
    mViewPortPending = !drawable();
    if (mShareContext || mViewPortPending) return;

    if (mProfile == "baselineConstrained") configureBackBuffer(32, 32, mAntiAliasing, true, false);
    mStage3D->setX(mClippedViewPort->x);
    mStage3D->setY(mClippedViewPort->y);
    configureBackBuffer(native::toInt32(mClippedViewPort->width),
                        native::toInt32(mClippedViewPort->height), mAntiAliasing, true,
                        mSupportHighResolutions);
    mNativeStageContentScaleFactor =
        mSupportHighResolutions && native::system::HostFeatures::current().stageContentsScaleFactor
            ? mNativeStage->contentsScaleFactor()
            : 1.0;
}

void Velmora::configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
                                  bool enableDepthAndStencil, bool wantsBestResolution) {
    if (!mContext) throw native::TypeError::nullReference();
    // Asked afresh each time: the host's operation may declare four parameters.
    utils::execute(mContext->backBufferOperation(), width, height, antiAlias,
                   enableDepthAndStencil && utils::SystemUtil::supportsDepthAndStencil(),
                   wantsBestResolution);
}

void Velmora::updateNativeOverlay() {
    mNativeOverlay->setX(mViewPort->x);
    mNativeOverlay->setY(mViewPort->y);
    mNativeOverlay->setScaleX(mViewPort->width / mStage->stageWidth());
    mNativeOverlay->setScaleY(mViewPort->height / mStage->stageHeight());
}

std::int32_t Velmora::backBufferWidth() const {
    if (!mClippedViewPort) throw native::TypeError::nullReference();
    return native::toInt32(mClippedViewPort->width);
}

std::int32_t Velmora::backBufferHeight() const {
    if (!mClippedViewPort) throw native::TypeError::nullReference();
    return native::toInt32(mClippedViewPort->height);
}

std::int32_t Velmora::backBufferPixelsPerPoint() const {
    return native::toInt32(mNativeStageContentScaleFactor);
}

double Velmora::contentScaleFactor() const {
    return mViewPort->width * mNativeStageContentScaleFactor / mStage->stageWidth();
}

double Velmora::timerSeconds() {
    return native::utils::getTimer() / 1000.0;
}

}  // namespace velmora::core
