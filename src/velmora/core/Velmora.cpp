// Velmora: construction (rolled back when it fails), dispose and makeCurrent.
#include "velmora/core/Velmora.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "velmora/animation/Juggler.h"
#include "velmora/core/ContextNegotiation.h"
#include "velmora/core/FrameGiveBack.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/VelmoraClassWide.h"
#include "velmora/display/Stage.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Class.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Log.h"
#include "velmora/native/Number.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display/StageAlign.h"
#include "velmora/native/display/StageScaleMode.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/events/ErrorEvent.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/events/TouchEvent.h"
#include "velmora/native/runner/RunEndChecks.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/clearTimeout.h"
#include "velmora/native/utils/setTimeout.h"
#include "velmora/utils/AllSteps.h"
#include "velmora/utils/SystemUtil.h"
#include "velmora/utils/execute.h"

namespace velmora::core {

namespace {

using native::display::Stage3D;
using native::display3D::Context3D;
using native::events::MouseEvent;
using native::events::TouchEvent;

// The native input types that onTouch may hear, in either input mode.
const char* const INPUT_TYPES[] = {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE,
                                   TouchEvent::TOUCH_END,   MouseEvent::MOUSE_DOWN,
                                   MouseEvent::MOUSE_MOVE,  MouseEvent::MOUSE_UP};

}  // namespace

// Builds the instance in two stages: the constructor makes a bare object, and construct() fills it
// once a shared_ptr owns it, because makeCurrent() and the listener bindings need
// shared_from_this(). A null view port becomes the whole stage and a null stage3D the stage's
// first one. When construct() raises, the instance is disposed, the saved state is put back and
// the error goes on to the caller.
std::shared_ptr<Velmora> Velmora::create(std::shared_ptr<native::Class> rootClass,
                                         std::shared_ptr<native::display::Stage> stage,
                                         std::shared_ptr<Rectangle> viewPort,
                                         std::shared_ptr<Stage3D> stage3D,
                                         const std::string& renderMode,
                                         const native::Value& profile) {
    if (!stage) throw native::ArgumentError("Stage must not be null");
    VelmoraClassWide::claimThread();
    // A failure that leaves no instance listed leaves the thread unclaimed.
    const auto releaseUnlessListed = native::utils::ScopeGuard([] {
        // Runs on every way out. After a success the list holds the new instance, so the claim
        // stays; when the first instance fails for want of a GPU layer, the list is empty and the
        // claim ends.
        if (VelmoraClassWide::get().all.empty()) VelmoraClassWide::releaseThread();
    });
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

    // Made inside another instance's code (a listener, a delayed call or a
    // drawing), the new instance does not stay current: the rest of that
    // code reaches its context through current().
    const FrameGiveBack giveBack;
    // What a failed construction puts back.
    VelmoraClassWide& state = VelmoraClassWide::get();
    const auto previousCurrent = state.current;
    const auto previousData = state.contextData.find(stage3D);
    // construct() stores a new entry under the same key, so the old one is held here by its own
    // pointer. Null means there was none, and the rollback then erases the key.
    const std::shared_ptr<ContextData> previousEntry =
        previousData == state.contextData.end() ? nullptr : previousData->second;
    // Read before construct() overwrites both settings on the host's stage.
    const std::string previousScaleMode = stage->scaleMode();
    const std::string previousAlign = stage->align();

    auto instance = std::make_shared<Velmora>(Token{});
    // Listed before construct() runs, so that dispose() finds and removes it when construction
    // fails.
    state.all.push_back(instance);
    try {
        instance->construct(std::move(rootClass), stage, std::move(viewPort), stage3D, renderMode,
                            profile);
    } catch (...) {
        // Nothing of the failed instance stays registered: dispose detaches it
        // and ends its request; the shared state goes back to what it was.
        instance->dispose();
        VelmoraClassWide& now = VelmoraClassWide::get();
        // Follows dispose(), which leaves nothing current if the failed instance was.
        now.current = previousCurrent;
        if (previousEntry) {
            now.contextData[stage3D] = previousEntry;
        } else {
            now.contextData.erase(stage3D);
        }
        // dispose() leaves the stage's scale mode and alignment as construct() set them, so they
        // are put back here.
        stage->setScaleMode(previousScaleMode);
        stage->setAlign(previousAlign);
        throw;
    }
    return instance;
}

Velmora::Velmora(Token) {
    // The host's runner cannot call the framework: it asks this check when a run ends.
    static const bool checked = native::runner::RunEndChecks::add(&Velmora::neverStarted);
    (void)checked;
}

// Defined where RenderSupport is a complete type, which a unique_ptr needs in order to delete it.
Velmora::~Velmora() = default;

// Fills the members, registers on the host, then either joins a live context or requests one. It
// undoes nothing itself when a step raises: create() calls dispose(), which therefore has to cope
// with members that are still null.
void Velmora::construct(std::shared_ptr<native::Class> rootClass,
                        std::shared_ptr<native::display::Stage> stage,
                        std::shared_ptr<Rectangle> viewPort, std::shared_ptr<Stage3D> stage3D,
                        const std::string& renderMode, const native::Value& profile) {
    // Comes first, so that code reached from the constructors below finds this instance through
    // current().
    makeCurrent();
    mRootClass = std::move(rootClass);
    mViewPort = std::move(viewPort);
    mPreviousViewPort = std::make_shared<Rectangle>();
    mStage3D = std::move(stage3D);

    // The colour is read before the stage parameter is moved into mNativeStage; from then on the
    // parameter is null and only the member may be used.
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

    VelmoraClassWide& state = VelmoraClassWide::get();
    // The keys are weak, so an entry can outlast its Stage3D. Such entries are swept out whenever
    // an instance is constructed.
    std::erase_if(state.contextData, [](const auto& entry) { return entry.first.expired(); });
    auto data = std::make_shared<ContextData>();
    data->programs = std::make_shared<ProgramRegistry>();
    // Replaces the entry that an earlier instance may have left for this Stage3D, so this one
    // starts with its own program registry.
    state.contextData[mStage3D] = std::move(data);

    mNativeStage->setScaleMode(native::display::StageScaleMode::NO_SCALE);
    mNativeStage->setAlign(native::display::StageAlign::TOP_LEFT);

    // Weak registrations: the host keeps no instance alive.
    const auto self = std::static_pointer_cast<Velmora>(shared_from_this());
    // Registers the types for the input mode in force now. Each must also stand in INPUT_TYPES,
    // the list dispose() uses to take them off.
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
    // Priority 10 lets the instance hear of the context before listeners added at the default
    // priority of 0.
    mStage3D->addEventListener(native::events::Event::CONTEXT3D_CREATE,
                               native::Function::bindWeak(self, &Velmora::onContextCreated), false,
                               10, true);
    mStage3D->addEventListener(native::events::ErrorEvent::ERROR,
                               native::Function::bindWeak(self, &Velmora::onStage3DError), false,
                               10, true);

    // A context that is already live belongs to someone else: the instance shares it, and
    // dispose() leaves it alone. Otherwise the instance requests one of its own.
    if (isLive(mStage3D->context3D())) {
        // An existing context has its profile already, so "auto" or a list of candidates leaves
        // nothing to choose and is refused.
        const std::string* name = profile.asString();
        if ((name && *name == "auto") || profile.asArray()) {
            throw native::ArgumentError(
                "When sharing the context3D, the actual profile has to be supplied");
        }
        // Taken from the context, not from the argument: if the caller passes "baseline" and the
        // context runs "standard", mProfile is "standard".
        mProfile = mStage3D->context3D()->profile();
        mShareContext = true;
        // The timer fires after create() has returned, which gives the caller time to add
        // listeners before initialize() runs. The weak binding keeps the wait from holding the
        // instance alive.
        mStartUpTimer = native::utils::setTimeout(
            native::Function::bindWeak(self, &Velmora::initialize), ContextNegotiation::RETRY_MS);
    } else {
        // Only a notice: the context is requested either way.
        if (!utils::SystemUtil::supportsDepthAndStencil()) {
            native::trace(
                "[Velmora] Mask support requires 'depthAndStencil' to be enabled in the "
                "application descriptor.");
        }
        mShareContext = false;
        requestContext3D(renderMode, profile);
    }
}

// Works from the outside in. Frames and host listeners stop first, so that no event reaches parts
// already taken down; then the pending request and timer end; then the stage, support and touch
// processor go. Only after that does the instance leave the shared state and give up its own
// context.
void Velmora::dispose() {
    // Checked before the flag is set, so a call from the wrong thread changes nothing and a later
    // call on the right one still does the work.
    refuseOtherThread();
    // The flag goes up before any listener runs, so a dispose() made from inside one returns here.
    if (mDisposed) return;
    mDisposed = true;
    // The lists below may hold the last references to this instance.
    const auto keep = weak_from_this().lock();
    // Disposing the stage runs dispose overrides and listeners, and the
    // processor's marker leaves the stage with a "removed": one that raises
    // stops none of the rest. The instance is gone in one call, and the first
    // error reaches the caller afterwards; a second call finds nothing to do.
    utils::AllSteps steps;

    stop(true);
    // Every listener that construct registered on the host, and the overlay.
    steps.run([this] {
        if (mNativeStage) {
            // Weak bindings alone are not enough: while a caller still holds the disposed
            // instance, they would go on reaching its handlers. Each removal has to name the same
            // object and method as its registration.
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
            // Every input type, whatever the input mode is now: the mode may have
            // changed since the construction registered its types.
            for (const char* type : INPUT_TYPES) {
                mNativeStage->removeEventListener(type,
                                                  native::Function::bind(this, &Velmora::onTouch));
            }
        }
        if (mStage3D) {
            mStage3D->removeEventListener(native::events::Event::CONTEXT3D_CREATE,
                                          native::Function::bind(this, &Velmora::onContextCreated));
            mStage3D->removeEventListener(native::events::ErrorEvent::ERROR,
                                          native::Function::bind(this, &Velmora::onStage3DError));
        }
        // Last: taking the overlay off the host's stage sends it the host's "removed".
        if (mNativeStage && mNativeOverlay && mNativeOverlay->parent() == mNativeStage.get()) {
            // Only when this stage is still the parent, since the overlay may have been moved or
            // removed in the meantime.
            mNativeStage->removeChild(mNativeOverlay);
        }
    });
    if (mNegotiation) {
        mNegotiation->cancel();
        mNegotiation.reset();
    }
    // Zero means no timer. Clearing it keeps initialize() from running on a disposed instance.
    if (mStartUpTimer) {
        native::utils::clearTimeout(mStartUpTimer);
        mStartUpTimer = 0;
    }
    if (mStage) steps.run([this] { mStage->dispose(); });
    if (mSupport) steps.run([this] { mSupport->dispose(); });
    if (mTouchProcessor) steps.run([this] { processor()->dispose(); });

    VelmoraClassWide& state = VelmoraClassWide::get();
    // Another instance that is current stays so. This comes after the steps above, so that their
    // overrides and listeners can still reach this instance through current() if it was the
    // current one.
    if (state.current.get() == this) state.current.reset();
    // A shared context is left to its owner, and mContext is null when none ever arrived.
    if (mContext && !mShareContext) {
        steps.run([this] {
            utils::execute(native::Function::bind(mContext.get(), &Context3D::dispose), false);
        });
    }
    const auto entry =
        std::find_if(state.all.begin(), state.all.end(),
                     [this](const auto& instance) { return instance.get() == this; });
    if (entry != state.all.end()) state.all.erase(entry);
    // With two instances, disposing the first keeps the claim for the other; disposing the second
    // ends it.
    if (state.all.empty()) VelmoraClassWide::releaseThread();
    // Stays last, because it raises the first error the steps kept: by now the instance is out of
    // the shared state, whatever went wrong.
    steps.finish();
}

// Makes the shared state a co-owner of the instance until another becomes current or dispose()
// runs. It needs an existing shared_ptr owner, so the constructor cannot call it.
void Velmora::makeCurrent() {
    refuseOtherThread();
    VelmoraClassWide::get().current = std::static_pointer_cast<Velmora>(shared_from_this());
}

// Called first by both makeCurrent() and dispose(), so that a call on the wrong thread raises
// before any shared state is touched.
void Velmora::refuseOtherThread() const {
    if (std::this_thread::get_id() == mThread) return;
    throw native::IllegalOperationError(
        "A Velmora instance is driven only on the thread that made it");
}

}  // namespace velmora::core
