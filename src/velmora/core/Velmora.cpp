#include "velmora/core/Velmora.h"

#include <algorithm>
#include <map>
#include <utility>

#include "native/ArgumentError.h"
#include "native/Class.h"
#include "native/ClassState.h"
#include "native/Error.h"
#include "native/IllegalOperationError.h"
#include "native/Log.h"
#include "native/Number.h"
#include "native/TypeError.h"
#include "native/display/Sprite.h"
#include "native/display/Stage.h"
#include "native/display/Stage3D.h"
#include "native/display/StageAlign.h"
#include "native/display/StageScaleMode.h"
#include "native/display3D/Context3D.h"
#include "native/display3D/Program3D.h"
#include "native/events/Event.h"
#include "native/utils/ByteArray.h"
#include "native/utils/clearTimeout.h"
#include "native/utils/getTimer.h"
#include "native/utils/setTimeout.h"
#include "velmora/animation/Juggler.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/utils/SystemUtil.h"

namespace velmora::core {

namespace {

using native::display::Stage3D;
using native::display3D::Context3D;

struct ClassWide {
    std::shared_ptr<Velmora> current;
    std::vector<std::shared_ptr<Velmora>> all;
    bool handleLostContext = true;
    // Keyed weakly: an entry whose layer is gone is dropped at the next construction.
    std::map<std::weak_ptr<Stage3D>, std::shared_ptr<ContextData>, std::owner_less<>> contextData;
};

ClassWide& classWide() {
    static ClassWide state;
    static const bool registered = native::ClassState::addResetHook([] {
        // The instances go after the state is clean, so that nothing they
        // release on the way meets a half-cleared list.
        ClassWide old = std::move(state);
        state = ClassWide();
    });
    (void)registered;
    return state;
}

// A context exists and has not been disposed; builds no text.
bool isLive(const std::shared_ptr<Context3D>& context) {
    return context && !context->isDisposed();
}

double timerSeconds() {
    return native::utils::getTimer() / 1000.0;
}

}  // namespace

// One request for a context: its listeners on the GPU layer run before the
// instance's own (priority 100), accept the context for the instance and end
// the request. It holds the layer and the instance weakly.
class Velmora::Negotiation : public std::enable_shared_from_this<Negotiation> {
public:
    Negotiation(std::weak_ptr<Velmora> owner, std::weak_ptr<Stage3D> layer, std::string renderMode,
                std::string profile)
        : mOwner(std::move(owner)),
          mLayer(std::move(layer)),
          mRenderMode(std::move(renderMode)),
          mProfile(std::move(profile)) {}

    void start(Stage3D& layer) {
        layer.addEventListener(native::events::Event::CONTEXT3D_CREATE,
                               native::Function::bind(shared_from_this(), &Negotiation::onCreated),
                               false, 100, false);
        layer.addEventListener("error",
                               native::Function::bind(shared_from_this(), &Negotiation::onError),
                               false, 100, false);
        // A refused request raises its error to the caller; the listeners stay.
        layer.requestContext3D(mRenderMode, mProfile);
    }

    // Removes both listeners.
    void finish() {
        if (auto layer = mLayer.lock()) {
            layer->removeEventListener(native::events::Event::CONTEXT3D_CREATE,
                                       native::Function::bind(this, &Negotiation::onCreated));
            layer->removeEventListener("error",
                                       native::Function::bind(this, &Negotiation::onError));
        }
    }

private:
    void onCreated() {
        const auto keep = shared_from_this();
        if (auto owner = mOwner.lock()) owner->mProfile = mProfile;
        finish();
    }
    // The event goes on to the instance's own listener.
    void onError() {
        const auto keep = shared_from_this();
        finish();
    }

    std::weak_ptr<Velmora> mOwner;
    std::weak_ptr<Stage3D> mLayer;
    std::string mRenderMode;
    std::string mProfile;
};

// --- Construction and lifetime ----------------------------------------------------------------

std::shared_ptr<Velmora> Velmora::create(std::shared_ptr<native::Class> rootClass,
                                         std::shared_ptr<native::display::Stage> stage,
                                         std::shared_ptr<Rectangle> viewPort,
                                         std::shared_ptr<Stage3D> stage3D,
                                         const std::string& renderMode,
                                         const native::Value& profile) {
    if (!stage) throw native::ArgumentError("Stage must not be null");
    const std::string* profileName = profile.asString();
    if (!profileName) throw native::ArgumentError("Profile must be of type 'String' or 'Array'");
    if (!viewPort) {
        viewPort = std::make_shared<Rectangle>(0, 0, stage->stageWidth(), stage->stageHeight());
    }
    if (!stage3D) {
        if (stage->stage3Ds().empty()) {
            throw native::ArgumentError("The native stage has no GPU layer");
        }
        stage3D = stage->stage3Ds().front();
    }
    if (isLive(stage3D->context3D()) && *profileName == "auto") {
        throw native::ArgumentError(
            "When sharing the context3D, the actual profile has to be supplied");
    }

    ClassWide& state = classWide();
    const auto previousCurrent = state.current;
    const auto previousData = state.contextData.find(stage3D);
    const std::shared_ptr<ContextData> previousEntry =
        previousData == state.contextData.end() ? nullptr : previousData->second;

    auto instance = std::make_shared<Velmora>(Token{});
    state.all.push_back(instance);
    try {
        instance->construct(std::move(rootClass), std::move(stage), std::move(viewPort), stage3D,
                            renderMode, *profileName);
    } catch (...) {
        // Nothing of the failed instance stays registered.
        instance->dispose();
        state.current = previousCurrent;
        if (previousEntry) {
            state.contextData[stage3D] = previousEntry;
        } else {
            state.contextData.erase(stage3D);
        }
        throw;
    }
    return instance;
}

Velmora::Velmora(Token) {}

Velmora::~Velmora() = default;

void Velmora::construct(std::shared_ptr<native::Class> rootClass,
                        std::shared_ptr<native::display::Stage> stage,
                        std::shared_ptr<Rectangle> viewPort, std::shared_ptr<Stage3D> stage3D,
                        const std::string& renderMode, const std::string& profile) {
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

    mJuggler = std::make_shared<animation::Juggler>();
    mAntiAliasing = 0;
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

    const auto self = std::static_pointer_cast<Velmora>(shared_from_this());
    mStage3D->addEventListener(native::events::Event::CONTEXT3D_CREATE,
                               native::Function::bindWeak(self, &Velmora::onContextCreated), false,
                               10, true);

    if (isLive(mStage3D->context3D())) {
        mProfile = mStage3D->context3D()->profile();
        mShareContext = true;
        mStartUpTimer =
            native::utils::setTimeout(native::Function::bindWeak(self, &Velmora::initialize), 1);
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
    if (mNativeOverlay && mNativeStage && mNativeOverlay->parent() == mNativeStage.get()) {
        mNativeStage->removeChild(mNativeOverlay);
    }
    if (mStage3D) {
        mStage3D->removeEventListener(native::events::Event::CONTEXT3D_CREATE,
                                      native::Function::bind(this, &Velmora::onContextCreated));
    }
    if (mNegotiation) {
        mNegotiation->finish();
        mNegotiation.reset();
    }
    if (mStartUpTimer) {
        native::utils::clearTimeout(mStartUpTimer);
        mStartUpTimer = 0;
    }
    if (mStage) mStage->dispose();
    if (mSupport) mSupport->dispose();

    ClassWide& state = classWide();
    if (state.current.get() == this) state.current.reset();
    if (mContext && !mShareContext) mContext->dispose(false);
    const auto entry =
        std::find_if(state.all.begin(), state.all.end(),
                     [this](const auto& instance) { return instance.get() == this; });
    if (entry != state.all.end()) state.all.erase(entry);
}

void Velmora::makeCurrent() {
    classWide().current = std::static_pointer_cast<Velmora>(shared_from_this());
}

void Velmora::stop(bool suspendRendering) {
    mStarted = false;
    mRendering = !suspendRendering;
}

void Velmora::stopWithFatalError(const std::string& message) {
    stop(true);
    native::trace("[Velmora]", message);
    dispatchEventWith(events::Event::FATAL_ERROR, false, message);
}

// --- Context set-up ------------------------------------------------------------------------

void Velmora::requestContext3D(const std::string& renderMode, const std::string& profile) {
    mNegotiation = std::make_shared<Negotiation>(
        std::static_pointer_cast<Velmora>(shared_from_this()), mStage3D, renderMode, profile);
    mNegotiation->start(*mStage3D);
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

void Velmora::initialize() {
    mStartUpTimer = 0;
    makeCurrent();
    initializeGraphicsAPI();
    initializeRoot();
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

void Velmora::render() {
    if (!contextValid()) return;
    makeCurrent();
    updateViewPort(false);
    dispatchEventWith(events::Event::RENDER);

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
    if (!mShareContext) mContext->present();
}

void Velmora::updateViewPort(bool forceUpdate) {
    // A NaN never compares equal, so such a viewport is applied every time.
    if (!forceUpdate && mPreviousViewPort->width == mViewPort->width &&
        mPreviousViewPort->height == mViewPort->height && mPreviousViewPort->x == mViewPort->x &&
        mPreviousViewPort->y == mViewPort->y) {
        return;
    }
    mPreviousViewPort->setTo(mViewPort->x, mViewPort->y, mViewPort->width, mViewPort->height);
    mClippedViewPort = mViewPort->intersection(
        Rectangle(0, 0, mNativeStage->stageWidth(), mNativeStage->stageHeight()));
    if (mShareContext) return;

    if (mProfile == "baselineConstrained") configureBackBuffer(32, 32, mAntiAliasing, true, false);
    mStage3D->setX(mClippedViewPort->x);
    mStage3D->setY(mClippedViewPort->y);
    configureBackBuffer(native::toInt32(mClippedViewPort->width),
                        native::toInt32(mClippedViewPort->height), mAntiAliasing, true,
                        mSupportHighResolutions);
    mNativeStageContentScaleFactor =
        mSupportHighResolutions ? mNativeStage->contentsScaleFactor() : 1.0;
}

void Velmora::configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
                                  bool enableDepthAndStencil, bool wantsBestResolution) {
    if (!mContext) throw native::TypeError::nullReference();
    mContext->configureBackBuffer(
        width, height, antiAlias,
        enableDepthAndStencil && utils::SystemUtil::supportsDepthAndStencil(), wantsBestResolution);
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

}  // namespace velmora::core
