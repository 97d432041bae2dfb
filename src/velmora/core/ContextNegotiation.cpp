/*
 * Walks a list of profiles from the front, asking the layer for a context with one at a time until
 * one is accepted or the list runs out. A request takes its profile off the list; the layer
 * answers by event, and the answer either ends the walk or sets a timer for the next request. What
 * lives between these steps is the rest of the list, the profile last asked for and the timer id.
 */
#include "velmora/core/ContextNegotiation.h"

#include <utility>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/Context3DRenderMode.h"
#include "velmora/native/events/ErrorEvent.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/clearTimeout.h"
#include "velmora/native/utils/setTimeout.h"
#include "velmora/utils/execute.h"

namespace velmora::core {

namespace {

// "auto" tries these, from the richest profile down.
const char* const AUTO_PROFILES[] = {"standardExtended", "standard", "standardConstrained",
                                     "baselineExtended", "baseline", "baselineConstrained"};

}  // namespace

native::Value::ArrayRef ContextNegotiation::profileList(const native::Value& profile) {
    if (const std::string* name = profile.asString()) {
        auto profiles = std::make_shared<native::Value::Array>();
        if (*name == "auto") {
            for (const char* autoProfile : AUTO_PROFILES)
                profiles->emplace_back(autoProfile);
        } else {
            // Another name becomes a list of one, not checked here, so an error leaves nothing to
            // fall back to.
            profiles->emplace_back(*name);
        }
        return profiles;
    }
    if (auto array = profile.asArray()) return array;
    throw native::ArgumentError("Profile must be of type 'String' or 'Array'");
}

ContextNegotiation::ContextNegotiation(std::weak_ptr<native::display::Stage3D> layer,
                                       std::string renderMode, native::Value::ArrayRef profiles,
                                       ChosenHandler onChosen)
    : mLayer(std::move(layer)),
      mRenderMode(std::move(renderMode)),
      mProfiles(std::move(profiles)),
      mOnChosen(std::move(onChosen)) {}

// The listeners go on before the first request, so an answer given during that request is heard
// too. shared_from_this needs a shared_ptr to own the negotiation already.
void ContextNegotiation::start() {
    const auto layer = mLayer.lock();
    if (!layer) throw native::TypeError::nullReference();
    layer->addEventListener(
        native::events::Event::CONTEXT3D_CREATE,
        native::Function::bind(shared_from_this(), &ContextNegotiation::onCreated), false, 100,
        false);
    layer->addEventListener(
        native::events::ErrorEvent::ERROR,
        native::Function::bind(shared_from_this(), &ContextNegotiation::onError), false, 100,
        false);
    requestNextProfile();
}

// The caller must hold the negotiation: finish may drop the layer's references to it, and the
// timer id is read after that.
void ContextNegotiation::cancel() {
    finish();
    if (mTimer) native::utils::clearTimeout(mTimer);
    mTimer = 0;
}

void ContextNegotiation::requestNextProfile() {
    // No retry is pending once this runs; with the id left in place, retry would refuse to set
    // another timer.
    mTimer = 0;
    // An answer may come during the request and remove the listeners that hold this object, so it
    // holds itself until the method ends.
    const auto keep = shared_from_this();
    const auto layer = mLayer.lock();
    if (!layer) return;  // nothing left to ask
    try {
        // An empty list, such as a caller's empty array, still makes one request, with a null
        // profile.
        if (mProfiles->empty()) {
            mCurrentProfile = std::nullopt;
        } else {
            mCurrentProfile = mProfiles->front().toString();
            mProfiles->erase(mProfiles->begin());
        }
        // As many of the two values as the layer's operation declares.
        utils::execute(
            native::Function::bind(layer.get(), &native::display::Stage3D::requestContext3D),
            mRenderMode, mCurrentProfile);
    } catch (const native::Error&) {
        // A request that raises counts as a refused profile while others remain.
        if (mProfiles->empty()) throw;
        retry();
    }
}

void ContextNegotiation::retry() {
    // A retry already on its way answers every error that comes before it.
    if (mTimer) return;
    mTimer = native::utils::setTimeout(
        native::Function::bind(shared_from_this(), &ContextNegotiation::requestNextProfile),
        RETRY_MS);
}

void ContextNegotiation::onCreated(std::shared_ptr<native::events::Event> event) {
    const auto keep = shared_from_this();
    const auto layer = mLayer.lock();
    const auto context = layer ? layer->context3D() : nullptr;
    // On the last profile a software context is accepted after all, since there is nothing left to
    // try.
    if (mRenderMode == native::display3D::Context3DRenderMode::AUTO && !mProfiles->empty() &&
        context && context->driverInfo().find("Software") != std::string::npos) {
        onError(std::move(event));
        return;
    }
    if (mOnChosen) mOnChosen(mCurrentProfile);
    finish();
}

void ContextNegotiation::onError(std::shared_ptr<native::events::Event> event) {
    const auto keep = shared_from_this();
    // A profile leaves the list when it is asked for, so empty means that the last one failed.
    // With "standard" and "baseline", the first error finds "baseline" left and retries; the
    // second finds nothing and ends.
    if (mProfiles->empty()) {
        finish();  // the event goes on: a fatal error
        return;
    }
    if (event) event->stopImmediatePropagation();
    retry();
}

void ContextNegotiation::finish() {
    const auto layer = mLayer.lock();
    if (!layer) return;
    // These name the same object and methods as the listeners added in start; the two places must
    // change together.
    layer->removeEventListener(native::events::Event::CONTEXT3D_CREATE,
                               native::Function::bind(this, &ContextNegotiation::onCreated));
    layer->removeEventListener(native::events::ErrorEvent::ERROR,
                               native::Function::bind(this, &ContextNegotiation::onError));
}

}  // namespace velmora::core
