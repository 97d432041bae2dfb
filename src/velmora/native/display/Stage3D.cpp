/*
 * Answers context requests through a timer of 0 ms. A request is checked at once, then numbered
 * and scheduled; its answer either installs a new context or dispatches an error. A lost context
 * comes back by the same path through its recreate handler. The timer and the handler hold the
 * layer weakly, so neither keeps it alive.
 */
#include "velmora/native/display/Stage3D.h"

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/display3D/Context3DProfile.h"
#include "velmora/native/display3D/Context3DRenderMode.h"
#include "velmora/native/events/ErrorEvent.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/setTimeout.h"

namespace velmora::native::display {

namespace {

constexpr std::int32_t NO_CONTEXT_ID = 3702;

std::string refusal(const std::string& profile) {
    return "No GPU context can be had for the profile \"" + profile + "\"";
}

}  // namespace

// Callers may hold the context longer than the layer lives, so its link back to the layer is cut
// here.
Stage3D::~Stage3D() {
    if (mContext) mContext->setRecreateHandler(nullptr);
}

void Stage3D::requestContext3D(const std::string& context3DRenderMode,
                               const NullableString& profile) {
    // Recorded before the checks, since those may throw.
    mRequests.push_back({context3DRenderMode, profile, utils::EventLoop::now()});
    // Both render modes draw through the driver's renderer.
    display3D::Context3DRenderMode::parse(context3DRenderMode);
    if (!profile) throw ArgumentError("Invalid profile: null");
    display3D::Context3DProfile::parse(*profile);
    const auto failure = mFailures.find(*profile);
    // Only THROW acts here; ERROR_EVENT waits for answer().
    if (failure != mFailures.end() && failure->second.failure == Failure::THROW) {
        throw Error(refusal(*profile), NO_CONTEXT_ID);
    }
    // A refused call never gets here, so it does not displace an earlier request that is still
    // waiting.
    schedule(*profile);
}

void Stage3D::schedule(const std::string& profile) {
    // With requests 1 and 2 waiting, the timer of 1 finds mRequest at 2 and gives no answer.
    const std::uint64_t request = ++mRequest;
    std::weak_ptr<Stage3D> weak = std::static_pointer_cast<Stage3D>(shared_from_this());
    utils::setTimeout(Function::of([weak, request, profile] {
                          if (auto layer = weak.lock()) layer->answer(request, profile);
                      }),
                      0);
}

void Stage3D::answer(std::uint64_t request, const std::string& profile) {
    if (request != mRequest) return;
    const auto failure = mFailures.find(profile);
    // THROW also ends as an event here, for instance when a lost context is being replaced, as no
    // requester is left to catch it.
    if (failure != mFailures.end() && failure->second.failure != Failure::NONE) {
        fail(NO_CONTEXT_ID, refusal(profile));
        return;
    }
    std::shared_ptr<display3D::Context3D> context;
    try {
        // Created before the old context is touched, so a failure leaves the layer with the one it
        // had.
        context = display3D::Context3D::create(profile, mDriver);
    } catch (const Error& e) {
        fail(e.errorID() ? e.errorID() : NO_CONTEXT_ID, e.message());
        return;
    }
    if (mContext) {
        // Taken off first, so disposing the old context cannot schedule a successor through this
        // layer.
        mContext->setRecreateHandler(nullptr);
        mContext->dispose(false);
    }
    mContext = context;
    std::weak_ptr<Stage3D> weak = std::static_pointer_cast<Stage3D>(shared_from_this());
    mContext->setRecreateHandler([weak, profile] {
        if (auto layer = weak.lock()) layer->schedule(profile);
    });
    // Comes last, so listeners already find the new context in context3D().
    dispatchEvent(std::make_shared<events::Event>(events::Event::CONTEXT3D_CREATE));
}

void Stage3D::fail(std::int32_t errorID, const std::string& why) {
    dispatchEvent(std::make_shared<events::ErrorEvent>(events::ErrorEvent::ERROR, false, false, why,
                                                       errorID));
}

void Stage3D::simulateFailure(const std::string& profile, Failure failure) {
    mFailures[profile].failure = failure;
}

void Stage3D::simulateDeviceLoss() {
    if (mContext) mContext->dispose(true);
}

}  // namespace velmora::native::display
