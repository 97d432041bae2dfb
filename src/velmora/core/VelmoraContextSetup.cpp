// Velmora: the context request, the set-up of a context that arrives (again
// after a loss), the root, and the fatal-error panel that ends a failed one.
#include "velmora/core/Velmora.h"

#include <string>

#include "velmora/core/ContextNegotiation.h"
#include "velmora/core/FrameGiveBack.h"
#include "velmora/core/VelmoraClassWide.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/Log.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/events/ErrorEvent.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/system/Capabilities.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFieldAutoSize.h"
#include "velmora/native/text/TextFormat.h"
#include "velmora/native/text/TextFormatAlign.h"
#include "velmora/native/utils/UncaughtErrors.h"
#include "velmora/utils/AllSteps.h"

namespace velmora::core {

namespace {

using native::display3D::Context3D;

constexpr std::int32_t NO_CONTEXT_ID = 3702;

}  // namespace

void Velmora::requestContext3D(const std::string& renderMode, const native::Value& profile) {
    auto profiles = ContextNegotiation::profileList(profile);
    const std::weak_ptr<Velmora> owner = std::static_pointer_cast<Velmora>(shared_from_this());
    mNegotiation = std::make_shared<ContextNegotiation>(
        mStage3D, renderMode, std::move(profiles), [owner](const native::NullableString& chosen) {
            if (auto self = owner.lock()) self->mProfile = chosen;
        });
    mNegotiation->start();
}

void Velmora::onContextCreated(std::shared_ptr<native::events::Event> event) {
    if (!event) throw native::TypeError::nullReference();
    if (!VelmoraClassWide::get().handleLostContext && mContext) {
        event->stopImmediatePropagation();
        stopWithFatalError("The application lost the device context!");
        native::trace("[Velmora] Enable 'Velmora.handleLostContext' to avoid this error.");
        return;
    }
    initialize();
}

void Velmora::onStage3DError(std::shared_ptr<native::events::ErrorEvent> event) {
    if (!event) throw native::TypeError::nullReference();
    if (event->errorID() == NO_CONTEXT_ID) {
        const char* setting =
            native::system::Capabilities::playerType() == "Desktop" ? "renderMode" : "wmode";
        stopWithFatalError(std::string("Context3D not available! Possible reasons: wrong ") +
                           setting + " or missing device support.");
    } else {
        stopWithFatalError("Stage3D error: " + event->text());
    }
}

void Velmora::stopWithFatalError(const std::string& message) {
    const double width = mStage->stageWidth();
    const double height = mStage->stageHeight();

    auto background = std::make_shared<native::display::Shape>();
    background->graphics().beginFill(0x000000, 0.8);
    background->graphics().drawRect(0, 0, width, height);
    background->graphics().endFill();

    auto textField = std::make_shared<native::text::TextField>();
    native::text::TextFormat format("Verdana", 14, 0xFFFFFF);
    format.setAlign(std::string(native::text::TextFormatAlign::CENTER));
    textField->setDefaultTextFormat(format);
    textField->setWordWrap(true);
    textField->setWidth(width * 0.75);
    textField->setAutoSize(native::text::TextFieldAutoSize::CENTER);
    textField->setText(message);
    textField->setX((width - textField->width()) * 0.5);
    textField->setY((height - textField->height()) * 0.5);
    textField->setBackground(true);
    textField->setBackgroundColor(0x550000);

    updateNativeOverlay();
    mNativeOverlay->addChild(background);
    mNativeOverlay->addChild(textField);

    stop(true);
    native::trace("[Velmora]", message);
    // The host ends with the application's fatal error (the runner's exit status).
    native::utils::UncaughtErrors::reportFatal(message);
    dispatchEventWith(events::Event::FATAL_ERROR, false, message);
}

void Velmora::initialize() {
    // Held: a listener below may dispose the instance and let go of it.
    const auto keep = weak_from_this().lock();
    mStartUpTimer = 0;
    const FrameGiveBack giveBack(*this);
    makeCurrent();
    initializeGraphicsAPI();
    // A listener of the new context or of the root that raises stops none of
    // the set-up (else the root would never come): its error passes on after it.
    // A listener that disposes the instance ends the set-up there: nothing
    // joins its disposed stage.
    utils::AllSteps steps;
    steps.run([this] { dispatchEventWith(events::Event::CONTEXT3D_CREATE, false, mContext); });
    if (!mDisposed) steps.run([this] { initializeRoot(); });
    if (!mDisposed) steps.run([this] { processor()->setSimulateMultitouch(mSimulateMultitouch); });
    mLastFrameTimestamp = timerSeconds();
    steps.finish();
}

void Velmora::initializeGraphicsAPI() {
    mContext = mStage3D->context3D();
    if (!mContext) throw native::TypeError::nullReference();
    mContext->setEnableErrorChecking(mEnableErrorChecking);
    ContextData* data = contextData();
    if (!data) throw native::TypeError::nullReference();
    data->programs = std::make_shared<ProgramRegistry>();
    native::trace("[Velmora] Initialization complete.");
    native::trace("[Velmora] Display Driver:", mContext->driverInfo());
    updateViewPort(true);
}

void Velmora::initializeRoot() {
    // A disposed instance makes no root: its stage is gone with it.
    if (mRoot || !mRootClass || mDisposed) return;
    // Held: the root's constructor or a listener below may dispose the
    // instance and let go of it.
    const auto keep = weak_from_this().lock();
    auto root = std::dynamic_pointer_cast<display::DisplayObject>(mRootClass->newInstance());
    if (!root) throw native::Error("Invalid root class: " + mRootClass->toString());
    // A root whose constructor disposed the instance (an application that
    // quits at once) joins nothing and is not announced; it goes as the rest
    // of the disposed tree went.
    if (mDisposed) return root->dispose();
    mRoot = std::move(root);
    // A listener that raises as the root joins the stage does not keep the
    // root from being announced (the stats display waits for it), unless it
    // disposed the instance.
    utils::AllSteps steps;
    steps.run([this] { mStage->addChildAt(mRoot, 0); });
    if (!mDisposed)
        steps.run([this] { dispatchEventWith(events::Event::ROOT_CREATED, false, mRoot); });
    steps.finish();
}

bool Velmora::contextValid() const {
    return isLive(mContext);
}

bool Velmora::isLive(const std::shared_ptr<Context3D>& context) {
    return context && !context->isDisposed();
}

}  // namespace velmora::core
