#include "velmora/core/Velmora.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "native/ArgumentError.h"
#include "native/Class.h"
#include "native/ClassState.h"
#include "native/Error.h"
#include "native/IllegalOperationError.h"
#include "native/Lasting.h"
#include "native/Log.h"
#include "native/Number.h"
#include "native/TypeError.h"
#include "native/display/Shape.h"
#include "native/display/Sprite.h"
#include "native/display/Stage.h"
#include "native/display/Stage3D.h"
#include "native/display/StageAlign.h"
#include "native/display/StageScaleMode.h"
#include "native/display3D/Context3D.h"
#include "native/display3D/Program3D.h"
#include "native/events/ErrorEvent.h"
#include "native/events/Event.h"
#include "native/events/KeyboardEvent.h"
#include "native/events/MouseEvent.h"
#include "native/events/TouchEvent.h"
#include "native/system/Capabilities.h"
#include "native/system/HostFeatures.h"
#include "native/text/TextField.h"
#include "native/text/TextFieldAutoSize.h"
#include "native/text/TextFormat.h"
#include "native/text/TextFormatAlign.h"
#include "native/ui/Mouse.h"
#include "native/ui/Multitouch.h"
#include "native/ui/MultitouchInputMode.h"
#include "native/utils/ByteArray.h"
#include "native/utils/ScopeGuard.h"
#include "native/utils/UncaughtErrors.h"
#include "native/utils/clearTimeout.h"
#include "native/utils/getTimer.h"
#include "native/utils/setTimeout.h"
#include "velmora/animation/Juggler.h"
#include "velmora/core/ContextNegotiation.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/StatsDisplay.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/ResizeEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/SystemUtil.h"
#include "velmora/utils/VAlign.h"
#include "velmora/utils/execute.h"

namespace velmora::core {

namespace {

using native::display::Stage3D;
using native::display3D::Context3D;
using native::events::MouseEvent;
using native::events::TouchEvent;

constexpr std::int32_t NO_CONTEXT_ID = 3702;

// The native input types that onTouch may hear, in either input mode.
const char* const INPUT_TYPES[] = {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE,
                                   TouchEvent::TOUCH_END,   MouseEvent::MOUSE_DOWN,
                                   MouseEvent::MOUSE_MOVE,  MouseEvent::MOUSE_UP};

struct ClassWide {
    std::shared_ptr<Velmora> current;
    std::vector<std::shared_ptr<Velmora>> all;
    bool handleLostContext = true;
    // Keyed weakly: an entry whose layer is gone is dropped at the next construction.
    std::map<std::weak_ptr<Stage3D>, std::shared_ptr<ContextData>, std::owner_less<>> contextData;
};

ClassWide& classWide() {
    static native::Lasting<ClassWide> state;
    static const bool registered = native::ClassState::addResetHook([] {
        // The instances go after the state is clean, so that nothing they
        // release on the way meets a half-cleared list.
        ClassWide old = std::move(*state);
        *state = ClassWide();
    });
    (void)registered;
    return *state;
}

// A context that exists and has not been disposed (whose driverInfo is not
// "Disposed"), asked without building the driver's text.
bool isLive(const std::shared_ptr<Context3D>& context) {
    return context && !context->isDisposed();
}

double timerSeconds() {
    return native::utils::getTimer() / 1000.0;
}

}  // namespace

// A native resize that waits for a usable context: dispatched once on the
// stage, with the size of its own event, when the instance announces one.
class Velmora::PendingResize {
public:
    PendingResize(std::weak_ptr<Velmora> owner, std::int32_t width, std::int32_t height)
        : mOwner(std::move(owner)), mWidth(width), mHeight(height) {}

    void dispatch() {
        const auto owner = mOwner.lock();
        if (!owner) return;
        owner->makeCurrent();
        owner->removeEventListener(events::Event::CONTEXT3D_CREATE,
                                   native::Function::bind(this, &PendingResize::dispatch));
        owner->mStage->dispatchEvent(
            std::make_shared<events::ResizeEvent>(events::ResizeEvent::RESIZE, mWidth, mHeight));
    }

private:
    std::weak_ptr<Velmora> mOwner;
    std::int32_t mWidth;
    std::int32_t mHeight;
};

// A showStatsAt made before the context existed: it runs once, when the
// instance announces its root (or, on an instance without a root class, whose
// root never comes, when it announces its context), and then leaves the
// instance's listeners.
class Velmora::StatsRequest {
public:
    StatsRequest(std::weak_ptr<Velmora> owner, std::string_view hAlign, std::string_view vAlign,
                 double scale)
        : mOwner(std::move(owner)), mHAlign(hAlign), mVAlign(vAlign), mScale(scale) {}

    void run() {
        const auto owner = mOwner.lock();
        if (!owner) return;
        // Leaves also when the placement raises; the binding keeps this
        // request alive until run returns.
        const auto leave = native::utils::ScopeGuard([&] {
            owner->removeEventListener(events::Event::ROOT_CREATED,
                                       native::Function::bind(this, &StatsRequest::run));
            owner->removeEventListener(events::Event::CONTEXT3D_CREATE,
                                       native::Function::bind(this, &StatsRequest::runWithoutRoot));
        });
        owner->showStatsAt(mHAlign, mVAlign, mScale);
    }

    void runWithoutRoot() {
        const auto owner = mOwner.lock();
        if (owner && !owner->mRootClass) run();
    }

private:
    std::weak_ptr<Velmora> mOwner;
    std::string mHAlign;
    std::string mVAlign;
    double mScale;
};

// --- Construction and lifetime ----------------------------------------------------------------

std::shared_ptr<Velmora> Velmora::create(std::shared_ptr<native::Class> rootClass,
                                         std::shared_ptr<native::display::Stage> stage,
                                         std::shared_ptr<Rectangle> viewPort,
                                         std::shared_ptr<Stage3D> stage3D,
                                         const std::string& renderMode,
                                         const native::Value& profile) {
    if (!stage) throw native::ArgumentError("Stage must not be null");
    if (!viewPort) {
        viewPort = std::make_shared<Rectangle>(0, 0, stage->stageWidth(), stage->stageHeight());
    }
    if (!stage3D) {
        if (stage->stage3Ds().empty()) {
            throw native::ArgumentError("The native stage has no GPU layer");
        }
        stage3D = stage->stage3Ds().front();
    }
    utils::SystemUtil::initialize();

    // What a failed construction puts back.
    ClassWide& state = classWide();
    const auto previousCurrent = state.current;
    const auto previousData = state.contextData.find(stage3D);
    const std::shared_ptr<ContextData> previousEntry =
        previousData == state.contextData.end() ? nullptr : previousData->second;
    const std::string previousScaleMode = stage->scaleMode();
    const std::string previousAlign = stage->align();

    auto instance = std::make_shared<Velmora>(Token{});
    state.all.push_back(instance);
    try {
        instance->construct(std::move(rootClass), stage, std::move(viewPort), stage3D, renderMode,
                            profile);
    } catch (...) {
        // Nothing of the failed instance stays registered: dispose detaches it
        // and ends its request; the shared state goes back to what it was.
        instance->dispose();
        ClassWide& now = classWide();
        now.current = previousCurrent;
        if (previousEntry) {
            now.contextData[stage3D] = previousEntry;
        } else {
            now.contextData.erase(stage3D);
        }
        stage->setScaleMode(previousScaleMode);
        stage->setAlign(previousAlign);
        throw;
    }
    return instance;
}

Velmora::Velmora(Token) {}

Velmora::~Velmora() = default;

void Velmora::construct(std::shared_ptr<native::Class> rootClass,
                        std::shared_ptr<native::display::Stage> stage,
                        std::shared_ptr<Rectangle> viewPort, std::shared_ptr<Stage3D> stage3D,
                        const std::string& renderMode, const native::Value& profile) {
    makeCurrent();
    mRootClass = std::move(rootClass);
    mViewPort = std::move(viewPort);
    mPreviousViewPort = std::make_shared<Rectangle>();
    mStage3D = std::move(stage3D);

    mStage = std::make_shared<display::Stage>(native::toInt32(mViewPort->width),
                                              native::toInt32(mViewPort->height), stage->color());
    mNativeOverlay = std::make_shared<native::display::Sprite>();
    mNativeStage = std::move(stage);
    mNativeStage->addChild(mNativeOverlay);
    mNativeStageContentScaleFactor = 1.0;

    mTouchProcessor = std::make_shared<events::TouchProcessor>(mStage);
    mJuggler = std::make_shared<animation::Juggler>();
    mAntiAliasing = 0;
    mSimulateMultitouch = false;
    mSupportHighResolutions = false;
    mEnableErrorChecking = false;
    mLastFrameTimestamp = timerSeconds();
    mSupport = std::make_unique<RenderSupport>();

    ClassWide& state = classWide();
    std::erase_if(state.contextData, [](const auto& entry) { return entry.first.expired(); });
    auto data = std::make_shared<ContextData>();
    data->programs = std::make_shared<ProgramCache>();
    state.contextData[mStage3D] = std::move(data);

    mNativeStage->setScaleMode(native::display::StageScaleMode::NO_SCALE);
    mNativeStage->setAlign(native::display::StageAlign::TOP_LEFT);

    // Weak registrations: the host keeps no instance alive.
    const auto self = std::static_pointer_cast<Velmora>(shared_from_this());
    for (const char* type : touchEventTypes()) {
        mNativeStage->addEventListener(type, native::Function::bindWeak(self, &Velmora::onTouch),
                                       false, 0, true);
    }
    mNativeStage->addEventListener(native::events::Event::ENTER_FRAME,
                                   native::Function::bindWeak(self, &Velmora::onEnterFrame), false,
                                   0, true);
    mNativeStage->addEventListener(native::events::KeyboardEvent::KEY_DOWN,
                                   native::Function::bindWeak(self, &Velmora::onKey), false, 0,
                                   true);
    mNativeStage->addEventListener(native::events::KeyboardEvent::KEY_UP,
                                   native::Function::bindWeak(self, &Velmora::onKey), false, 0,
                                   true);
    mNativeStage->addEventListener(native::events::Event::RESIZE,
                                   native::Function::bindWeak(self, &Velmora::onResize), false, 0,
                                   true);
    mNativeStage->addEventListener(native::events::Event::MOUSE_LEAVE,
                                   native::Function::bindWeak(self, &Velmora::onMouseLeave), false,
                                   0, true);
    mStage3D->addEventListener(native::events::Event::CONTEXT3D_CREATE,
                               native::Function::bindWeak(self, &Velmora::onContextCreated), false,
                               10, true);
    mStage3D->addEventListener(native::events::ErrorEvent::ERROR,
                               native::Function::bindWeak(self, &Velmora::onStage3DError), false,
                               10, true);

    if (isLive(mStage3D->context3D())) {
        const std::string* name = profile.asString();
        if ((name && *name == "auto") || profile.asArray()) {
            throw native::ArgumentError(
                "When sharing the context3D, the actual profile has to be supplied");
        }
        mProfile = mStage3D->context3D()->profile();
        mShareContext = true;
        mStartUpTimer = native::utils::setTimeout(
            native::Function::bindWeak(self, &Velmora::initialize), ContextNegotiation::RETRY_MS);
    } else {
        if (!utils::SystemUtil::supportsDepthAndStencil()) {
            native::trace(
                "[Velmora] Mask support requires 'depthAndStencil' to be enabled in the "
                "application descriptor.");
        }
        mShareContext = false;
        requestContext3D(renderMode, profile);
    }
}

void Velmora::dispose() {
    if (mDisposed) return;
    mDisposed = true;
    // The lists below may hold the last references to this instance.
    const auto keep = weak_from_this().lock();

    stop(true);
    if (mNativeStage) {
        mNativeStage->removeEventListener(native::events::Event::ENTER_FRAME,
                                          native::Function::bind(this, &Velmora::onEnterFrame));
        mNativeStage->removeEventListener(native::events::KeyboardEvent::KEY_DOWN,
                                          native::Function::bind(this, &Velmora::onKey));
        mNativeStage->removeEventListener(native::events::KeyboardEvent::KEY_UP,
                                          native::Function::bind(this, &Velmora::onKey));
        mNativeStage->removeEventListener(native::events::Event::RESIZE,
                                          native::Function::bind(this, &Velmora::onResize));
        mNativeStage->removeEventListener(native::events::Event::MOUSE_LEAVE,
                                          native::Function::bind(this, &Velmora::onMouseLeave));
        if (mNativeOverlay && mNativeOverlay->parent() == mNativeStage.get()) {
            mNativeStage->removeChild(mNativeOverlay);
        }
    }
    if (mStage3D) {
        mStage3D->removeEventListener(native::events::Event::CONTEXT3D_CREATE,
                                      native::Function::bind(this, &Velmora::onContextCreated));
        mStage3D->removeEventListener(native::events::ErrorEvent::ERROR,
                                      native::Function::bind(this, &Velmora::onStage3DError));
    }
    if (mNativeStage) {
        // Every input type, whatever the input mode is now: the mode may have
        // changed since the construction registered its types.
        for (const char* type : INPUT_TYPES) {
            mNativeStage->removeEventListener(type,
                                              native::Function::bind(this, &Velmora::onTouch));
        }
    }
    if (mNegotiation) {
        mNegotiation->cancel();
        mNegotiation.reset();
    }
    if (mStartUpTimer) {
        native::utils::clearTimeout(mStartUpTimer);
        mStartUpTimer = 0;
    }
    if (mStage) mStage->dispose();
    if (mSupport) mSupport->dispose();
    if (mTouchProcessor) mTouchProcessor->dispose();

    ClassWide& state = classWide();
    if (state.current.get() == this) state.current.reset();
    if (mContext && !mShareContext) {
        utils::execute(native::Function::bind(mContext.get(), &Context3D::dispose), false);
    }
    const auto entry =
        std::find_if(state.all.begin(), state.all.end(),
                     [this](const auto& instance) { return instance.get() == this; });
    if (entry != state.all.end()) state.all.erase(entry);
}

void Velmora::makeCurrent() {
    classWide().current = std::static_pointer_cast<Velmora>(shared_from_this());
}

// --- Context negotiation, set-up and fatal errors ---------------------------------------------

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
    if (!classWide().handleLostContext && mContext) {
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
    mStartUpTimer = 0;
    makeCurrent();
    initializeGraphicsAPI();
    initializeRoot();
    processor().setSimulateMultitouch(mSimulateMultitouch);
    mLastFrameTimestamp = timerSeconds();
}

void Velmora::initializeGraphicsAPI() {
    mContext = mStage3D->context3D();
    if (!mContext) throw native::TypeError::nullReference();
    mContext->setEnableErrorChecking(mEnableErrorChecking);
    ContextData* data = contextData();
    if (!data) throw native::TypeError::nullReference();
    data->programs = std::make_shared<ProgramCache>();
    native::trace("[Velmora] Initialization complete.");
    native::trace("[Velmora] Display Driver:", mContext->driverInfo());
    updateViewPort(true);
    dispatchEventWith(events::Event::CONTEXT3D_CREATE, false, mContext);
}

void Velmora::initializeRoot() {
    if (mRoot || !mRootClass) return;
    mRoot = std::dynamic_pointer_cast<display::DisplayObject>(mRootClass->newInstance());
    if (!mRoot) throw native::Error("Invalid root class: " + mRootClass->toString());
    mStage->addChildAt(mRoot, 0);
    dispatchEventWith(events::Event::ROOT_CREATED, false, mRoot);
}

bool Velmora::contextValid() const {
    return isLive(mContext);
}

// --- Frames and the viewport ---------------------------------------------------------------

void Velmora::start() {
    mStarted = mRendering = true;
    mLastFrameTimestamp = timerSeconds();
}

void Velmora::stop(bool suspendRendering) {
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
    const double now = timerSeconds();
    const double passedTime = std::min(now - mLastFrameTimestamp, 1.0);
    mLastFrameTimestamp = now;
    advanceTime(passedTime);
    render();
}

void Velmora::advanceTime(double passedTime) {
    if (!contextValid()) return;
    makeCurrent();
    // Held for the call: a listener may replace the processor meanwhile.
    const auto touchProcessor = mTouchProcessor;
    if (!touchProcessor) throw native::TypeError::nullReference();
    touchProcessor->advanceTime(passedTime);
    mStage->advanceTime(passedTime);
    mJuggler->advanceTime(passedTime);
}

void Velmora::render() {
    if (!contextValid()) return;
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

// --- Native input ----------------------------------------------------------------------------

std::vector<const char*> Velmora::touchEventTypes() {
    std::vector<const char*> types;
    const bool multitouch = multitouchEnabled();
    if (multitouch) {
        types.insert(types.end(),
                     {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE, TouchEvent::TOUCH_END});
    }
    if (!multitouch || native::ui::Mouse::supportsCursor()) {
        types.insert(types.end(),
                     {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP});
    }
    return types;
}

void Velmora::onTouch(std::shared_ptr<native::events::Event> event) {
    if (!mStarted) return;
    if (!event) throw native::TypeError::nullReference();
    const std::string& type = event->type();
    int touchID = 0;
    double globalX = 0;
    double globalY = 0;
    double pressure = 1.0;
    double width = 1.0;
    double height = 1.0;
    if (const auto* mouse = dynamic_cast<const MouseEvent*>(event.get())) {
        globalX = mouse->stageX();
        globalY = mouse->stageY();
        if (type == MouseEvent::MOUSE_DOWN) {
            mLeftMouseDown = true;
        } else if (type == MouseEvent::MOUSE_UP) {
            mLeftMouseDown = false;
        }
    } else if (const auto* touch = dynamic_cast<const TouchEvent*>(event.get())) {
        // On a device with a cursor, the primary touch point also arrives as
        // mouse events, which are registered as well.
        if (native::ui::Mouse::supportsCursor() && touch->isPrimaryTouchPoint()) return;
        globalX = touch->stageX();
        globalY = touch->stageY();
        touchID = touch->touchPointID();
        pressure = touch->pressure();
        width = touch->sizeX();
        height = touch->sizeY();
    } else {
        throw native::TypeError("Error #1034: Type Coercion failed: " + event->toString() +
                                    " is neither a mouse nor a touch event.",
                                1034);
    }

    const char* phase = nullptr;
    if (type == TouchEvent::TOUCH_BEGIN || type == MouseEvent::MOUSE_DOWN) {
        phase = events::TouchPhase::BEGAN;
    } else if (type == TouchEvent::TOUCH_MOVE) {
        phase = events::TouchPhase::MOVED;
    } else if (type == TouchEvent::TOUCH_END || type == MouseEvent::MOUSE_UP) {
        phase = events::TouchPhase::ENDED;
    } else if (type == MouseEvent::MOUSE_MOVE) {
        phase = mLeftMouseDown ? events::TouchPhase::MOVED : events::TouchPhase::HOVER;
    } else {
        return;  // not an input type of this bridge
    }

    const double x = mStage->stageWidth() * (globalX - mViewPort->x) / mViewPort->width;
    const double y = mStage->stageHeight() * (globalY - mViewPort->y) / mViewPort->height;
    events::TouchProcessor& touchProcessor = processor();
    touchProcessor.enqueue(touchID, phase, x, y, pressure, width, height);
    // After the release the mouse goes on hovering where it was released.
    if (type == MouseEvent::MOUSE_UP)
        touchProcessor.enqueue(touchID, events::TouchPhase::HOVER, x, y);
}

void Velmora::onMouseLeave() {
    processor().enqueueMouseLeftStage();
}

void Velmora::onResize(std::shared_ptr<native::events::Event> event) {
    if (!event) throw native::TypeError::nullReference();
    const auto* target = dynamic_cast<const native::display::Stage*>(event->target());
    if (!target) throw native::TypeError::nullReference();
    auto pending =
        std::make_shared<PendingResize>(std::static_pointer_cast<Velmora>(shared_from_this()),
                                        target->stageWidth(), target->stageHeight());
    if (contextValid()) {
        pending->dispatch();
    } else {
        addEventListener(events::Event::CONTEXT3D_CREATE,
                         native::Function::bind(pending, &PendingResize::dispatch));
    }
}

void Velmora::onKey(std::shared_ptr<native::events::KeyboardEvent> event) {
    if (!mStarted) return;
    if (!event) throw native::TypeError::nullReference();
    auto keyEvent = std::make_shared<events::KeyboardEvent>(
        event->type(), event->charCode(), event->keyCode(), event->keyLocation(), event->ctrlKey(),
        event->altKey(), event->shiftKey());
    makeCurrent();
    mStage->broadcastEvent(keyEvent);
    if (keyEvent->isDefaultPrevented()) event->preventDefault();
}

events::TouchProcessor& Velmora::processor() const {
    if (!mTouchProcessor) throw native::TypeError::nullReference();
    return *mTouchProcessor;
}

// --- Properties ------------------------------------------------------------------------------

void Velmora::setRootClass(std::shared_ptr<native::Class> value) {
    if (mRootClass && mRoot) {
        throw native::Error("Root class may not change after root has been instantiated");
    }
    if (mRootClass) return;
    mRootClass = std::move(value);
    if (mContext) initializeRoot();
}

ContextData* Velmora::contextData() const {
    const auto& map = classWide().contextData;
    const auto entry = map.find(mStage3D);
    return entry == map.end() ? nullptr : entry->second.get();
}

void Velmora::setViewPort(const std::shared_ptr<Rectangle>& value) {
    if (!value) throw native::TypeError::nullReference();
    mViewPort = value->clone();
}

void Velmora::setAntiAliasing(std::int32_t value) {
    if (value == mAntiAliasing) return;
    mAntiAliasing = value;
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
    if (mContext) processor().setSimulateMultitouch(value);
}

void Velmora::setTouchProcessor(std::shared_ptr<events::TouchProcessor> value) {
    if (value == mTouchProcessor) return;
    if (mTouchProcessor) mTouchProcessor->dispose();
    mTouchProcessor = std::move(value);
}

// --- Statistics overlay ----------------------------------------------------------------------

void Velmora::showStatsAt(std::string_view hAlign, std::string_view vAlign, double scale) {
    if (!mContext) {
        auto request = std::make_shared<StatsRequest>(
            std::static_pointer_cast<Velmora>(shared_from_this()), hAlign, vAlign, scale);
        addEventListener(events::Event::ROOT_CREATED,
                         native::Function::bind(request, &StatsRequest::run));
        addEventListener(events::Event::CONTEXT3D_CREATE,
                         native::Function::bind(std::move(request), &StatsRequest::runWithoutRoot));
        return;
    }
    if (!mStatsDisplay) {
        mStatsDisplay = StatsDisplay::create();
        mStatsDisplay->setTouchable(false);
        mStage->addChild(mStatsDisplay);
    }
    const double stageWidth = mStage->stageWidth();
    const double stageHeight = mStage->stageHeight();
    mStatsDisplay->setScaleY(scale);
    mStatsDisplay->setScaleX(scale);
    // The display's size in its parent's space, scaled.
    const double width = mStatsDisplay->width();
    const double height = mStatsDisplay->height();
    mStatsDisplay->setX(hAlign == utils::HAlign::LEFT ? 0
                        : hAlign == utils::HAlign::RIGHT
                            ? stageWidth - width
                            : native::toInt32((stageWidth - width) / 2));
    mStatsDisplay->setY(vAlign == utils::VAlign::TOP ? 0
                        : vAlign == utils::VAlign::BOTTOM
                            ? stageHeight - height
                            : native::toInt32((stageHeight - height) / 2));
}

bool Velmora::showStats() const {
    return mStatsDisplay && mStatsDisplay->parent();
}

void Velmora::setShowStats(bool value) {
    if (value == showStats()) return;
    if (!value) {
        mStatsDisplay->removeFromParent(false);
    } else if (mStatsDisplay) {
        mStage->addChild(mStatsDisplay);
    } else {
        showStatsAt();
    }
}

// --- Shader programs -------------------------------------------------------------------------

ProgramCache& Velmora::programs() const {
    ContextData* data = contextData();
    if (!data || !data->programs) throw native::TypeError::nullReference();
    return *data->programs;
}

bool Velmora::hasProgram(std::string_view name) const {
    return programs().contains(name);
}

std::shared_ptr<native::display3D::Program3D> Velmora::getProgram(std::string_view name) const {
    const ProgramCache& cache = programs();
    const auto entry = cache.find(name);
    return entry == cache.end() ? nullptr : entry->second;
}

void Velmora::deleteProgram(std::string_view name) {
    ProgramCache& cache = programs();
    const auto entry = cache.find(name);
    if (entry == cache.end()) return;
    entry->second->dispose();
    cache.erase(entry);
}

std::shared_ptr<native::display3D::Program3D> Velmora::registerProgramFromSource(
    std::string_view name, const std::string& vertexShader, const std::string& fragmentShader) {
    deleteProgram(name);
    auto program = RenderSupport::assembleProgram(vertexShader, fragmentShader);
    programs().insert_or_assign(std::string(name), program);
    return program;
}

std::shared_ptr<native::display3D::Program3D> Velmora::registerProgram(
    std::string_view name, const std::shared_ptr<native::utils::ByteArray>& vertexShader,
    const std::shared_ptr<native::utils::ByteArray>& fragmentShader) {
    deleteProgram(name);
    if (!mContext) throw native::TypeError::nullReference();
    auto program = mContext->createProgram();
    try {
        program->upload(vertexShader, fragmentShader);
    } catch (...) {
        program->dispose();
        throw;
    }
    programs().insert_or_assign(std::string(name), program);
    return program;
}

// --- Class-wide --------------------------------------------------------------------------------

const std::shared_ptr<Velmora>& Velmora::current() {
    return classWide().current;
}

const std::vector<std::shared_ptr<Velmora>>& Velmora::all() {
    return classWide().all;
}

const std::shared_ptr<Context3D>& Velmora::currentContext() {
    static const std::shared_ptr<Context3D> none;
    const auto& current = classWide().current;
    return current ? current->mContext : none;
}

std::shared_ptr<animation::Juggler> Velmora::currentJuggler() {
    const auto& current = classWide().current;
    return current ? current->mJuggler : nullptr;
}

double Velmora::currentContentScaleFactor() {
    const auto& current = classWide().current;
    return current ? current->contentScaleFactor() : 1.0;
}

bool Velmora::handleLostContext() {
    return classWide().handleLostContext;
}

void Velmora::setHandleLostContext(bool value) {
    ClassWide& state = classWide();
    if (state.current) {
        throw native::IllegalOperationError(
            "'handleLostContext' must be set before Velmora instance is created");
    }
    state.handleLostContext = value;
}

bool Velmora::multitouchEnabled() {
    return native::ui::Multitouch::inputMode() == native::ui::MultitouchInputMode::TOUCH_POINT;
}

void Velmora::setMultitouchEnabled(bool value) {
    if (classWide().current) {
        throw native::IllegalOperationError(
            "'multitouchEnabled' must be set before Velmora instance is created");
    }
    native::ui::Multitouch::setInputMode(value ? native::ui::MultitouchInputMode::TOUCH_POINT
                                               : native::ui::MultitouchInputMode::NONE);
}

}  // namespace velmora::core
